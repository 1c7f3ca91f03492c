/*
 * Answers whether a page's call may go ahead, by looking the operation up in one table built from
 * two fixed lists. The table holds a single kind of grant, copied under every operation key, so
 * each listed window may call the same operations and a page from another origin may call none.
 * Denials are read before allowances, and a request that matches neither is refused. Both checks
 * return an empty optional for "go ahead" and a text for "refused", so a result that tests true
 * means refusal.
 */
#include "manifest/page_permissions.h"

#include <algorithm>
#include <array>

namespace pawvella {
namespace {

// These must stay identical to the labels in window_definitions.cpp: a window whose label is
// absent here is refused every operation in the table. The array size is written out, so removing
// a label without lowering 18 leaves an empty label at the end.
constexpr std::array<std::string_view, 18> kWindowLabels = {
    "aquarium", "file-shelf", "fishing",      "notes",    "pet",      "quick-menu", "recap",    "restaurant", "rhythm",
    "settings", "shop",       "snow-overlay", "sticky-1", "sticky-2", "sticky-3",   "sticky-4", "sticky-5",   "sticky-6",
};

// clang-format off
constexpr std::array<std::string_view, 105> kOperationKeys = {
    // application (8)
    "app:bundle_type", "app:identifier", "app:name", "app:register_listener", "app:remove_listener",
    "app:shell_version", "app:supports_multiple_windows", "app:version",
    // event (4)
    "event:emit", "event:emit_to", "event:listen", "event:unlisten",
    // image (5)
    "image:from_bytes", "image:from_path", "image:new", "image:rgba", "image:size",
    // menu (22)
    "menu:append", "menu:create_default", "menu:get", "menu:insert", "menu:is_checked", "menu:is_enabled",
    "menu:items", "menu:new", "menu:popup", "menu:prepend", "menu:remove", "menu:remove_at", "menu:set_accelerator",
    "menu:set_as_app_menu", "menu:set_as_help_menu", "menu:set_as_window_menu", "menu:set_as_windows_menu",
    "menu:set_checked", "menu:set_enabled", "menu:set_icon", "menu:set_text", "menu:text",
    // path (8)
    "path:basename", "path:dirname", "path:extname", "path:is_absolute", "path:join", "path:normalize",
    "path:resolve", "path:resolve_directory",
    // process control (2)
    "process:exit", "process:restart",
    // resources (1)
    "resources:close",
    // tray (12)
    "tray:get_by_id", "tray:new", "tray:remove_by_id", "tray:set_icon", "tray:set_icon_as_template",
    "tray:set_icon_with_as_template", "tray:set_menu", "tray:set_show_menu_on_left_click",
    "tray:set_temp_folder_path", "tray:set_title", "tray:set_tooltip", "tray:set_visible",
    // updater (4)
    "updater:check", "updater:download", "updater:download_and_install", "updater:install",
    // web view (4)
    "webview:all_webviews", "webview:toggle_devtools", "webview:webview_position", "webview:webview_size",
    // window (35)
    "window:activity_name", "window:all_windows", "window:available_monitors", "window:current_monitor",
    "window:cursor_position", "window:hide", "window:inner_position", "window:inner_size",
    "window:is_always_on_top", "window:is_closable", "window:is_decorated", "window:is_enabled",
    "window:is_focused", "window:is_fullscreen", "window:is_maximizable", "window:is_maximized",
    "window:is_minimizable", "window:is_minimized", "window:is_resizable", "window:is_visible",
    "window:monitor_from_point", "window:outer_position", "window:outer_size", "window:primary_monitor",
    "window:scale_factor", "window:scene_identifier", "window:set_focus", "window:set_ignore_cursor_events",
    "window:set_position", "window:set_size", "window:show", "window:start_dragging", "window:theme",
    "window:title", "window:toggle_maximize",
};
// clang-format on

bool matches(const std::vector<std::string>& patterns, std::string_view label) {
  // Whole labels are compared byte for byte, with no wildcards: "sticky-1" does not cover
  // "sticky-10". An empty pattern list matches nothing.
  return std::find(patterns.begin(), patterns.end(), label) != patterns.end();
}

// The origin test comes first and cannot be outweighed by a label. After it, one matching label is
// enough, either the web view's or the window's; the grants built below fill only the window list,
// so for them the window label decides.
bool grant_passes(const PermissionGrant& grant, const PermissionRequest& request) {
  if (grant.context != ExecutionContext::kLocal || !request.local_origin) return false;
  return matches(grant.webview_labels, request.webview_label) || matches(grant.window_labels, request.window_label);
}

PermissionTable build_table() {
  PermissionTable table;
  PermissionGrant grant;
  grant.window_labels.assign(kWindowLabels.begin(), kWindowLabels.end());
  // Each key receives its own one-element vector with a copy of the grant. emplace leaves an
  // existing entry alone, so a repeated key would change nothing.
  for (std::string_view key : kOperationKeys) table.allowed.emplace(std::string(key), std::vector{grant});
  return table;
}

}  // namespace

std::span<const std::string_view> granted_window_labels() { return kWindowLabels; }
std::span<const std::string_view> granted_operation_keys() { return kOperationKeys; }

const PermissionTable& page_permissions() {
  // A function-local static is built by the first caller, and the language makes concurrent first
  // calls wait for it, so readers need no lock.
  static const PermissionTable table = build_table();
  return table;
}

std::optional<std::string> check_shell_operation(const PermissionTable& table, const PermissionRequest& request) {
  // A denial wins over an allowance for the same key, which is why it is looked up first. It
  // counts only if one of its grants fits this request; otherwise the allowed map still decides.
  // The built table has no denials.
  if (auto denied = table.denied.find(request.key); denied != table.denied.end()) {
    for (const PermissionGrant& grant : denied->second)
      if (grant_passes(grant, request)) return "shell operation " + std::string(request.key) + " is denied";
  }
  if (auto allowed = table.allowed.find(request.key); allowed != table.allowed.end()) {
    for (const PermissionGrant& grant : allowed->second)
      if (grant_passes(grant, request)) return std::nullopt;
  }
  return "shell operation " + std::string(request.key) + " is not allowed for this page";
}

std::optional<std::string> check_own_command(const PermissionTable& table, std::string_view command,
                                             std::string_view window_label, bool local_origin) {
  // With own_commands_listed false, a local call returns here without its window label being
  // looked at. Setting the flag would send local commands to the table too, where a name that is
  // not a key is refused.
  if (local_origin && !table.own_commands_listed) return std::nullopt;
  // The command name is used as the key and the web view label stays empty. For a non-local page
  // grant_passes fails on the origin, so even a command named like a listed key is refused.
  return check_shell_operation(table, PermissionRequest{command, window_label, {}, local_origin});
}

}  // namespace pawvella
