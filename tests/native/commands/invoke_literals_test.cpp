// The static check of command calls in the page scripts, and the check itself on small fixtures.
#include "invoke_literals.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace pawvella {
namespace {

using namespace testing_support;

TEST(InvokeLiterals, FindsNamesAndTopLevelKeys) {
  const std::string source = R"JS(
import { invoke, shell } from "./ui/shellBridge.js?v=16";
await invoke("set_pet_scale", { scale: next, ignored: { nested: 1 } });
shell.invoke('toggle_edge_dock', {"edge": side, ...extra, [computed]: 1});
invoke(`begin_pet_drag`, {
  grabNx, grabNy: f(a, {b: 2}), sessionId: `s${id}`,
});
invoke(name, { notLiteral: 1 });
invoke(`dyn_${x}`, {});
reinvoke("not_a_call", {});
// invoke("commented_out", {});
/* invoke("also_commented", {}); */
const text = "invoke('inside_a_string')";
invoke("quick_menu_ready");
)JS";
  const auto found = find_invoke_literals(source);
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found[0].name, "set_pet_scale");
  EXPECT_EQ(found[0].keys, (std::vector<std::string>{"scale", "ignored"}));
  EXPECT_EQ(found[0].line, 3);
  EXPECT_EQ(found[1].name, "toggle_edge_dock");
  EXPECT_EQ(found[1].keys, (std::vector<std::string>{"edge"}));
  EXPECT_EQ(found[2].name, "begin_pet_drag");
  EXPECT_EQ(found[2].keys, (std::vector<std::string>{"grabNx", "grabNy", "sessionId"}));
  EXPECT_EQ(found[3].name, "quick_menu_ready");
  EXPECT_TRUE(found[3].keys.empty());
}

TEST(InvokeLiterals, ReportsUnknownNamesAndKeys) {
  const std::string source =
      "invoke(\"set_pet_scale\", { scale: 1, anchorTopLeft: true });\n"
      "invoke(\"set_pet_scales\", {});\n"
      "invoke(\"plugin:window|start_dragging\", { label });\n"
      "invoke(\"set_restaurant_scale\", { scale: 1, anchorTopLeft: true });\n";
  EXPECT_EQ(check_invoke_literals(source, "src/a.js"),
            (std::vector<std::string>{"src/a.js:1: command set_pet_scale declares no argument anchorTopLeft",
                                      "src/a.js:2: unknown command set_pet_scales"}));
}

TEST(InvokeLiterals, PageScriptsUseOnlyDeclaredNamesAndKeys) {
  const char* source_dir = std::getenv("PAWVELLA_SOURCE_DIR");
  ASSERT_NE(source_dir, nullptr);
  const std::filesystem::path root = std::filesystem::path(source_dir) / "frontend-dist" / "src";
  std::vector<std::string> problems;
  size_t calls = 0;
  for (const auto& file : page_scripts(root)) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    calls += find_invoke_literals(text.str()).size();
    for (std::string& problem : check_invoke_literals(text.str(), file.lexically_relative(source_dir).string()))
      problems.push_back(std::move(problem));
  }
  for (const std::string& problem : problems) ADD_FAILURE() << problem;
  RecordProperty("invoke_calls", static_cast<int>(calls));
}

}  // namespace
}  // namespace pawvella
