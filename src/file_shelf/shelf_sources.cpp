/*
 * Collects file paths from the clipboard and the file picker and keeps those that exist. Clipboard
 * text is split into lines, each local file URL is decoded to a path, and existing_paths then
 * checks the result against the disk. Picked files go straight to that last step.
 */
#include "file_shelf/shelf_sources.h"

#include <sys/stat.h>

#include <optional>

#include "util/utf8_text.h"

namespace pawvella {
namespace {

// -1 marks a character that is no hex digit, so the decoder must test both digits before combining
// them.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decoded(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // An escape needs two hex digits after the "%"; otherwise the sign is kept, as in "100%".
    // Decoding is a single pass: "%20" becomes a space, "%2520" becomes "%20".
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The path of a local file URL ("file:///p" or "file://localhost/p"); none for other URLs.
std::optional<std::string> local_path_of(std::string_view uri) {
  constexpr std::string_view kScheme = "file://";
  if (uri.substr(0, kScheme.size()) != kScheme) return std::nullopt;
  uri.remove_prefix(kScheme.size());
  if (uri.substr(0, 9) == "localhost") uri.remove_prefix(9);
  if (uri.empty() || uri.front() != '/') return std::nullopt;
  return percent_decoded(uri);
}

}  // namespace

std::vector<std::string> file_paths_of_uri_list(std::string_view list, bool skip_action_line) {
  std::vector<std::string> paths;
  bool first = true;
  while (!list.empty()) {
    const size_t end = list.find('\n');
    std::string_view line = list.substr(0, end);
    list = end == std::string_view::npos ? std::string_view{} : list.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The action is the first line of the input, even when it is blank.
    const bool action = first && skip_action_line;
    first = false;
    line = trim_unicode(line);
    if (action || line.empty() || line.front() == '#') continue;
    if (auto path = local_path_of(line)) paths.push_back(std::move(*path));
  }
  return paths;
}

std::vector<std::string> existing_paths(const std::vector<std::string>& paths, size_t limit) {
  std::vector<std::string> out;
  for (size_t i = 0; i < paths.size() && i < limit; ++i) {
    struct stat own {};
    // lstat accepts a dangling link as an existing item.
    if (!trim_unicode(paths[i]).empty() && ::lstat(paths[i].c_str(), &own) == 0) out.push_back(paths[i]);
  }
  return out;
}

std::vector<std::string> read_clipboard_file_paths(ClipboardFiles& clipboard) {
  const std::optional<ClipboardFileLists> lists = clipboard.read();
  if (!lists) return {};
  std::vector<std::string> paths;
  if (lists->uri_list) paths = file_paths_of_uri_list(*lists->uri_list, false);
  // Tried only when the URI list yields no local path. Existence is checked afterwards, so a list
  // whose files are all gone does not lead here.
  if (paths.empty() && lists->gnome_copied) paths = file_paths_of_uri_list(*lists->gnome_copied, true);
  return existing_paths(paths, kClipboardPathLimit);
}

FilePickOutcome pick_shelf_files(FilePicker& picker) {
  FilePickOutcome outcome = picker.pick_files(kPickerTitle);
  // Only a path list is filtered; any other outcome is passed on unchanged.
  if (auto* paths = std::get_if<std::vector<std::string>>(&outcome)) return existing_paths(*paths, kPickerPathLimit);
  return outcome;
}

}  // namespace pawvella
