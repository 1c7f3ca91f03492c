#include "platform/linux/process_launcher_linux.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace pawvella {

LaunchOutcome LinuxProcessLauncher::launch(const std::string& program, const std::vector<std::string>& arguments,
                                           std::chrono::milliseconds wait) {
  std::vector<std::string> words;
  words.reserve(arguments.size() + 1);
  words.push_back(program);
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (const int error = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ); error != 0)
    return {LaunchOutcome::Kind::kNotStarted, error};
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return {LaunchOutcome::Kind::kExited, WIFEXITED(status) ? WEXITSTATUS(status) : 128};
    if (done < 0 && errno != EINTR) return {LaunchOutcome::Kind::kExited, 128};
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Still running: it has the link now. Reaped in the background, so no zombie is left.
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return {LaunchOutcome::Kind::kRunning, 0};
}

}  // namespace pawvella
