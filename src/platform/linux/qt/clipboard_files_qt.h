// The system clipboard's file lists, read through QClipboard on the main thread.
#pragma once

#include <memory>

#include "platform/clipboard_files.h"

namespace pawvella {

std::shared_ptr<ClipboardFiles> make_qt_clipboard_files();

}  // namespace pawvella
