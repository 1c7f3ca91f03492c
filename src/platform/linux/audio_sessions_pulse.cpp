/*
 * Measures the loudness of what plays on the default sink by opening a small peak-recording stream
 * for each playing sink input, and separately lists a process's descendants from /proc. A chain of
 * asynchronous queries, from server to default sink to sink inputs, keeps the stream map current;
 * it starts on connecting, on change events and from read() when the last check is old enough.
 * PulseAudio's thread raises each stream's peak, and read() hands the peaks out and resets them.
 * connect() must run before read(), which needs the main loop to exist.
 */
#include "platform/linux/audio_sessions_pulse.h"

#include <dirent.h>
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

namespace pawvella {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::seconds kRecheck{2};
constexpr std::chrono::seconds kConnectWait{3};
// Each sample covers 40 ms, so a caller reading five times a second gets the highest of about five
// samples.
constexpr uint32_t kPeakRate = 25;  // peak samples per second
constexpr size_t kMaxStreams = 64;

std::string lower(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// One peak-detecting monitor stream per playing sink input of the default sink. Everything below
// runs under the threaded main loop's lock; the callbacks run on its thread with the lock held.
class PulseSessions final : public AudioSessions {
 public:
  ~PulseSessions() override {
    if (!loop_) return;
    // Stopping joins the loop's thread, so it must be done without the lock; afterwards no
    // callback can run and the cleanup needs no lock.
    pa_threaded_mainloop_stop(loop_);
    drop_context();
    pa_threaded_mainloop_free(loop_);
  }

  bool connect() override {
    loop_ = pa_threaded_mainloop_new();
    if (!loop_ || pa_threaded_mainloop_start(loop_) < 0) return false;
    pa_threaded_mainloop_lock(loop_);
    const bool ready = open_context();
    pa_threaded_mainloop_unlock(loop_);
    return ready;
  }

  std::optional<std::vector<AudioSessionLevel>> read() override {
    pa_threaded_mainloop_lock(loop_);
    const auto now = Clock::now();
    if (!context_ || pa_context_get_state(context_) != PA_CONTEXT_READY) {
      // Limits reconnection attempts. Even when one succeeds, this call reports none, and levels
      // come from a later read.
      if (now - last_check_ >= kRecheck) {
        last_check_ = now;
        drop_context();
        open_context();
      }
      pa_threaded_mainloop_unlock(loop_);
      return std::nullopt;
    }
    if (now - last_check_ >= kRecheck) {
      last_check_ = now;
      refresh();
    }
    std::vector<AudioSessionLevel> out;
    for (auto& [index, s] : streams_) {
      if (out.size() >= kMaxStreams) break;
      out.push_back({s.pid, s.peak, s.webview});
      // Starts a new measuring period, so each read reports the peak since the one before.
      s.peak = 0;
    }
    pa_threaded_mainloop_unlock(loop_);
    return out;
  }

 private:
  struct Stream {
    pa_stream* stream = nullptr;
    uint32_t pid = 0;
    bool webview = false;
    float peak = 0;
    bool seen = false;
  };

  bool open_context() {
    pa_proplist* props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "Pawvella music rhythm");
    pa_proplist_sets(props, PA_PROP_APPLICATION_ID, "com.pawvella.desktop");
    context_ = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop_), "Pawvella", props);
    pa_proplist_free(props);
    if (!context_) return false;
    pa_context_set_state_callback(context_, &PulseSessions::on_state, this);
    // With this flag the client library does not start a sound server when none is running.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
    const auto until = Clock::now() + kConnectWait;
    for (;;) {
      const pa_context_state_t state = pa_context_get_state(context_);
      if (state == PA_CONTEXT_READY) break;
      if (!PA_CONTEXT_IS_GOOD(state) || Clock::now() >= until) return false;
      // Releases the lock while waiting, which lets on_state run and signal; the lock is held
      // again on return.
      pa_threaded_mainloop_wait(loop_);
    }
    pa_context_set_subscribe_callback(context_, &PulseSessions::on_change, this);
    if (pa_operation* op = pa_context_subscribe(
            context_, pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SINK_INPUT | PA_SUBSCRIPTION_MASK_SERVER), nullptr, nullptr))
      pa_operation_unref(op);
    last_check_ = Clock::now();
    // Only sends the first query, so a read straight after connecting may return an empty list.
    refresh();
    return true;
  }

  void drop_context() {
    // Streams go before their context, and their callbacks are detached before the map entries
    // they point to disappear.
    for (auto& [index, s] : streams_) close_stream(s);
    streams_.clear();
    if (context_) {
      // Detached first so that disconnecting does not call back into this object.
      pa_context_set_state_callback(context_, nullptr, nullptr);
      pa_context_set_subscribe_callback(context_, nullptr, nullptr);
      pa_context_disconnect(context_);
      pa_context_unref(context_);
      context_ = nullptr;
    }
  }

  // Does nothing on a stream already closed, since the pointer is nulled at the end.
  static void close_stream(Stream& s) {
    if (!s.stream) return;
    pa_stream_set_read_callback(s.stream, nullptr, nullptr);
    pa_stream_disconnect(s.stream);
    pa_stream_unref(s.stream);
    s.stream = nullptr;
  }

  // Server info -> the default sink -> its playing inputs.
  void refresh() {
    // Releasing the operation only drops our reference; the query goes on and answers through the
    // callback.
    if (pa_operation* op = pa_context_get_server_info(context_, &PulseSessions::on_server, this)) pa_operation_unref(op);
  }

  // Wakes the wait in open_context(), which then looks at the state itself.
  static void on_state(pa_context*, void* self) { pa_threaded_mainloop_signal(static_cast<PulseSessions*>(self)->loop_, 0); }

  // The event's details are ignored because a refresh compares the whole list anyway.
  static void on_change(pa_context*, pa_subscription_event_type_t, uint32_t, void* self) {
    static_cast<PulseSessions*>(self)->refresh();
  }

  static void on_server(pa_context* c, const pa_server_info* info, void* self_ptr) {
    auto* self = static_cast<PulseSessions*>(self_ptr);
    // Without a default sink there is nothing to listen to, so the streams are closed.
    if (!info || !info->default_sink_name) {
      for (auto& [index, s] : self->streams_) close_stream(s);
      self->streams_.clear();
      return;
    }
    if (pa_operation* op = pa_context_get_sink_info_by_name(c, info->default_sink_name, &PulseSessions::on_sink, self))
      pa_operation_unref(op);
  }

  static void on_sink(pa_context* c, const pa_sink_info* info, int eol, void* self_ptr) {
    auto* self = static_cast<PulseSessions*>(self_ptr);
    if (eol || !info) return;
    // Existing streams record from the old sink's monitor and may not move, so a new default sink
    // means starting over.
    if (self->sink_ != info->index) {
      for (auto& [index, s] : self->streams_) close_stream(s);
      self->streams_.clear();
    }
    self->sink_ = info->index;
    self->monitor_ = info->monitor_source_name ? info->monitor_source_name : "";
    // Begins a mark and sweep: on_input marks the inputs still playing, and its final call closes
    // the rest.
    for (auto& [index, s] : self->streams_) s.seen = false;
    if (pa_operation* op = pa_context_get_sink_input_info_list(c, &PulseSessions::on_input, self)) pa_operation_unref(op);
  }

  static void on_input(pa_context* c, const pa_sink_input_info* info, int eol, void* self_ptr) {
    auto* self = static_cast<PulseSessions*>(self_ptr);
    // The final call of the listing carries no input; it is the moment to sweep.
    if (eol) {
      for (auto it = self->streams_.begin(); it != self->streams_.end();) {
        if (it->second.seen) {
          ++it;
          continue;
        }
        close_stream(it->second);
        it = self->streams_.erase(it);
      }
      return;
    }
    // A paused (corked) input, or one moved to another sink, is left unmarked, so an open stream
    // for it is closed by the sweep. It gets a new stream once a later refresh finds it playing
    // here again.
    if (!info || info->sink != self->sink_ || info->corked) return;
    auto it = self->streams_.find(info->index);
    if (it != self->streams_.end()) {
      it->second.seen = true;
      return;
    }
    if (self->streams_.size() >= kMaxStreams || self->monitor_.empty()) return;
    Stream s;
    s.seen = true;
    // The pid stays 0 when the client did not publish one.
    if (const char* pid = pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_ID)) s.pid = uint32_t(std::strtoul(pid, nullptr, 10));
    if (const char* binary = pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_BINARY))
      s.webview = lower(binary).find("qtwebengineprocess") != std::string::npos;
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, kPeakRate, 1};
    s.stream = pa_stream_new(c, "peak", &spec, nullptr);
    if (!s.stream) return;
    // Map nodes keep their address when other entries come and go, so the read callback can safely
    // hold a pointer to this entry until it is erased. A container that moves its elements would
    // break that.
    auto& slot = self->streams_[info->index] = s;
    pa_stream_set_read_callback(slot.stream, &PulseSessions::on_read, &slot);
    // Without the monitor binding the stream would hear the whole sink, this app's own sounds included.
    if (pa_stream_set_monitor_stream(slot.stream, info->index) < 0) {
      close_stream(slot);
      self->streams_.erase(info->index);
      return;
    }
    // The server picks the largest buffer length it allows, and a fragment of one float asks for
    // each peak to be delivered as it is made.
    pa_buffer_attr attr{};
    attr.maxlength = uint32_t(-1);
    attr.fragsize = sizeof(float);
    // Peak detection keeps the maximum when reducing the rate, where ordinary resampling would
    // smooth peaks away. The last flag keeps this recording from holding an idle sink awake.
    const auto flags = pa_stream_flags_t(PA_STREAM_DONT_MOVE | PA_STREAM_PEAK_DETECT | PA_STREAM_ADJUST_LATENCY |
                                         PA_STREAM_DONT_INHIBIT_AUTO_SUSPEND);
    if (pa_stream_connect_record(slot.stream, self->monitor_.c_str(), &attr, flags) < 0) {
      close_stream(slot);
      self->streams_.erase(info->index);
    }
  }

  // The highest sample since the last read.
  static void on_read(pa_stream* stream, size_t, void* slot_ptr) {
    auto* slot = static_cast<Stream*>(slot_ptr);
    const void* data = nullptr;
    size_t bytes = 0;
    while (pa_stream_readable_size(stream) > 0) {
      if (pa_stream_peek(stream, &data, &bytes) < 0) return;
      // Null data with a nonzero size is a hole in the stream: it has no samples but must still be
      // dropped to move on.
      if (data) {
        const auto* samples = static_cast<const float*>(data);
        // Samples are signed, so -0.6 followed by 0.4 gives a peak of 0.6; NaN and infinity are
        // skipped.
        for (size_t i = 0; i < bytes / sizeof(float); ++i)
          if (std::isfinite(samples[i])) slot->peak = std::max(slot->peak, std::fabs(samples[i]));
      }
      // Zero bytes means the buffer is empty, and dropping is not allowed then.
      if (bytes == 0) break;
      pa_stream_drop(stream);
    }
  }

  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  // Matches no real sink, so the first answer always counts as a change.
  uint32_t sink_ = PA_INVALID_INDEX;
  std::string monitor_;
  std::map<uint32_t, Stream> streams_;
  Clock::time_point last_check_{};
};

}  // namespace

std::unique_ptr<AudioSessions> make_pulse_audio_sessions() { return std::make_unique<PulseSessions>(); }

// Reads the parent of each process once, then walks down from pid. None means /proc could not be
// opened; an empty list means no descendants were found. If 10 has children 11 and 12, and 11 has
// child 13, the result for 10 is 11, 12, 13.
std::optional<std::vector<uint32_t>> descendant_processes(uint32_t pid) {
  DIR* proc = opendir("/proc");
  if (!proc) return std::nullopt;
  std::multimap<uint32_t, uint32_t> children;
  while (dirent* entry = readdir(proc)) {
    char* end = nullptr;
    const unsigned long child = std::strtoul(entry->d_name, &end, 10);
    // Keeps only the entries whose whole name is a number, which are the processes.
    if (!end || *end != '\0' || child == 0) continue;
    std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
    std::string line;
    // A process may exit between the listing and this read; it is then left out.
    if (!std::getline(stat, line)) continue;
    // "pid (comm) state ppid ...": the name may hold spaces and parentheses, so read after the last ')'.
    const size_t close = line.rfind(')');
    // After the ')' come a space, the one-letter state and another space, so the parent pid starts
    // four characters on: "42 (a) b) S 7" gives 7.
    if (close == std::string::npos || close + 4 >= line.size()) continue;
    const unsigned long parent = std::strtoul(line.c_str() + close + 4, nullptr, 10);
    children.emplace(uint32_t(parent), uint32_t(child));
  }
  closedir(proc);
  std::vector<uint32_t> out;
  std::vector<uint32_t> todo{pid};
  while (!todo.empty()) {
    const uint32_t next = todo.back();
    todo.pop_back();
    auto [first, last] = children.equal_range(next);
    for (auto it = first; it != last; ++it) {
      // The scan is not a single snapshot, so reused pids could form a loop; skipping known ones
      // makes the walk end.
      if (std::find(out.begin(), out.end(), it->second) != out.end()) continue;
      out.push_back(it->second);
      todo.push_back(it->second);
    }
  }
  return out;
}

}  // namespace pawvella
