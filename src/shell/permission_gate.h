// The permission gate every page call passes: origin, window label and operation key.
#pragma once

#include <QUrl>
#include <optional>
#include <string>
#include <string_view>

#include "manifest/page_permissions.h"

namespace pawvella {

inline constexpr std::string_view kShellOperationPrefix = "plugin:";

// "plugin:window|start_dragging" -> "window:start_dragging"; none for own commands and malformed names.
std::optional<std::string> shell_operation_key(std::string_view command);

// Nothing when the page may make the call; otherwise the refusal text.
std::optional<std::string> gate_page_call(const PermissionTable& table, std::string_view command,
                                          std::string_view window_label, const QUrl& page_url);

}  // namespace pawvella
