// The fixed table of cursor roles: the only names that are installed or become file names.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace pawvella {

struct CursorRole {
  std::string_view name;
  uint32_t system_id;  // the id the role has among the system cursors elsewhere; kept for the records
};

// In the order of files, installs, backups and the search for the displayed cursor.
inline constexpr std::array<CursorRole, 15> kCursorRoles = {{
    {"pointer", 32512},
    {"text", 32513},
    {"busy", 32514},
    {"cross", 32515},
    {"alternate", 32516},
    {"hand", 32631},
    {"dgn1", 32642},
    {"dgn2", 32643},
    {"horz", 32644},
    {"vert", 32645},
    {"move", 32646},
    {"unavailable", 32648},
    {"link", 32649},
    {"work", 32650},
    {"help", 32651},
}};

// The table entry whose name is exactly `name`.
inline std::optional<CursorRole> find_cursor_role(std::string_view name) {
  for (const CursorRole& role : kCursorRoles) {
    if (role.name == name) return role;
  }
  return std::nullopt;
}

}  // namespace pawvella
