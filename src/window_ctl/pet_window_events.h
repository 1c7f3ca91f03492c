// The pet window's event handler: what a move, resize, scale change, focus change or destruction of the
// pet window does to the recorded rectangle, the page's viewport insets and the surface recovery.
#pragma once

#include "window_ctl/window_ctl.h"

namespace pawvella {

// `was_minimised` is the handler's own flag: the window's minimised state at the event before.
void on_pet_window_event(const WindowCtl& ctl, const WindowCtlHost::PetWindowEvent& event, bool& was_minimised);

}  // namespace pawvella
