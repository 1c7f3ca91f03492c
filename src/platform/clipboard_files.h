// The file lists and text that copied files leave on the system clipboard.
#pragma once

#include <optional>
#include <string>

namespace pawvella {

struct ClipboardFileLists {
  std::optional<std::string> uri_list;      // "text/uri-list"
  std::optional<std::string> gnome_copied;  // "x-special/gnome-copied-files"
};

class ClipboardFiles {
 public:
  virtual ~ClipboardFiles() = default;
  // What the clipboard holds now; none when it could not be read in time.
  virtual std::optional<ClipboardFileLists> read() = 0;
};

}  // namespace pawvella
