// The machine's own identifier, as the operating system keeps it.
#pragma once

#include <optional>
#include <string>

namespace pawvella {

class MachineIdSource {
 public:
  virtual ~MachineIdSource() = default;
  // The identifier with surrounding white space removed; none when the system has none.
  virtual std::optional<std::string> machine_id() = 0;
};

}  // namespace pawvella
