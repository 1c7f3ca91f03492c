/*
 * Sorts a page's command by its prefix. Prefixed names are turned into an operation key and
 * checked as shell operations, the rest are checked as own commands, and both checks learn whether
 * the page's URL has our origin.
 */
#include "shell/permission_gate.h"

#include "shell/page_scheme.h"

namespace pawvella {

std::optional<std::string> shell_operation_key(std::string_view command) {
  if (command.substr(0, kShellOperationPrefix.size()) != kShellOperationPrefix) return std::nullopt;
  command.remove_prefix(kShellOperationPrefix.size());
  const size_t bar = command.find('|');
  // Text is needed on both sides of the first bar: "plugin:|show" and "plugin:window|" give none.
  if (bar == std::string_view::npos || bar == 0 || bar + 1 == command.size()) return std::nullopt;
  return std::string(command.substr(0, bar)) + ":" + std::string(command.substr(bar + 1));
}

std::optional<std::string> gate_page_call(const PermissionTable& table, std::string_view command,
                                          std::string_view window_label, const QUrl& page_url) {
  const bool local = is_own_page_url(page_url);
  if (command.substr(0, kShellOperationPrefix.size()) == kShellOperationPrefix) {
    const auto key = shell_operation_key(command);
    // A malformed name is refused here and never reaches the own-command check.
    if (!key) return "shell operation " + std::string(command) + " is not known";
    return check_shell_operation(table, PermissionRequest{*key, window_label, window_label, local});
  }
  if (auto refused = check_own_command(table, command, window_label, local))
    return "command " + std::string(command) + " is not allowed from this page";
  return std::nullopt;
}

}  // namespace pawvella
