/*
 * Checks which steps bring_app_forward takes, and in what order, by handing it callbacks that
 * write down their calls. Recorder also scripts the two answers that steer the flow: whether a
 * game window exists and whether the blocking task runs. Both tests compare the whole list, so an
 * extra, missing or misplaced step fails them.
 */
#include "app/bring_forward.h"

#include <gtest/gtest.h>
#include <set>

namespace pawvella {
namespace {

struct Recorder {
  std::vector<std::string> calls;
  std::set<std::string> existing;
  bool blocking_ok = true;

  // The callbacks capture this, so the Recorder must outlive them and stay where it is.
  ForwardActions actions() {
    ForwardActions a;
    a.show_minigame = [this](const std::string& label) {
      calls.push_back("show " + label);
      return existing.contains(label);
    };
    a.rescue_pet_window = [this](const std::string& reason) { calls.push_back("rescue " + reason); };
    a.schedule_surface_recovery = [this](const std::string& reason) { calls.push_back("recover " + reason); };
    a.show_settings_window = [this] { calls.push_back("settings"); };
    a.spawn_blocking = [this](std::function<void()> task) {
      calls.push_back("blocking");
      // The task runs inline, which puts settings right after blocking in the list.
      if (blocking_ok) task();
      return blocking_ok;
    };
    return a;
  }
};

TEST(BringForward, ChoosesTheGameOrRescuesThePet) {
  struct Row {
    const char* name;
    bool fishing, restaurant, rhythm;
    std::set<std::string> existing;
    std::vector<std::string> expected;
  };
  // Fishing and restaurant each go before rhythm. An open flag alone is not enough: in the last
  // row show rhythm answers false, so the pet is rescued as well.
  const Row rows[] = {
      {"nothing open", false, false, false, {},
       {"rescue activate_pet_window", "recover tray_activate", "blocking", "settings"}},
      {"fishing and rhythm open: fishing wins", true, false, true, {"fishing", "rhythm"},
       {"show fishing", "recover tray_activate", "blocking", "settings"}},
      {"restaurant open", false, true, true, {"restaurant"}, {"show restaurant", "recover tray_activate", "blocking", "settings"}},
      {"flag set but window gone", false, false, true, {},
       {"show rhythm", "rescue activate_pet_window", "recover tray_activate", "blocking", "settings"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Recorder recorder;
    recorder.existing = row.existing;
    bring_app_forward(recorder.actions(), row.fishing, row.restaurant, row.rhythm);
    EXPECT_EQ(recorder.calls, row.expected);
  }
}

TEST(BringForward, OpensSettingsOnlyThroughABlockingTask) {
  Recorder recorder;
  recorder.blocking_ok = false;
  bring_app_forward(recorder.actions(), false, false, false);
  EXPECT_EQ(recorder.calls,
            (std::vector<std::string>{"rescue activate_pet_window", "recover tray_activate", "blocking"}));
}

}  // namespace
}  // namespace pawvella
