// Files that come to the shelf from the clipboard's file lists and from the file picker.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/clipboard_files.h"
#include "platform/file_picker.h"

namespace pawvella {

inline constexpr size_t kClipboardPathLimit = 64;
inline constexpr size_t kPickerPathLimit = 80;
inline constexpr const char* kPickerTitle = "选择要暂存的文件";

// The local paths of a text/uri-list (comment lines skipped) or of "x-special/gnome-copied-files"
// (its first line is the action), percent-decoded, in order.
std::vector<std::string> file_paths_of_uri_list(std::string_view list, bool skip_action_line);
// The first `limit` entries, exactly as given (never trimmed), that are not blank and whose own metadata can
// be read.
std::vector<std::string> existing_paths(const std::vector<std::string>& paths, size_t limit);

// The clipboard's copied files: the URI list, else the copied-files list; at most 64 existing paths.
std::vector<std::string> read_clipboard_file_paths(ClipboardFiles& clipboard);
// The chosen files, at most 80 existing ones; empty when cancelled; the failure text otherwise.
FilePickOutcome pick_shelf_files(FilePicker& picker);

}  // namespace pawvella
