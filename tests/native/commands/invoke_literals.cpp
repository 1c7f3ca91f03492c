#include "invoke_literals.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include "commands/command_table.h"

namespace pawvella::testing_support {
namespace {

bool is_ident(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

struct Code {
  std::string text;             // comments blanked, line breaks kept, so offsets and lines stay the same
  std::vector<bool> in_string;  // per byte: inside a string literal
};

Code without_comments(std::string_view source) {
  std::string out(source);
  std::vector<bool> in_string(out.size(), false);
  size_t i = 0;
  while (i < out.size()) {
    const char c = out[i];
    if (c == '"' || c == '\'' || c == '`') {
      const size_t start = i;
      for (++i; i < out.size() && out[i] != c; ++i) {
        if (out[i] == '\\') ++i;
      }
      ++i;
      std::fill(in_string.begin() + static_cast<long>(start),
                in_string.begin() + static_cast<long>(std::min(i, out.size())), true);
    } else if (c == '/' && i + 1 < out.size() && out[i + 1] == '/') {
      while (i < out.size() && out[i] != '\n') out[i++] = ' ';
    } else if (c == '/' && i + 1 < out.size() && out[i + 1] == '*') {
      const size_t end = out.find("*/", i + 2);
      const size_t stop = end == std::string::npos ? out.size() : end + 2;
      for (; i < stop; ++i) {
        if (out[i] != '\n') out[i] = ' ';
      }
    } else {
      ++i;
    }
  }
  return {std::move(out), std::move(in_string)};
}

size_t skip_space(std::string_view text, size_t i) {
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  return i;
}

// Reads a string literal at `i`; false when there is none or it is a template with substitutions.
bool read_string(std::string_view text, size_t& i, std::string& value) {
  if (i >= text.size()) return false;
  const char quote = text[i];
  if (quote != '"' && quote != '\'' && quote != '`') return false;
  value.clear();
  for (++i; i < text.size() && text[i] != quote; ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      value += text[++i];
      continue;
    }
    if (quote == '`' && text[i] == '$' && i + 1 < text.size() && text[i + 1] == '{') return false;
    value += text[i];
  }
  ++i;
  return true;
}

// The key of one top-level entry of an object literal, or empty for spreads and computed keys.
std::string entry_key(std::string_view entry) {
  size_t i = skip_space(entry, 0);
  if (i >= entry.size() || entry.substr(i, 3) == "...") return {};
  std::string key;
  if (read_string(entry, i, key)) return key;
  while (i < entry.size() && is_ident(entry[i])) key += entry[i++];
  return key;
}

// The literal keys of the object opening at `open` ('{').
std::vector<std::string> object_keys(std::string_view text, size_t open) {
  std::vector<std::string> keys;
  int depth = 0;
  size_t entry_start = open + 1;
  for (size_t i = open; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"' || c == '\'' || c == '`') {
      std::string ignored;
      size_t at = i;
      if (!read_string(text, at, ignored)) {
        // A template with substitutions: skip to its closing backquote.
        at = text.find('`', i + 1);
        if (at == std::string_view::npos) return keys;
        ++at;
      }
      i = at - 1;
      continue;
    }
    if (c == '{' || c == '[' || c == '(') ++depth;
    if (c == '}' || c == ']' || c == ')') --depth;
    const bool end_of_entry = (depth == 1 && c == ',') || depth == 0;
    if (end_of_entry && i > open) {
      // Only the part before a top-level ':' names the key.
      std::string key = entry_key(text.substr(entry_start, i - entry_start));
      if (!key.empty()) keys.push_back(std::move(key));
      entry_start = i + 1;
    }
    if (depth == 0) break;
  }
  return keys;
}

}  // namespace

std::vector<InvokeLiteral> find_invoke_literals(std::string_view source) {
  const Code code = without_comments(source);
  const std::string& text = code.text;
  std::vector<InvokeLiteral> found;
  constexpr std::string_view kWord = "invoke";
  for (size_t at = text.find(kWord); at != std::string::npos; at = text.find(kWord, at + 1)) {
    if (code.in_string[at] || (at > 0 && is_ident(text[at - 1]))) continue;
    size_t i = skip_space(text, at + kWord.size());
    if (i >= text.size() || text[i] != '(') continue;
    i = skip_space(text, i + 1);
    InvokeLiteral literal;
    if (!read_string(text, i, literal.name)) continue;
    literal.line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
    i = skip_space(text, i);
    if (i < text.size() && text[i] == ',') {
      i = skip_space(text, i + 1);
      if (i < text.size() && text[i] == '{') literal.keys = object_keys(text, i);
    }
    found.push_back(std::move(literal));
  }
  return found;
}

std::vector<std::string> check_invoke_literals(std::string_view source, std::string_view file) {
  std::vector<std::string> problems;
  for (const InvokeLiteral& literal : find_invoke_literals(source)) {
    if (literal.name.rfind("plugin:", 0) == 0) continue;  // the shell's own operations
    const std::string where = std::string(file) + ":" + std::to_string(literal.line) + ": ";
    const CommandSpec* spec = find_command(literal.name);
    if (!spec) {
      problems.push_back(where + "unknown command " + literal.name);
      continue;
    }
    for (const std::string& key : literal.keys) {
      const bool declared =
          std::any_of(spec->args.begin(), spec->args.end(), [&](const ArgSpec& arg) { return arg.key == key; });
      if (!declared) problems.push_back(where + "command " + literal.name + " declares no argument " + key);
    }
  }
  return problems;
}

std::vector<std::filesystem::path> page_scripts(const std::filesystem::path& root) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  if (!std::filesystem::is_directory(root, error)) return files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root, error)) {
    const auto extension = entry.path().extension();
    if (entry.is_regular_file() && (extension == ".js" || extension == ".mjs")) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace pawvella::testing_support
