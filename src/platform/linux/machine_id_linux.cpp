#include "platform/linux/machine_id_linux.h"

#include "util/atomic_file.h"

namespace pawvella {
namespace {

constexpr size_t kMaxIdBytes = 4096;

std::string trimmed(const std::string& text) {
  const char* space = " \t\r\n\f\v";
  const size_t begin = text.find_first_not_of(space);
  if (begin == std::string::npos) return {};
  return text.substr(begin, text.find_last_not_of(space) - begin + 1);
}

}  // namespace

LinuxMachineIdSource::LinuxMachineIdSource() : LinuxMachineIdSource({"/etc/machine-id", "/var/lib/dbus/machine-id"}) {}

LinuxMachineIdSource::LinuxMachineIdSource(std::vector<std::filesystem::path> files) : files_(std::move(files)) {}

std::optional<std::string> LinuxMachineIdSource::machine_id() {
  for (const auto& file : files_) {
    const std::optional<std::string> text = read_file(file, kMaxIdBytes, LinkPolicy::kFollow);
    if (!text) continue;
    std::string id = trimmed(*text);
    // "uninitialized" is what a first boot leaves before the id is committed.
    if (!id.empty() && id != "uninitialized") return id;
  }
  return std::nullopt;
}

}  // namespace pawvella
