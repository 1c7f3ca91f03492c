// The shell's own operations that pages reach through "plugin:" names (after the permission gate).
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

namespace pawvella {

class AppHandle;
class ShellWindow;

// The answer, or the error text the page's promise rejects with.
using ShellOperationResult = std::variant<nlohmann::json, std::string>;

std::string not_supported_text(std::string_view key);

// Main thread. `key` is an operation key ("window:show"); `window` is the calling window. The event
// operations are answered by the page channel itself.
ShellOperationResult run_window_operation(const AppHandle& app, ShellWindow& window, std::string_view key,
                                          const nlohmann::json& args);

}  // namespace pawvella
