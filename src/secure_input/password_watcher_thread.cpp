#include "secure_input/password_watcher_thread.h"

#include <system_error>

#include "util/log.h"
#include "util/thread.h"

namespace pawvella {

void spawn_password_watcher(PetWindowLink& pet, InputHookState& input, EventPublisher& publisher,
                            PasswordWatcherParts parts) {
  try {
    spawn_named("win-uia-password-watcher", [&pet, &input, &publisher, parts = std::move(parts)] {
      std::unique_ptr<PasswordFocusProbe> probe = parts.make_probe ? parts.make_probe() : nullptr;
      if (!probe || !probe->start()) {
        log_line("no accessibility bus: password fields in other programs are not noticed");
        return;
      }
      PasswordWatcher watcher(*probe, pet, input, parts.foreground, publisher, SystemClock::instance());
      for (;;) watcher.run_pass();
    }).detach();
  } catch (const std::system_error&) {
  }
}

}  // namespace pawvella
