/*
 * Demangles type names and, for a state type registered twice, logs the readable name and aborts.
 */
#include "shell/state_registry.h"

#include <cstdlib>
#include <cxxabi.h>

#include "util/log.h"

namespace pawvella {

std::string readable_type_name(const std::type_info& type) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  // The raw name stands in when demangling fails.
  std::string name = status == 0 && demangled ? demangled : type.name();
  std::free(demangled);
  return name;
}

void fail_duplicate_state(const std::type_info& type) {
  log_line("state for type '" + readable_type_name(type) + "' is already managed");
  std::abort();
}

}  // namespace pawvella
