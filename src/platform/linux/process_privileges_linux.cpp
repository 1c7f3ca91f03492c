/*
 * Reports elevation by comparing the effective user ID with 0 once and keeping that answer.
 */
#include "platform/linux/process_privileges_linux.h"

#include <mutex>
#include <unistd.h>

namespace pawvella {

bool LinuxProcessPrivileges::is_elevated() {
  static std::once_flag once;
  static bool elevated = false;
  std::call_once(once, [] { elevated = ::geteuid() == 0; });
  return elevated;
}

}  // namespace pawvella
