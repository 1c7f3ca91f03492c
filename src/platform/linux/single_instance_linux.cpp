/*
 * Keeps one running instance per private folder and lets later starts pass it a message.
 * `try_lock` decides the role: the process that gets the lock goes on to `listen` and then calls
 * `wait` for messages, while one told it is busy can use `post_to_running`. Each message is one
 * fixed-size frame on its own connection, and both ends check that the other runs as the same
 * user. The lock object must stay alive as long as the instance does, because destroying it lets
 * another process take over.
 */
#include "platform/linux/single_instance_linux.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "util/log.h"
#include "util/paths.h"

namespace pawvella {
namespace {

// Applies to a single poll, so the count starts anew after each part of a frame.
constexpr int kFrameReadTimeoutMs = 1000;

// Sole owner of a descriptor, with -1 for none. Declaring the moves removes copying, so two
// objects never close the same number. The early returns below rely on its destructor for
// clean-up.
class Fd {
 public:
  explicit Fd(int fd = -1) noexcept : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept {
    // Without this test, moving an object onto itself would close its descriptor and leave -1.
    if (this != &other) {
      reset();
      fd_ = other.release();
    }
    return *this;
  }
  int get() const noexcept { return fd_; }
  int release() noexcept {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset() noexcept {
    // Zero is a valid descriptor, so only negative values are skipped.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

std::string errno_text(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// The path must fit with its closing zero: with the 108 bytes Linux gives `sun_path`, 107
// characters pass and 108 are refused. Refusing matters because a shortened path would name a
// different socket.
bool fill_address(const std::filesystem::path& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof(address));
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  if (text.size() >= sizeof(address.sun_path)) return false;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return true;
}

// The kernel supplies the peer's credentials, not the peer itself. A failed query counts as a
// different user.
bool peer_is_same_user(int fd) {
  ucred credentials{};
  socklen_t length = sizeof(credentials);
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
  return credentials.uid == ::geteuid();
}

// Reads exactly the frame, giving up after the time-out so a silent peer cannot hold the thread.
bool read_frame(int fd, unsigned char (&frame)[kInstanceFrameBytes]) {
  size_t have = 0;
  while (have < kInstanceFrameBytes) {
    pollfd waiting{fd, POLLIN, 0};
    const int ready = ::poll(&waiting, 1, kFrameReadTimeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    // Zero means the time-out passed, a negative value a poll error; either way the partial frame
    // is dropped.
    if (ready <= 0) return false;
    // A stream socket may deliver the frame in pieces, so each read asks only for what is still
    // missing. A result of 0 means the peer closed before the frame was complete.
    const ssize_t n = ::read(fd, frame + have, kInstanceFrameBytes - have);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    have += static_cast<size_t>(n);
  }
  return true;
}

class LinuxLock final : public InstanceLock {
 public:
  explicit LinuxLock(Fd fd) : fd_(std::move(fd)) {}

 private:
  Fd fd_;  // closing the descriptor drops the flock
};

class LinuxListener final : public InstanceListener {
 public:
  LinuxListener(Fd socket, Fd wake, std::filesystem::path path, ino_t inode)
      : socket_(std::move(socket)), wake_(std::move(wake)), path_(std::move(path)), inode_(inode) {}

  ~LinuxListener() override {
    // Remove the socket only while it is still ours; a newer instance may have replaced it.
    struct stat info {};
    if (::lstat(path_.c_str(), &info) == 0 && info.st_ino == inode_) ::unlink(path_.c_str());
  }

  // Blocks until one whole frame has arrived or the listener is to stop. A client that fails a
  // check is dropped, its `Fd` closing the connection, and the loop waits for the next one.
  std::optional<InstanceMessage> wait() override {
    for (;;) {
      pollfd fds[2] = {{socket_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
      const int ready = ::poll(fds, 2, -1);
      if (ready < 0) {
        if (errno == EINTR) continue;
        return std::nullopt;
      }
      // Tested before the socket, so a requested stop wins over a waiting client. The counter is
      // never read back, so it stays readable and later calls return nullopt as well.
      if (fds[1].revents != 0) return std::nullopt;
      if ((fds[0].revents & POLLIN) == 0) {
        // An error or hang-up on the listening socket itself would make poll return at once every
        // time, so the wait ends here.
        if (fds[0].revents != 0) return std::nullopt;
        continue;
      }
      Fd client(::accept4(socket_.get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (client.get() < 0) continue;
      if (!peer_is_same_user(client.get())) continue;
      unsigned char frame[kInstanceFrameBytes];
      if (!read_frame(client.get(), frame)) continue;
      return decode_instance_frame(frame);
    }
  }

  // Only wakes `wait`, which may be blocked in another thread. The descriptors stay open until the
  // destructor, so the object must outlive that call.
  void close() override {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_.get(), &one, sizeof(one));
  }

 private:
  Fd socket_;
  Fd wake_;
  std::filesystem::path path_;
  ino_t inode_;
};

class LinuxSingleInstance final : public SingleInstancePlatform {
 public:
  explicit LinuxSingleInstance(std::filesystem::path dir) : dir_(std::move(dir)) {}

  LockAttempt try_lock() override {
    if (auto error = ensure_private_dir(dir_)) {
      log_line("single instance: " + *error);
      return {LockOutcome::kFailed, nullptr};
    }
    const auto path = dir_ / kInstanceLockFileName;
    // The lock belongs to the open descriptor, not to the file's existence, so a file left by an
    // ended process does not block a new start. O_CLOEXEC keeps a program started from here from
    // inheriting the descriptor and holding the lock on.
    Fd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (fd.get() < 0) return {LockOutcome::kFailed, nullptr};
    for (;;) {
      // LOCK_NB makes a held lock fail at once with EWOULDBLOCK, reported as busy. Other errors
      // are reported as failed, so the caller can tell a running instance from a broken folder.
      if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) break;
      if (errno == EINTR) continue;
      if (errno == EWOULDBLOCK) return {LockOutcome::kBusy, nullptr};
      return {LockOutcome::kFailed, nullptr};
    }
    return {LockOutcome::kAcquired, std::make_unique<LinuxLock>(std::move(fd))};
  }

  // True means the whole frame was handed to the socket, not that the other instance has read or
  // acted on it. False also covers a lock holder that is not listening yet.
  bool post_to_running(const InstanceMessage& message) override {
    sockaddr_un address{};
    if (!fill_address(dir_ / kInstanceSocketName, address)) return false;
    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0) return false;
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) return false;
    if (!peer_is_same_user(fd.get())) return false;
    unsigned char frame[kInstanceFrameBytes];
    encode_instance_frame(message, frame);
    size_t sent = 0;
    while (sent < kInstanceFrameBytes) {
      // Without MSG_NOSIGNAL a peer that has closed the connection would raise SIGPIPE, which by
      // default ends the process. With it the send fails and false is returned.
      const ssize_t n = ::send(fd.get(), frame + sent, kInstanceFrameBytes - sent, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      sent += static_cast<size_t>(n);
    }
    return true;
  }

  std::unique_ptr<InstanceListener> listen(std::string& error) override {
    if (auto dir_error = ensure_private_dir(dir_)) {
      error = *dir_error;
      return nullptr;
    }
    const auto path = dir_ / kInstanceSocketName;
    sockaddr_un address{};
    if (!fill_address(path, address)) {
      error = "socket path too long: " + path.string();
      return nullptr;
    }
    Fd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.get() < 0) {
      error = errno_text("socket");
      return nullptr;
    }
    // Called only by the lock holder, so a socket file left here belongs to an instance that is gone.
    ::unlink(path.c_str());
    // The folder is private, so the socket is unreachable to others until its own mode follows. The file mode
    // mask is the whole process's: changing it here would make what other threads create meanwhile unusable.
    if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
      error = errno_text("bind");
      return nullptr;
    }
    if (::chmod(path.c_str(), 0600) != 0) {
      error = errno_text("chmod");
      return nullptr;
    }
    // Comes after the chmod: connections are refused until this call, so none is accepted before
    // the mode is set.
    if (::listen(socket.get(), 8) != 0) {
      error = errno_text("listen");
      return nullptr;
    }
    struct stat info {};
    // Looked up by path because `fstat` on the descriptor describes the socket object, not the
    // file bind created. The destructor compares this inode before it removes the name.
    if (::lstat(path.c_str(), &info) != 0) {
      error = errno_text("stat");
      return nullptr;
    }
    // Starts at 0, which is not readable, so `wait` is not disturbed until `close` adds 1.
    Fd wake(::eventfd(0, EFD_CLOEXEC));
    if (wake.get() < 0) {
      error = errno_text("eventfd");
      return nullptr;
    }
    return std::make_unique<LinuxListener>(std::move(socket), std::move(wake), path, info.st_ino);
  }

 private:
  std::filesystem::path dir_;
};

}  // namespace

std::unique_ptr<SingleInstancePlatform> make_linux_single_instance(std::filesystem::path runtime_dir) {
  return std::make_unique<LinuxSingleInstance>(std::move(runtime_dir));
}

}  // namespace pawvella
