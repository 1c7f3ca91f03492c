// Named worker threads and the catch-all that keeps an exception from ending the process.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <thread>

namespace pawvella {

inline constexpr size_t kMaxOsThreadNameBytes = 15;

// Runs body, catching anything it throws; the failure is logged with `what`, the failure hook runs, and
// the exception is swallowed. Returns false when body threw.
bool run_guarded(std::string_view what, const std::function<void()>& body) noexcept;

// Runs on the failing thread after a guarded body (a named thread or a pool task) threw, as a panic hook
// would; the app installs the one that gives the user's cursors back. Must not throw or wait.
using GuardedFailureHook = void (*)() noexcept;
void set_guarded_failure_hook(GuardedFailureHook hook) noexcept;

// Starts a thread that keeps `full_name` for logs and carries an OS name of at most 15 bytes
// that no other live thread of this process has. The body runs inside run_guarded.
// Throws std::system_error when the thread cannot be created.
std::thread spawn_named(std::string full_name, std::function<void()> body);

// The full name of the calling thread ("" for threads started elsewhere).
const std::string& current_thread_name();
// Names a thread that was not started by spawn_named (the main thread) for logs.
void name_current_thread(std::string full_name);

// Picks the OS name for a new thread; exposed for tests. Names are held until release.
std::string claim_os_thread_name(std::string_view full_name);
void release_os_thread_name(const std::string& os_name);

}  // namespace pawvella
