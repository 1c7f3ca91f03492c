/*
 * Feeds gamepad input from two kernel interfaces, hidraw nodes and /dev/input/js*, to their
 * callers. The hidraw source is started once, then lists and opens nodes, and its wait() watches
 * wake-ups, udev notices and device reports with one poll(), returning at most one happening per
 * call. The joystick side does not wait: poll() drains a slot's queued events into a remembered
 * state and reports that state. Both open nodes through the same read-only check and drop a device
 * once reading it fails for good. A separate check asks udev whether a joystick with a device node
 * exists.
 */
#include "platform/linux/raw_hid_linux.h"

#include <fcntl.h>
#include <libudev.h>
#include <linux/hidraw.h>
#include <linux/joystick.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <map>

namespace pawvella {
namespace {

constexpr size_t kReadBuffer = 65536;
constexpr size_t kMaxOpenDevices = 1024;

// Opens a character device node for reading, following no link.
int open_device(const std::string& path) {
  // The type is checked on the opened descriptor, so the node checked is the node read.
  // Non-blocking mode lets the readers below stop at EAGAIN.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return -1;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool is_joystick(udev_device* device) {
  const char* joystick = udev_device_get_property_value(device, "ID_INPUT_JOYSTICK");
  return joystick && std::strcmp(joystick, "1") == 0;
}

class HidrawSource final : public RawHidSource {
 public:
  ~HidrawSource() override {
    for (auto& [path, fd] : open_) ::close(fd);
    if (monitor_) udev_monitor_unref(monitor_);
    if (udev_) udev_unref(udev_);
    if (wake_ >= 0) ::close(wake_);
  }

  // Must succeed before the other calls: it creates the udev context, the wake descriptor and the
  // read buffer they use. On failure, what was created stays for the destructor to release.
  bool start() override {
    udev_ = udev_new();
    wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (!udev_ || wake_ < 0) return false;
    // Listening to "udev" rather than "kernel" gives notices after the rules have run, when the
    // node and its access rights are in place.
    monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
    if (monitor_) {
      udev_monitor_filter_add_match_subsystem_devtype(monitor_, "hidraw", nullptr);
      udev_monitor_filter_add_match_subsystem_devtype(monitor_, "input", nullptr);
      // The source still works without a monitor; wait() then watches just the wake descriptor and
      // the open devices, and reports no arrivals.
      if (udev_monitor_enable_receiving(monitor_) < 0) {
        udev_monitor_unref(monitor_);
        monitor_ = nullptr;
      }
    }
    buffer_.resize(kReadBuffer);
    return true;
  }

  std::vector<RawHidHandle> enumerate() override {
    std::vector<RawHidHandle> out;
    udev_enumerate* list = udev_enumerate_new(udev_);
    if (!list) return out;
    udev_enumerate_add_match_subsystem(list, "hidraw");
    udev_enumerate_scan_devices(list);
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(list)) {
      if (udev_device* device = udev_device_new_from_syspath(udev_, udev_list_entry_get_name(entry))) {
        // The node string belongs to the device, so it is copied before the unref.
        if (const char* node = udev_device_get_devnode(device)) out.emplace_back(node);
        udev_device_unref(device);
      }
    }
    udev_enumerate_unref(list);
    return out;
  }

  std::optional<RawHidInfo> open(const RawHidHandle& handle) override {
    if (open_.size() >= kMaxOpenDevices) return std::nullopt;
    // Reopening a handle replaces its descriptor instead of leaking the old one.
    close(handle);
    const int fd = open_device(handle);
    if (fd < 0) return std::nullopt;  // no access: the path simply sees no pad here
    RawHidInfo info;
    int size = 0;
    hidraw_report_descriptor descriptor{};
    hidraw_devinfo device{};
    char name[256] = {};
    if (ioctl(fd, HIDIOCGRDESCSIZE, &size) < 0 || size <= 0 || size > HID_MAX_DESCRIPTOR_SIZE) {
      ::close(fd);
      return std::nullopt;
    }
    // The kernel reads this field to know how many bytes to copy, so it must be set before
    // HIDIOCGRDESC.
    descriptor.size = uint32_t(size);
    if (ioctl(fd, HIDIOCGRDESC, &descriptor) < 0 || ioctl(fd, HIDIOCGRAWINFO, &device) < 0) {
      ::close(fd);
      return std::nullopt;
    }
    // Passing one byte less than the zeroed buffer keeps the name terminated. A missing name is no
    // failure.
    if (ioctl(fd, HIDIOCGRAWNAME(sizeof name - 1), name) < 0) name[0] = '\0';
    info.descriptor.assign(descriptor.value, descriptor.value + descriptor.size);
    info.vendor = uint16_t(device.vendor);
    info.product = uint16_t(device.product);
    info.name = name;
    open_[handle] = fd;
    return info;
  }

  void close(const RawHidHandle& handle) override {
    if (auto it = open_.find(handle); it != open_.end()) {
      ::close(it->second);
      open_.erase(it);
    }
  }

  // Returns the next happening, or nothing on timeout, interrupt, a poll() error or an event of no
  // interest, so an empty result does not mean that the time is up. The poll list is rebuilt on
  // each call, so opens and closes take effect at the next wait.
  std::optional<RawHidHappening> wait(std::optional<std::chrono::milliseconds> timeout) override {
    std::vector<pollfd> fds{{wake_, POLLIN, 0}};
    if (monitor_) fds.push_back({udev_monitor_get_fd(monitor_), POLLIN, 0});
    const size_t first_device = fds.size();
    std::vector<RawHidHandle> handles;
    // handles[k] matches fds[first_device + k]; the copied paths stay valid when close() erases
    // the map entry.
    for (const auto& [path, fd] : open_) {
      fds.push_back({fd, POLLIN, 0});
      handles.push_back(path);
    }
    const int ready = ::poll(fds.data(), fds.size(), timeout ? int(timeout->count()) : -1);
    if (ready <= 0) return std::nullopt;
    if (fds[0].revents & POLLIN) {
      uint64_t value = 0;
      // One read resets the counter, so several interrupts before it cause a single wake-up.
      // Device data stays queued for the next call.
      [[maybe_unused]] ssize_t n = ::read(wake_, &value, sizeof value);
      return std::nullopt;
    }
    if (monitor_ && (fds[1].revents & POLLIN)) {
      if (auto change = receive()) return change;
    }
    // Devices in turns, so one busy pad cannot starve the others.
    const size_t count = fds.size() - first_device;
    for (size_t k = 0; k < count; ++k) {
      // With three devices and next_ at 2 the order is 2, 0, 1. next_ may equal count, or exceed
      // it after a close; the modulo brings it back in range.
      const size_t i = (next_ + k) % count;
      const pollfd& p = fds[first_device + i];
      if (!(p.revents & (POLLIN | POLLERR | POLLHUP))) continue;
      next_ = i + 1;
      const ssize_t n = ::read(p.fd, buffer_.data(), buffer_.size());
      if (n > 0) {
        RawHidHappening report;
        report.kind = RawHidHappening::Kind::kReport;
        report.handle = handles[i];
        report.data.assign(buffer_.begin(), buffer_.begin() + n);
        report.size = uint64_t(n);
        report.count = 1;
        return report;
      }
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      close(handles[i]);  // unplugged: its removal notice follows
      return RawHidHappening{RawHidHappening::Kind::kRemoval, handles[i], {}, 0, 0};
    }
    return std::nullopt;
  }

  void interrupt() override {
    // Adds to the eventfd counter, so an interrupt sent before wait() starts is not lost: that
    // wait returns at once.
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wake_, &one, sizeof one);
  }

 private:
  std::optional<RawHidHappening> receive() {
    udev_device* device = udev_monitor_receive_device(monitor_);
    if (!device) return std::nullopt;
    std::optional<RawHidHappening> out;
    const char* action = udev_device_get_action(device);
    const char* subsystem = udev_device_get_subsystem(device);
    const char* node = udev_device_get_devnode(device);
    const bool add = action && std::strcmp(action, "add") == 0;
    const bool remove = action && std::strcmp(action, "remove") == 0;
    if (subsystem && node && (add || remove)) {
      if (std::strcmp(subsystem, "hidraw") == 0) {
        RawHidHappening change;
        change.kind = add ? RawHidHappening::Kind::kArrival : RawHidHappening::Kind::kRemoval;
        change.handle = node;
        out = std::move(change);
      } else if (std::strcmp(subsystem, "input") == 0 && is_joystick(device)) {
        RawHidHappening change;
        // A pad can have several input nodes, so plugging it in may give several of these; adding
        // and removing are not told apart.
        change.kind = RawHidHappening::Kind::kJoystickChange;
        change.handle = node;
        out = std::move(change);
      }
    }
    udev_device_unref(device);
    return out;
  }

  udev* udev_ = nullptr;
  udev_monitor* monitor_ = nullptr;
  int wake_ = -1;
  std::map<RawHidHandle, int> open_;
  std::vector<uint8_t> buffer_;
  size_t next_ = 0;
};

// /dev/input/jsN by slot, opened on demand; its state comes from the driver's events.
class LinuxJoysticks final : public JoystickApi {
 public:
  ~LinuxJoysticks() override {
    for (auto& [slot, js] : slots_) ::close(js.fd);
  }

  uint32_t slot_count() override { return 16; }

  // Reports the whole state, including buttons and axes that did not change since the last call.
  // An empty optional means the slot has no usable device.
  std::optional<JoystickReading> poll(uint32_t slot) override {
    Slot* js = opened(slot);
    if (!js) return std::nullopt;
    js_event events[64];
    for (;;) {
      const ssize_t n = ::read(js->fd, events, sizeof events);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) break;
      // The device is gone; forgetting the slot lets a later poll() open it afresh.
      if (n <= 0) {
        forget(slot);
        return std::nullopt;
      }
      for (size_t i = 0; i < size_t(n) / sizeof(js_event); ++i) {
        const js_event& e = events[i];
        // After opening, the driver sends the current state as events with JS_EVENT_INIT set.
        // Masking treats them like changes: 0x81 becomes 0x01, a button.
        const uint8_t type = e.type & ~JS_EVENT_INIT;
        if (type == JS_EVENT_BUTTON && e.number < js->buttons.size()) js->buttons[e.number] = e.value != 0;
        if (type == JS_EVENT_AXIS && e.number < js->axes.size()) js->axes[e.number] = e.value;
      }
      // A short read means that the queue is drained; a full one of 64 events may have left more.
      if (size_t(n) < sizeof events) break;
    }
    JoystickReading reading;
    for (size_t i = 0; i < js->buttons.size(); ++i)
      if (js->buttons[i]) reading.buttons.push_back(js->button_codes[i]);
    for (size_t i = 0; i < js->axes.size(); ++i) reading.axes.push_back({js->axis_codes[i], js->axes[i], -32767, 32767});
    return reading;
  }

  std::optional<JoystickInfo> info(uint32_t slot) override {
    Slot* js = opened(slot);
    if (!js) return std::nullopt;
    JoystickInfo info;
    info.name = js->name;
    std::ifstream vendor("/sys/class/input/js" + std::to_string(slot) + "/device/id/vendor");
    unsigned value = 0;
    // sysfs holds the ID as hex text: "1a2b" becomes 0x1A2B. A zero, unreadable or too large value
    // leaves the field as it was.
    if (vendor >> std::hex >> value && value != 0 && value <= 0xFFFF) info.vendor = uint16_t(value);
    return info;
  }

 private:
  struct Slot {
    int fd = -1;
    std::string name;
    std::vector<uint16_t> axis_codes, button_codes;
    std::vector<int32_t> axes;
    std::vector<bool> buttons;
  };

  // The returned pointer stays valid while other slots are added, as std::map does not move its
  // entries, until forget() erases this slot.
  Slot* opened(uint32_t slot) {
    if (auto it = slots_.find(slot); it != slots_.end()) return &it->second;
    const int fd = open_device("/dev/input/js" + std::to_string(slot));
    if (fd < 0) return nullptr;
    Slot js;
    js.fd = fd;
    uint8_t axes = 0, buttons = 0;
    std::array<uint8_t, ABS_CNT> axis_map{};
    // JSIOCGBTNMAP copies a table of this fixed size, however few buttons exist; a smaller array
    // would be overrun.
    std::array<uint16_t, KEY_MAX - BTN_MISC + 1> button_map{};
    char name[128] = {};
    if (ioctl(fd, JSIOCGAXES, &axes) < 0 || ioctl(fd, JSIOCGBUTTONS, &buttons) < 0 ||
        ioctl(fd, JSIOCGAXMAP, axis_map.data()) < 0 || ioctl(fd, JSIOCGBTNMAP, button_map.data()) < 0) {
      ::close(fd);
      return nullptr;
    }
    if (ioctl(fd, JSIOCGNAME(sizeof name - 1), name) < 0) name[0] = '\0';
    js.name = name;
    for (uint8_t i = 0; i < axes && i < axis_map.size(); ++i) js.axis_codes.push_back(axis_map[i]);
    for (uint8_t i = 0; i < buttons && i < button_map.size(); ++i) js.button_codes.push_back(button_map[i]);
    js.axes.assign(js.axis_codes.size(), 0);
    js.buttons.assign(js.button_codes.size(), false);
    return &slots_.emplace(slot, std::move(js)).first->second;
  }

  void forget(uint32_t slot) {
    if (auto it = slots_.find(slot); it != slots_.end()) {
      ::close(it->second.fd);
      slots_.erase(it);
    }
  }

  std::map<uint32_t, Slot> slots_;
};

}  // namespace

std::unique_ptr<RawHidSource> make_hidraw_source() { return std::make_unique<HidrawSource>(); }

std::unique_ptr<JoystickApi> make_linux_joysticks() { return std::make_unique<LinuxJoysticks>(); }

bool joystick_device_present() {
  udev* u = udev_new();
  if (!u) return false;
  bool found = false;
  if (udev_enumerate* list = udev_enumerate_new(u)) {
    udev_enumerate_add_match_subsystem(list, "input");
    udev_enumerate_add_match_property(list, "ID_INPUT_JOYSTICK", "1");
    udev_enumerate_scan_devices(list);
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(list)) {
      if (udev_device* device = udev_device_new_from_syspath(u, udev_list_entry_get_name(entry))) {
        // Joystick-tagged entries without a node of their own cannot be opened and do not count.
        found |= udev_device_get_devnode(device) != nullptr;
        udev_device_unref(device);
      }
    }
    udev_enumerate_unref(list);
  }
  udev_unref(u);
  return found;
}

}  // namespace pawvella
