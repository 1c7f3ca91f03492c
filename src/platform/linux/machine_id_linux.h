// The machine identifier of systemd and D-Bus, read straight from its files (never through a tool).
#pragma once

#include <filesystem>
#include <vector>

#include "platform/machine_id.h"

namespace pawvella {

class LinuxMachineIdSource final : public MachineIdSource {
 public:
  // /etc/machine-id, then /var/lib/dbus/machine-id.
  LinuxMachineIdSource();
  explicit LinuxMachineIdSource(std::vector<std::filesystem::path> files);
  std::optional<std::string> machine_id() override;

 private:
  std::vector<std::filesystem::path> files_;
};

}  // namespace pawvella
