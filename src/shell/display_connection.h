// Qt's end for a broken display connection, handed to the app.
#pragma once

namespace pawvella {

// Called on the thread that saw Qt's connection broken; it must not return.
using DisplayConnectionLost = void (*)() noexcept;

// Qt's xcb plugin checks its connection each time it reads events, and when the server is gone it logs a
// warning and calls exit(1) on the main thread, under the threads still running. This puts a message
// handler before the one installed (which still gets every message): a warning or worse that arrives
// while Qt's connection has an error runs `on_lost` first. After the application exists; false without
// an xcb connection (nothing is installed then).
bool watch_qt_display_connection(DisplayConnectionLost on_lost);

}  // namespace pawvella
