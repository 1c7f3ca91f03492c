// Which shell operations a page may call, from which windows and origins.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pawvella {

enum class ExecutionContext {
  kLocal,   // the pages the application serves itself
  kRemote,  // a remote URL pattern (no grant uses it)
};

struct PermissionGrant {
  std::optional<uint64_t> scope;
  std::vector<std::string> window_labels;   // exact-match patterns
  std::vector<std::string> webview_labels;  // exact-match patterns
  ExecutionContext context = ExecutionContext::kLocal;
};

// Keys are "<module>:<operation>", e.g. "window:start_dragging"; maps are ordered by key bytes.
struct PermissionTable {
  std::map<std::string, std::vector<PermissionGrant>, std::less<>> allowed;
  std::map<std::string, std::vector<PermissionGrant>, std::less<>> denied;
  std::vector<std::string> operation_scopes;
  std::vector<std::string> global_scopes;
  bool own_commands_listed = false;  // the app lists no permissions for its own commands
};

// The 18 window labels, in byte order.
std::span<const std::string_view> granted_window_labels();
// The 105 operation keys pages may call, in byte order.
std::span<const std::string_view> granted_operation_keys();

// Built once at start; read-only afterwards.
const PermissionTable& page_permissions();

struct PermissionRequest {
  std::string_view key;  // operation key
  std::string_view window_label;
  std::string_view webview_label;
  bool local_origin = false;  // the page is one of ours
};

// Nothing when the call may go ahead; otherwise the refusal text naming the operation.
std::optional<std::string> check_shell_operation(const PermissionTable& table, const PermissionRequest& request);

// Own commands (no module prefix) pass from our own pages; from any other origin they fall back to the
// table, which holds none, and are refused.
std::optional<std::string> check_own_command(const PermissionTable& table, std::string_view command,
                                             std::string_view window_label, bool local_origin);

}  // namespace pawvella
