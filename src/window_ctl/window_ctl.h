// The pair every pet-window operation works on: the host around it and the shared state.
#pragma once

#include <memory>

#include "window_ctl/host.h"
#include "window_ctl/window_ctl_state.h"

namespace pawvella {

struct WindowCtl {
  std::shared_ptr<WindowCtlHost> host;
  std::shared_ptr<WindowCtlState> state;
};

}  // namespace pawvella
