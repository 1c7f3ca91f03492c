// The file-open dialog: a non-modal QFileDialog on the main thread whose signals settle the call.
#pragma once

#include <memory>

#include "platform/file_picker.h"

namespace pawvella {

std::shared_ptr<FilePicker> make_qt_file_picker();

}  // namespace pawvella
