// Privileges as a test sets them; records the elevated launches asked for.
#pragma once

#include <mutex>
#include <vector>

#include "platform/process_privileges.h"

namespace pawvella {

class FakeProcessPrivileges final : public ProcessPrivileges {
 public:
  // The flags are independent, so a test can also set up a process that is neither elevated nor
  // able to launch an elevated one.
  FakeProcessPrivileges(bool elevated, bool can_launch) : elevated_(elevated), can_launch_(can_launch) {}
  bool is_elevated() override { return elevated_; }
  bool can_launch_elevated() override { return can_launch_; }
  std::optional<std::string> launch_elevated_self(const std::vector<std::string>& extra_arguments) override;
  void fail_launch_with(std::optional<std::string> error);
  std::vector<std::vector<std::string>> launches() const;

 private:
  // Neither flag changes after construction, which is why their getters take no lock; adding a
  // setter would mean locking there.
  bool elevated_;
  bool can_launch_;
  mutable std::mutex mutex_;
  std::optional<std::string> launch_error_;
  std::vector<std::vector<std::string>> launches_;
};

}  // namespace pawvella
