// SIGTERM, SIGINT and SIGHUP quit the app the way the menu's quit does. Their handler only writes the
// signal's number to a self-pipe, which the main thread watches; a second signal ends the process at once.
#pragma once

#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pawvella {

inline constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Makes the pipe and installs the handlers; an error text when either failed (the signals then keep
// their default action).
std::optional<std::string> install_quit_signal_pipe();

// The signals waiting in the pipe, oldest first (never blocks; none before the install).
std::vector<int> take_quit_signals();

// "SIGTERM", "SIGINT", "SIGHUP"; "signal" for any other.
const char* quit_signal_name(int signal_number) noexcept;

// Main thread, once the event loop's application exists: the signal in the pipe, even one that came
// before the loop ran, is logged and runs `quit`.
void watch_quit_signals(std::function<void()> quit);

}  // namespace pawvella
