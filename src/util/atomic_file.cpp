#include "util/atomic_file.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <ctime>
#include <unistd.h>

#include "util/log.h"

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
constexpr int kTempNameAttempts = 16;

}  // namespace

std::string random_temp_token() {
  uint64_t value = 0;
  auto* bytes = reinterpret_cast<unsigned char*>(&value);
  size_t got = 0;
  while (got < sizeof(value)) {
    const ssize_t n = ::getrandom(bytes + got, sizeof(value) - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  // Without a random source the counter and the clock still make the name unpredictable enough to
  // need O_EXCL only, which every creator uses.
  if (got < sizeof(value)) value ^= static_cast<uint64_t>(::clock()) * 0x9E3779B97F4A7C15ull ^ g_counter.fetch_add(1);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(16, '0');
  for (int i = 15; i >= 0; --i, value >>= 4) out[static_cast<size_t>(i)] = kHex[value & 0xF];
  return out;
}

std::optional<std::string> write_file_atomically(const std::filesystem::path& path, std::string_view bytes,
                                                 const AtomicWriteOptions& options) {
  const std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  if (options.create_parent) {
    std::error_code error;
    if (!std::filesystem::exists(dir, error)) {
      // Each missing folder is made 0700 by itself: the process's file mode mask is left alone, as other
      // threads create files under it meanwhile.
      std::filesystem::path partial;
      for (const auto& part : dir) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return failure("create folder", partial);
      }
    }
  }
  // Random and created exclusively: a name planted in advance (a hard link to another file) is skipped,
  // never written through.
  std::filesystem::path temp;
  int fd = -1;
  for (int attempt = 0; attempt < kTempNameAttempts && fd < 0; ++attempt) {
    temp = dir / ("." + path.filename().string() + "." + std::to_string(::getpid()) + "." + random_temp_token() + ".tmp");
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, options.mode);
    if (fd < 0 && errno != EEXIST) break;
  }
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

std::optional<std::string> read_file(const std::filesystem::path& path, size_t max_bytes, LinkPolicy links) {
  int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
  if (links == LinkPolicy::kRefuse) flags |= O_NOFOLLOW;
  const int fd = ::open(path.c_str(), flags);
  if (fd < 0) {
    if (errno == ELOOP && links == LinkPolicy::kRefuse) log_line("skipped " + path.string() + ": a symbolic link");
    return std::nullopt;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    log_line("skipped " + path.string() + ": not a regular file");
    return std::nullopt;
  }
  if (static_cast<uintmax_t>(info.st_size) > max_bytes) {
    ::close(fd);
    return std::nullopt;
  }
  std::string out;
  out.reserve(static_cast<size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    // The file may grow while it is read.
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
