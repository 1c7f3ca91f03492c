// What the shelf commands use of the system, chosen once at start (the real facilities in the app,
// fakes in tests), kept as a shared state with the process-wide item count.
#pragma once

#include <memory>

#include "file_shelf/shelf_preview.h"
#include "file_shelf/shelf_store.h"
#include "platform/clipboard_files.h"
#include "platform/file_manager_reveal.h"
#include "platform/file_picker.h"
#include "platform/thumbnailer.h"

namespace pawvella {

struct ShelfContext {
  std::shared_ptr<ClipboardFiles> clipboard;
  std::shared_ptr<FilePicker> picker;
  std::shared_ptr<FileManagerReveal> reveal;
  std::shared_ptr<ThumbnailRequests> thumbnails;
  ShelfItemCount count;
};

}  // namespace pawvella
