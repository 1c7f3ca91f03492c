/*
 * Records the extra arguments of each elevated launch before answering, so launches that fail are
 * listed too; a scripted error repeats until it is replaced or cleared.
 */
#include "platform/fake/fake_process_privileges.h"

namespace pawvella {

std::optional<std::string> FakeProcessPrivileges::launch_elevated_self(const std::vector<std::string>& extra) {
  std::lock_guard lock(mutex_);
  launches_.push_back(extra);
  return launch_error_;
}

void FakeProcessPrivileges::fail_launch_with(std::optional<std::string> error) {
  std::lock_guard lock(mutex_);
  launch_error_ = std::move(error);
}

std::vector<std::vector<std::string>> FakeProcessPrivileges::launches() const {
  std::lock_guard lock(mutex_);
  return launches_;
}

}  // namespace pawvella
