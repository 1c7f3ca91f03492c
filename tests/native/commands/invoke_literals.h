// Finds the command calls with literal names, invoke("name", {key: …}), in page scripts and checks
// their names and argument keys against the command table.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pawvella::testing_support {

struct InvokeLiteral {
  std::string name;
  std::vector<std::string> keys;  // literal keys of the arguments object; spreads and computed keys are skipped
  int line = 0;
};

std::vector<InvokeLiteral> find_invoke_literals(std::string_view source);

// One text per problem: "{file}:{line}: unknown command {name}" or
// "{file}:{line}: command {name} declares no argument {key}".
std::vector<std::string> check_invoke_literals(std::string_view source, std::string_view file);

// Every .js and .mjs file under the folder (none when it does not exist).
std::vector<std::filesystem::path> page_scripts(const std::filesystem::path& root);

}  // namespace pawvella::testing_support
