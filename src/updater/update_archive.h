// The verified download turned into the executable to install: a ZIP holding exactly one regular
// file named like the installed binary, an x86-64 ELF64 file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace pawvella {

inline constexpr const char* kInstalledBinaryName = "pawvella";

struct UnpackError {
  std::string text;
};

// The executable's bytes, or why there is none.
std::variant<std::string, UnpackError> unpack_update(std::string_view download, uint64_t max_unpacked_bytes);

bool is_elf64_x86_64(std::string_view bytes);

}  // namespace pawvella
