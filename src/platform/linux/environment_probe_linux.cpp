#include "platform/linux/environment_probe_linux.h"

#include <cstdlib>
#include <dirent.h>
#include <memory>

#include "util/utf8_text.h"

namespace pawvella {

std::optional<std::string> LinuxEnvironmentProbe::variable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (!value || !is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

std::optional<std::vector<std::string>> LinuxEnvironmentProbe::list_folder(const std::string& path) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.c_str()), &::closedir);
  if (!dir) return std::nullopt;
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name(entry->d_name);
    if (name == "." || name == ".." || !is_valid_utf8(name)) continue;
    names.emplace_back(name);
  }
  return names;
}

}  // namespace pawvella
