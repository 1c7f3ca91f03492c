// Global input on X11: XInput 2 raw events on the root window and the pointer, key, monitor and
// front-window queries, each on a connection of its own.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/global_input.h"

namespace pawvella {

struct X11Input {
  std::unique_ptr<InputQueries> queries;
  std::unique_ptr<RawInputSource> source;  // only when asked for; shares the queries' connection
};

// Opens `display_name` ("" for $DISPLAY). None when it cannot be opened, or when raw events are
// asked for and the server lacks XInput 2.
std::optional<X11Input> open_x11_input(const std::string& display_name, bool with_raw_source);

}  // namespace pawvella
