// Starts the thread "win-uia-password-watcher".
#pragma once

#include <functional>
#include <memory>

#include "secure_input/password_watcher.h"

namespace pawvella {

struct PasswordWatcherParts {
  std::function<std::unique_ptr<PasswordFocusProbe>()> make_probe;  // called on the thread
  std::function<NativeWindow()> foreground;                          // called on the thread
};

// A thread that cannot start, or a probe that cannot connect, leaves the shield down for good.
void spawn_password_watcher(PetWindowLink& pet, InputHookState& input, EventPublisher& publisher,
                            PasswordWatcherParts parts);

}  // namespace pawvella
