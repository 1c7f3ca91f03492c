/*
 * Carries out the store's file operations with direct POSIX calls and turns a reported failure
 * into an FsError built from errno. Nothing is undone on failure: a broken write leaves its
 * partial file for the caller to deal with.
 */
#include "state_store/file_ops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "util/atomic_file.h"

namespace pawvella {
namespace {

// Must come straight after the failing call, since a later call may change errno; write_file
// therefore builds its error before it closes the file.
FsError last_error(FsStep step = FsStep::kOther) {
  const int code = errno;
  return FsError{code, std::strerror(code), step};
}

}  // namespace

std::string describe(const FsError& error) { return error.text + " (os error " + std::to_string(error.code) + ")"; }

FsResult PosixFileOps::create_dirs(const std::filesystem::path& dir) {
  if (dir.empty()) return std::nullopt;
  std::filesystem::path partial;
  for (const auto& part : dir) {
    partial /= part;
    // For a/b/c the calls are a, a/b and a/b/c. EEXIST alone does not prove a folder, hence the
    // stat, which also accepts a symbolic link to one.
    if (::mkdir(partial.c_str(), 0700) == 0) continue;
    if (errno != EEXIST) return last_error();
    struct stat info {};
    if (::stat(partial.c_str(), &info) != 0) return last_error();
    if (!S_ISDIR(info.st_mode)) return FsError{ENOTDIR, std::strerror(ENOTDIR), FsStep::kOther};
  }
  return std::nullopt;
}

FsResult PosixFileOps::write_file(const std::filesystem::path& path, std::string_view bytes, CreateMode mode,
                                  bool flush) {
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW;
  flags |= mode == CreateMode::kExclusive ? O_EXCL : O_TRUNC;
  const int fd = ::open(path.c_str(), flags, 0600);
  if (fd < 0) return last_error(FsStep::kOpen);
  const char* data = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, data, left);
    if (n < 0 && errno == EINTR) continue;
    // A write may take only part of the bytes, and the loop goes on from there; a result of 0
    // becomes EIO, since retrying it could loop forever.
    if (n <= 0) {
      FsError error = n < 0 ? last_error(FsStep::kWrite) : FsError{EIO, std::strerror(EIO), FsStep::kWrite};
      ::close(fd);
      return error;
    }
    data += n;
    left -= static_cast<size_t>(n);
  }
  if (flush && ::fsync(fd) != 0) {
    FsError error = last_error(FsStep::kFlush);
    ::close(fd);
    return error;
  }
  // Some file systems report a failed write only at close, so its result counts too.
  if (::close(fd) != 0) return last_error(FsStep::kWrite);
  return std::nullopt;
}

FsResult PosixFileOps::rename(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return last_error();
  return std::nullopt;
}

FsResult PosixFileOps::link(const std::filesystem::path& target, const std::filesystem::path& name) {
  if (::link(target.c_str(), name.c_str()) != 0) return last_error();
  return std::nullopt;
}

void PosixFileOps::remove(const std::filesystem::path& path) { ::unlink(path.c_str()); }

void PosixFileOps::sync_dir(const std::filesystem::path& dir) {
  // An empty path, such as the parent of a bare file name, means the current folder.
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

bool PosixFileOps::exists(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

std::optional<std::string> PosixFileOps::read_file(const std::filesystem::path& path, size_t max_bytes) {
  // The qualifier is needed because inside the class the plain name finds this method.
  return pawvella::read_file(path, max_bytes);
}

PosixFileOps& PosixFileOps::instance() {
  static PosixFileOps ops;
  return ops;
}

}  // namespace pawvella
