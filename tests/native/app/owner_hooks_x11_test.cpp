// Owner hooks for real: a registered hook runs on a second launch and at exit; a missing one is reported.
#include <QApplication>
#include <gtest/gtest.h>

#include <algorithm>

#include "app/bring_forward.h"
#include "app/exit_rule.h"
#include "app/owner_hooks.h"
#include "manifest/window_definitions.h"
#include "shell/app_handle.h"
#include "../shell/test_app.h"

namespace pawvella {
namespace {

using testing_support::pump_until;

bool mentions(const std::vector<std::string>& lines, const std::string& hook) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.rfind(hook, 0) == 0; });
}

TEST(OwnerHooks, RegisteredHooksRunOnASecondLaunchAndAtExitAndMissingOnesAreNamed) {
  AppHandle* started = testing_support::start_test_app("pawvella-owner-hooks");
  AppHandle& app = *started;
  ASSERT_FALSE(std::holds_alternative<std::string>(app.build_window(*find_window_definition("pet"), {})));

  forward_action_hooks() = {};
  exit_flush_hooks() = {};
  const auto all_missing = missing_owner_hooks();
  for (const char* hook : {"forward_action_hooks.rescue_pet_window", "forward_action_hooks.schedule_surface_recovery",
                           "forward_action_hooks.show_settings_window", "exit_flush_hooks.persist_pet_position",
                           "exit_flush_hooks.persist_notes_position"})
    EXPECT_TRUE(mentions(all_missing, hook)) << hook;

  std::vector<std::string> ran;
  forward_action_hooks().rescue_pet_window = [&](const AppHandle&, const std::string& reason) {
    ran.push_back("rescue " + reason);
  };
  exit_flush_hooks().persist_pet_position = [&](const AppHandle&) { ran.push_back("persist pet"); };
  exit_flush_hooks().persist_notes_position = [&](const AppHandle&) { ran.push_back("persist notes"); };
  const auto still_missing = missing_owner_hooks();
  EXPECT_FALSE(mentions(still_missing, "forward_action_hooks.rescue_pet_window"));
  EXPECT_FALSE(mentions(still_missing, "exit_flush_hooks.persist_pet_position"));
  EXPECT_TRUE(mentions(still_missing, "forward_action_hooks.show_settings_window"));

  // What the single-instance signal runs when a second copy starts, with no minigame open.
  bring_app_forward(app_forward_actions(app), false, false, false);
  // The exit event of the run loop: the pet window exists, the notes window does not.
  on_run_event(app, RunEvent{RunEventKind::kExit, 0});
  EXPECT_EQ(ran, (std::vector<std::string>{"rescue activate_pet_window", "persist pet"}));
  forward_action_hooks() = {};
  exit_flush_hooks() = {};
  testing_support::end_test_app(started);
}

}  // namespace
}  // namespace pawvella
