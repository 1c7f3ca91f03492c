// The file manager's ShowItems call on the session bus.
#pragma once

#include <memory>

#include "platform/file_manager_reveal.h"

namespace pawvella {

std::shared_ptr<FileManagerReveal> make_dbus_file_manager_reveal();

}  // namespace pawvella
