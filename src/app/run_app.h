// The process main: single instance, shared states, the window shell and its run loop.
#pragma once

namespace pawvella {

// Returns the process exit code: 0 at once for a second instance.
int run_app(int argc, char** argv);

}  // namespace pawvella
