#include "util/atomic_file.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pawvella {
namespace {

std::string failure(const char* step, const std::filesystem::path& path) {
  return std::string("cannot ") + step + " " + path.string() + ": " + std::strerror(errno);
}

bool write_all(int fd, std::string_view bytes) {
  const char* data = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

std::atomic<unsigned> g_counter{0};

}  // namespace

std::optional<std::string> write_file_atomically(const std::filesystem::path& path, std::string_view bytes,
                                                 const AtomicWriteOptions& options) {
  const std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  if (options.create_parent) {
    std::error_code error;
    if (!std::filesystem::exists(dir, error)) {
      const mode_t previous = ::umask(077);
      std::filesystem::create_directories(dir, error);
      ::umask(previous);
      if (error) return "cannot create folder " + dir.string() + ": " + error.message();
    }
  }
  // Unique per process and call, so concurrent writers of one file never share a temporary file.
  const std::filesystem::path temp =
      dir / ("." + path.filename().string() + "." + std::to_string(::getpid()) + "." +
             std::to_string(g_counter.fetch_add(1)) + ".tmp");
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, options.mode);
  if (fd < 0) return failure("create", temp);
  const auto fail = [&](const char* step, const std::filesystem::path& what) {
    std::string text = failure(step, what);
    ::close(fd);
    ::unlink(temp.c_str());
    return std::optional<std::string>(std::move(text));
  };
  if (::fchmod(fd, options.mode) != 0) return fail("set the mode of", temp);
  if (!write_all(fd, bytes)) return fail("write", temp);
  if (::fsync(fd) != 0) return fail("flush", temp);
  if (::close(fd) != 0) {
    std::string text = failure("close", temp);
    ::unlink(temp.c_str());
    return text;
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    std::string text = failure("rename into", path);
    ::unlink(temp.c_str());
    return text;
  }
  if (const int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir_fd >= 0) {
    ::fsync(dir_fd);
    ::close(dir_fd);
  }
  return std::nullopt;
}

std::optional<std::string> read_file(const std::filesystem::path& path, size_t max_bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string out;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    if (out.size() + static_cast<size_t>(n) > max_bytes) {
      ::close(fd);
      return std::nullopt;
    }
    out.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}

}  // namespace pawvella
