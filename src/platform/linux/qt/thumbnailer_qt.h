// Pictures of files on this system: the freedesktop thumbnail cache (checked against the file's
// time), else the decoded image at its scaled size, else the file type's icon from the icon theme.
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "platform/thumbnailer.h"

namespace pawvella {

struct ThumbnailFolders {
  std::filesystem::path cache;                     // ~/.cache/thumbnails
  std::vector<std::filesystem::path> icon_themes;  // e.g. /usr/share/icons/Adwaita, then hicolor
};

std::shared_ptr<Thumbnailer> make_qt_thumbnailer(ThumbnailFolders folders);

}  // namespace pawvella
