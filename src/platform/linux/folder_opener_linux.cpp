#include "platform/linux/folder_opener_linux.h"

#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace pawvella {

std::optional<std::string> LinuxFolderOpener::open_folder(const std::filesystem::path& folder) {
  std::string program = "xdg-open";
  std::string argument = folder.string();
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  if (const int error = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ); error != 0)
    return std::string(std::strerror(error));
  // Reaped in the background so the opener never leaves a zombie and the caller never waits.
  std::thread([pid] {
    int status = 0;
    ::waitpid(pid, &status, 0);
  }).detach();
  return std::nullopt;
}

}  // namespace pawvella
