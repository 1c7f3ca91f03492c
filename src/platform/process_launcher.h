// Starts a program with its arguments, no shell, and waits a bounded time for its exit.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace pawvella {

struct LaunchOutcome {
  enum class Kind {
    kExited,      // ended within the wait; `code` is its exit status
    kRunning,     // still running after the wait: it has taken over (and is reaped later)
    kNotStarted,  // could not be started; `code` is the errno
  };
  Kind kind = Kind::kNotStarted;
  int code = 0;

  bool handed_over() const { return kind == Kind::kRunning || (kind == Kind::kExited && code == 0); }
};

class ProcessLauncher {
 public:
  virtual ~ProcessLauncher() = default;
  // `program` is looked up on PATH; each argument reaches it as one argv element.
  virtual LaunchOutcome launch(const std::string& program, const std::vector<std::string>& arguments,
                               std::chrono::milliseconds wait) = 0;
};

}  // namespace pawvella
