// The rights pages hold on the shell's operations and on our own commands.
#include "manifest/page_permissions.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>

namespace pawvella {
namespace {

TEST(PagePermissions, GrantsTheListedOperationsToEveryOwnWindowAlike) {
  const PermissionTable& table = page_permissions();
  const auto keys = granted_operation_keys();
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end()) << "a key is listed twice";
  std::map<std::string, int> per_module;
  for (std::string_view key : keys) ++per_module[std::string(key.substr(0, key.find(':')))];
  const std::map<std::string, int> expected = {{"app", 8},  {"event", 4}, {"image", 5},     {"menu", 22},
                                               {"path", 8}, {"process", 2}, {"resources", 1}, {"tray", 12},
                                               {"updater", 4}, {"webview", 4}, {"window", 35}};
  EXPECT_EQ(per_module, expected);
  EXPECT_EQ(table.allowed.size(), keys.size());
  EXPECT_TRUE(table.denied.empty());
  EXPECT_FALSE(table.own_commands_listed);
  const auto labels = granted_window_labels();
  EXPECT_EQ(labels.size(), 18u);
  EXPECT_TRUE(std::is_sorted(labels.begin(), labels.end()));
  for (const auto& [key, grants] : table.allowed) {
    ASSERT_EQ(grants.size(), 1u) << key;
    EXPECT_EQ(grants[0].window_labels, std::vector<std::string>(labels.begin(), labels.end())) << key;
    EXPECT_TRUE(grants[0].webview_labels.empty());
    EXPECT_FALSE(grants[0].scope.has_value());
    EXPECT_EQ(grants[0].context, ExecutionContext::kLocal);
  }
}

TEST(PagePermissions, DecidesShellOperationsByKeyWindowAndOrigin) {
  struct Row {
    const char* name;
    const char* key;
    const char* label;
    bool local;
    bool allowed;
  };
  const Row rows[] = {
      {"pet drags itself", "window:start_dragging", "pet", true, true},
      {"snow overlay shows", "window:show", "snow-overlay", true, true},
      {"sticky-3 ignores the cursor", "window:set_ignore_cursor_events", "sticky-3", true, true},
      {"settings sets its size", "window:set_size", "settings", true, true},
      {"emit to a window", "event:emit_to", "notes", true, true},
      {"updater install", "updater:install", "shop", true, true},
      {"process restart", "process:restart", "recap", true, true},
      {"close is refused", "window:close", "pet", true, false},
      {"minimize is refused", "window:minimize", "pet", true, false},
      {"maximize is refused", "window:maximize", "settings", true, false},
      {"always on top is refused", "window:set_always_on_top", "pet", true, false},
      {"title is refused", "window:set_title", "pet", true, false},
      {"web-view creation is refused", "webview:create_webview", "pet", true, false},
      {"application exit is refused", "app:exit", "pet", true, false},
      {"a label outside the 18", "window:show", "sticky-7", true, false},
      {"a label differing in case", "window:show", "Pet", true, false},
      {"a remote origin", "window:show", "pet", false, false},
      {"a remote origin listening", "event:listen", "pet", false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto refusal = check_shell_operation(page_permissions(), PermissionRequest{row.key, row.label, {}, row.local});
    EXPECT_EQ(!refusal.has_value(), row.allowed);
    if (refusal) {
      EXPECT_NE(refusal->find(row.key), std::string::npos) << "the refusal names the operation";
    }
  }
}

TEST(PagePermissions, SnowOverlayAndStickyThreeHoldThePetsRights) {
  for (std::string_view key : granted_operation_keys())
    for (const char* label : {"snow-overlay", "sticky-3"})
      EXPECT_EQ(check_shell_operation(page_permissions(), {key, label, {}, true}),
                check_shell_operation(page_permissions(), {key, "pet", {}, true}))
          << key << " " << label;
}

TEST(PagePermissions, OwnCommandsPassOnlyFromOwnPages) {
  EXPECT_EQ(check_own_command(page_permissions(), "load_user_settings", "pet", true), std::nullopt);
  EXPECT_EQ(check_own_command(page_permissions(), "load_user_settings", "no-such-window", true), std::nullopt);
  EXPECT_NE(check_own_command(page_permissions(), "load_user_settings", "pet", false), std::nullopt);
}

}  // namespace
}  // namespace pawvella
