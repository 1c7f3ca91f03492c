#include "updater/self_install.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "util/atomic_file.h"

namespace pawvella {

std::optional<std::string> install_executable(const std::filesystem::path& target, std::string_view executable) {
  struct stat info {};
  if (::lstat(target.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    return "the installed program " + target.string() + " is not a regular file";
  const std::filesystem::path dir = target.parent_path();
  if (::faccessat(AT_FDCWD, dir.c_str(), W_OK, AT_EACCESS) != 0 &&
      (errno == EACCES || errno == EPERM || errno == EROFS))
    return std::string(kInstallDirNotWritableText);
  AtomicWriteOptions options;
  options.mode = 0755;
  options.create_parent = false;
  if (auto error = write_file_atomically(target, executable, options)) {
    if (errno == EACCES || errno == EPERM || errno == EROFS) return std::string(kInstallDirNotWritableText);
    return error;
  }
  return std::nullopt;
}

}  // namespace pawvella
