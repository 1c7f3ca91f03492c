// Xlib's end for a broken connection, taken over for every Xlib connection of the process.
#pragma once

namespace pawvella {

// Called on the thread whose connection broke; it must not return (it ends the process or waits for the
// thread that does).
using X11ConnectionLost = void (*)() noexcept;

// Xlib's I/O error handler is one per process: it runs for whichever Display* finds its server gone, and
// by default exit()s there, which runs the exit handlers under the threads still running. This sets
// `on_lost` in its place. Qt's platform plugin sets its own when the application is created, so this
// goes after that.
void take_over_x11_io_errors(X11ConnectionLost on_lost) noexcept;

// Sets the handler again; false when something had replaced it since the last call.
bool retake_x11_io_errors() noexcept;

}  // namespace pawvella
