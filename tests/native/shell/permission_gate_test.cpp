// The gate in front of every page call: shell-operation names and the origin check.
#include "shell/permission_gate.h"

#include <gtest/gtest.h>

namespace pawvella {
namespace {

// A shell operation reads "plugin:window|start_dragging" and its key drops the prefix and joins
// the two parts with a colon, giving "window:start_dragging". The answer is nullopt when the
// prefix is missing or spelled in another case, when there is no bar, or when either side of the
// bar is empty.
TEST(PermissionGate, ReadsShellOperationNames) {
  struct Row {
    const char* command;
    std::optional<std::string> key;
  };
  const Row rows[] = {
      {"plugin:window|start_dragging", "window:start_dragging"},
      {"plugin:event|emit_to", "event:emit_to"},
      {"plugin:window", std::nullopt},
      {"plugin:|show", std::nullopt},
      {"plugin:window|", std::nullopt},
      {"load_user_settings", std::nullopt},
      {"Plugin:window|show", std::nullopt},
  };
  for (const Row& row : rows) EXPECT_EQ(shell_operation_key(row.command), row.key) << row.command;
}

// The rows vary the command, the window label and the page URL around calls that pass, so a
// refusal points at the part that changed. A well-formed operation from an own page is still not
// enough: "plugin:window|close" is refused for "pet" while "start_dragging" passes for "sticky-6".
TEST(PermissionGate, LetsOwnPagesThroughAndNothingElse) {
  struct Row {
    const char* name;
    const char* command;
    const char* label;
    const char* url;
    bool allowed;
  };
  const Row rows[] = {
      {"own command from our page", "load_user_settings", "pet", "pawvella://localhost/desktop.html", true},
      {"own command from a remote page", "load_user_settings", "pet", "https://pawvella.app/", false},
      {"own command from a loopback page", "load_user_settings", "pet", "http://pawvella.localhost/x", false},
      {"own command from a blank page", "load_user_settings", "pet", "about:blank", false},
      {"own command from another port", "load_user_settings", "pet", "pawvella://localhost:1/x", false},
      {"drag from our page", "plugin:window|start_dragging", "sticky-6", "pawvella://localhost/sticky-note.html", true},
      {"drag from a remote page", "plugin:window|start_dragging", "pet", "http://127.0.0.1/", false},
      {"drag from an unknown window", "plugin:window|start_dragging", "nobody", "pawvella://localhost/x", false},
      {"close from our page", "plugin:window|close", "pet", "pawvella://localhost/desktop.html", false},
      {"a module the shell lacks", "plugin:fs|read_file", "pet", "pawvella://localhost/desktop.html", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The gate answers with a value when it refuses and with an empty optional when the call may
    // go on, hence the negation.
    EXPECT_EQ(!gate_page_call(page_permissions(), row.command, row.label, QUrl(row.url)).has_value(), row.allowed);
  }
}

}  // namespace
}  // namespace pawvella
