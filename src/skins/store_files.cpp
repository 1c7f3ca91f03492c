/*
 * Wraps the system calls for file times, deletion and the clock, turning their failures into plain
 * values.
 */
#include "skins/store_files.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "util/time.h"

namespace pawvella {

uint64_t file_modified_secs(const std::filesystem::path& path) {
  struct stat info {};
  // A negative time would wrap in the unsigned cast: -1 would become 18446744073709551615.
  if (::stat(path.c_str(), &info) != 0 || info.st_mtim.tv_sec < 0) return 0;
  return static_cast<uint64_t>(info.st_mtim.tv_sec);
}

RemoveResult remove_file(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) == 0) return {true, std::nullopt};
  // errno is read directly after unlink, before another call can overwrite it.
  if (errno == ENOENT) return {};
  return {false, std::string(std::strerror(errno))};
}

uint64_t unix_now_secs() {
  auto now = unix_now();
  return now ? static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(*now).count()) : 0;
}

}  // namespace pawvella
