// Test support: an app handle with every shared state, probe bodies, and calls that wait for replies.
#pragma once

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "app/shared_states.h"
#include "commands/command_registry.h"
#include "commands/dispatcher.h"
#include "manifest/context.h"
#include "shell/app_handle.h"

namespace pawvella::testing_support {

// Stand-ins for the states whose owners register them at setup.
namespace probe {
struct AccountManager {};
struct DeviceIdentity {};
struct CustomSkinStore {};
struct CustomKeyboardStore {};
}  // namespace probe

struct Reply {
  bool ok = false;
  std::string payload;  // the answer's JSON text or the error text
  std::thread::id thread;
};

inline AppHandle make_app(bool with_states) {
  auto built = build_manifest_context(app_identity().version);
  AppHandle app = AppHandle::create(std::get<ManifestContext>(built), Environment::from_process());
  if (with_states) {
    SharedStates states = build_shared_states();
    states.tray_menu = std::make_shared<TrayMenuState>();
    register_shared_states(app, states);
    app.manage(std::make_shared<probe::AccountManager>());
    app.manage(std::make_shared<probe::DeviceIdentity>());
    app.manage(std::make_shared<probe::CustomSkinStore>());
    app.manage(std::make_shared<probe::CustomKeyboardStore>());
  }
  return app;
}

// The slot of a state the table names, looked up by its type.
inline StateSlot slot_for(std::string_view name) {
  if (name == "WindowCtlState") return state_slot<WindowCtlState>();
  if (name == "InputHookState") return state_slot<InputHookState>();
  if (name == "GamepadHookState") return state_slot<GamepadHookState>();
  if (name == "MusicRhythmState") return state_slot<MusicRhythmState>();
  if (name == "SnowOverlayState") return state_slot<SnowOverlayState>();
  if (name == "CursorSkinState") return state_slot<CursorSkinState>();
  if (name == "UpdaterState") return state_slot<UpdaterState>();
  if (name == "WeatherState") return state_slot<WeatherState>();
  if (name == "TrayMenuState") return state_slot<TrayMenuState>();
  if (name == "AccountManager") return state_slot<probe::AccountManager>();
  if (name == "DeviceIdentity") return state_slot<probe::DeviceIdentity>();
  if (name == "CustomSkinStore") return state_slot<probe::CustomSkinStore>();
  if (name == "CustomKeyboardStore") return state_slot<probe::CustomKeyboardStore>();
  return {std::string(name), nullptr};
}

inline std::vector<StateSlot> slots_for(const CommandSpec& spec) {
  std::vector<StateSlot> slots;
  for (std::string_view name : spec.states) slots.push_back(slot_for(name));
  return slots;
}

// Hands one call to the handler. `handled` tells whether the name was taken.
struct Sent {
  bool handled = false;
  bool settled_on_return = false;
  std::future<Reply> reply;
};

inline Sent send(const InvokeHandler& handler, std::string command, std::string args_json = "{}",
                 bool bytes_payload = false, std::string window_label = "pet") {
  auto promise = std::make_shared<std::promise<Reply>>();
  Sent sent;
  sent.reply = promise->get_future();
  Invocation call{std::move(command), std::move(args_json), bytes_payload, std::move(window_label),
                  InvokeReply([promise](bool ok, std::string payload) {
                    promise->set_value(Reply{ok, std::move(payload), std::this_thread::get_id()});
                  })};
  sent.handled = handler(call);
  sent.settled_on_return = call.reply.settled();
  return sent;
}

inline Reply wait_reply(Sent& sent) {
  if (sent.reply.wait_for(std::chrono::seconds(10)) != std::future_status::ready) return Reply{false, "no reply", {}};
  return sent.reply.get();
}

inline Reply call(const InvokeHandler& handler, std::string command, std::string args_json = "{}",
                  bool bytes_payload = false) {
  Sent sent = send(handler, std::move(command), std::move(args_json), bytes_payload);
  return wait_reply(sent);
}

}  // namespace pawvella::testing_support
