#include "tray/core/menu_actions.h"

#include <gtest/gtest.h>

#include <thread>

#include "tray/core/tray_menu_store.h"

namespace pawvella {
namespace {

// Records every effect as one text.
class RecordingActions final : public MenuActionHost {
 public:
  std::vector<std::string> effects;
  std::optional<bool> shelf = true;
  bool ctl = true;
  std::vector<std::string> listed = {"abc"};
  bool store = true;

  void emit(const std::string& event, nlohmann::ordered_json payload) override {
    effects.push_back(event + " " + payload.dump());
  }
  void show_settings(std::optional<std::string> sheet) override { effects.push_back("settings " + sheet.value_or("-")); }
  void show_shop() override { effects.push_back("shop"); }
  void show_recap() override { effects.push_back("recap"); }
  void toggle_recap() override { effects.push_back("toggle recap"); }
  void show_aquarium() override { effects.push_back("aquarium"); }
  void toggle_minigame(MinigameKind kind) override { effects.push_back("toggle " + std::string(minigame_label(kind))); }
  void toggle_notes() override { effects.push_back("notes"); }
  std::optional<bool> shelf_enabled() override { return shelf; }
  void open_shelf(bool toggle) override { effects.push_back(toggle ? "toggle shelf" : "open shelf"); }
  void open_trash() override { effects.push_back("trash"); }
  void open_link(const std::string& url) override { effects.push_back("link " + url); }
  bool find_pet() override {
    if (ctl) effects.push_back("find pet");
    return ctl;
  }
  bool reset_pet_position() override {
    if (ctl) effects.push_back("reset pet");
    return ctl;
  }
  std::optional<std::string> find_custom_skin(std::string_view rest) override {
    if (!store) return std::nullopt;
    std::string id(rest);
    if (id.rfind("custom:", 0) == 0) id = id.substr(7);
    for (const auto& l : listed)
      if (l == id) return "custom:" + id;
    return std::nullopt;
  }
  void toggle_autostart() override { effects.push_back("autostart"); }
  void relaunch_elevated() override { effects.push_back("relaunch"); }
  void quit() override { effects.push_back("quit"); }
};

std::vector<std::string> run(const std::string& id, RecordingActions host = {}) {
  handle_menu_action(host, id, "https://site.example");
  return host.effects;
}

TEST(MenuActions, IdsMapToTheirEffects) {
  struct Row {
    const char* id;
    std::vector<std::string> effects;
  };
  const Row table[] = {
      {"open_settings", {"settings -"}},
      {"open_update", {"settings update"}},
      {"open_community_group", {"settings community"}},
      {"open_custom_skins", {"settings skins"}},
      {"open_shop", {"shop"}},
      {"toggle_recap", {"toggle recap"}},
      {"open_aquarium", {"aquarium"}},
      {"toggle_rhythm", {"toggle rhythm"}},
      {"toggle_notes", {"notes"}},
      {"open_file_shelf", {"open shelf"}},
      {"toggle_file_shelf", {"toggle shelf"}},
      {"open_guide", {"link https://site.example/guide.html"}},
      {"open_website", {"link https://site.example"}},
      {"find_pet", {"find pet"}},
      {"scale_075", {"apply-config {\"petScale\":0.75}"}},
      {"skin_latte_chinchilla", {"apply-config {\"skin\":\"latte_chinchilla\"}"}},
      {"peripheral_tablet",
       {"apply-config {\"tabletMode\":\"force\",\"gamepadMode\":\"auto\",\"_deactivatePeripherals\":true}"}},
      {"toggle_sound_all", {"pet-action {\"action\":\"toggle_sound\"}"}},
      {"pomo_skip", {"pet-action {\"action\":\"pomo_skip\"}"}},
      {"toggle_stream_capture", {"pet-action {\"action\":\"toggle_stream_capture\"}"}},
      {"toggle_autostart", {"autostart"}},
      {"relaunch_admin_banner", {"relaunch"}},
      {"quit", {"quit"}},
      {"admin_status_info", {}},
      {"Open_Settings", {}},
      {"open_settings ", {}},
  };
  for (const Row& row : table) EXPECT_EQ(run(row.id), row.effects) << row.id;
}

TEST(MenuActions, ScalePercentPrefix) {
  struct Row {
    const char* id;
    std::vector<std::string> effects;
  };
  const Row table[] = {
      {"scale_pct:75", {"apply-config {\"petScale\":0.75}"}},
      {"scale_pct:5", {"apply-config {\"petScale\":0.3}"}},
      {"scale_pct:+250", {"apply-config {\"petScale\":2.0}"}},
      {"scale_pct:0100", {"apply-config {\"petScale\":1.0}"}},
      {"scale_pct:4294967295", {"apply-config {\"petScale\":2.0}"}},
      {"scale_pct:", {}},
      {"scale_pct:-5", {}},
      {"scale_pct:7a", {}},
      {"scale_pct: 75", {}},
      {"scale_pct:4294967296", {}},
  };
  for (const Row& row : table) EXPECT_EQ(run(row.id), row.effects) << row.id;
}

TEST(MenuActions, CustomSkinsAreSentInTheirPageForm) {
  EXPECT_EQ(run("custom_skin:custom:abc"), std::vector<std::string>{"apply-config {\"skin\":\"custom:abc\"}"});
  // A listed bare id is sent as the "custom:" form pages resolve.
  EXPECT_EQ(run("custom_skin:abc"), std::vector<std::string>{"apply-config {\"skin\":\"custom:abc\"}"});
  EXPECT_TRUE(run("custom_skin:custom:zzz").empty());
  RecordingActions no_store;
  no_store.store = false;
  EXPECT_TRUE(run("custom_skin:custom:abc", no_store).empty());
}

TEST(MenuActions, ShelfRowsOpenTheFileDropSheetWhenTheShelfIsOff) {
  RecordingActions off;
  off.shelf = false;
  EXPECT_EQ(run("open_file_shelf", off), std::vector<std::string>{"settings file_drop"});
  EXPECT_EQ(run("toggle_file_shelf", off), std::vector<std::string>{"settings file_drop"});
  RecordingActions unregistered;
  unregistered.shelf = std::nullopt;
  EXPECT_EQ(run("open_file_shelf", unregistered), std::vector<std::string>{"open shelf"});
}

TEST(QuitFromMenu, TwoRacingQuitsRunTheSequenceOnce) {
  std::atomic<bool> flag{false};
  std::atomic<int> will_quit{0}, workers{0}, closes{0};
  QuitSteps steps;
  steps.emit_will_quit = [&] { ++will_quit; };
  steps.close_window = [&](const std::string&) { ++closes; };
  steps.start_worker = [&](std::function<void()>) {
    ++workers;
    return true;
  };
  std::thread a([&] { quit_from_menu(flag, steps, [](bool) {}); });
  std::thread b([&] { quit_from_menu(flag, steps, [](bool) {}); });
  a.join();
  b.join();
  EXPECT_EQ(will_quit.load(), 1);
  EXPECT_EQ(workers.load(), 1);
  EXPECT_EQ(closes.load(), 7) << "the snow overlay and six sticky slots";
}

TEST(QuitFromMenu, StepsRunInOrderAndTheWorkerGetsTheSignInState) {
  std::atomic<bool> flag{false};
  std::vector<std::string> order;
  QuitSteps steps;
  steps.mark_app_quitting = [&] { order.push_back("quitting"); };
  steps.stop_snow_collector = [&] { order.push_back("snow"); };
  steps.close_window = [&](const std::string& label) { order.push_back("close " + label); };
  steps.mark_sticky_closing = [&](int slot) { order.push_back("closing " + std::to_string(slot)); };
  steps.emit_will_quit = [&] { order.push_back("will-quit"); };
  steps.signed_in = [] { return true; };
  std::optional<bool> worker_signed_in;
  // Without a worker thread the worker still runs.
  quit_from_menu(flag, steps, [&](bool signed_in) { worker_signed_in = signed_in; });
  ASSERT_EQ(order.size(), 16u);
  EXPECT_EQ(order[0], "quitting");
  EXPECT_EQ(order[2], "close snow-overlay");
  EXPECT_EQ(order[3], "closing 1");
  EXPECT_EQ(order[4], "close sticky-1");
  EXPECT_EQ(order[15], "will-quit");
  EXPECT_EQ(worker_signed_in, true);
}

TEST(QuitWorker, WaitsTheGraceAndTheSavesThenSyncsOnlyWhenSignedInWithinTheSameLimit) {
  struct Row {
    bool signed_in;
    int saves_ms;
    std::vector<std::string> want;
  } rows[] = {
      {false, 40, {"sleep 160", "saves", "exit 0"}},
      {true, 40, {"sleep 160", "saves", "sync 2060", "exit 0"}},
      {true, 2600, {"sleep 160", "saves", "exit 0"}},
  };
  for (const Row& row : rows) {
    std::vector<std::string> order;
    std::chrono::steady_clock::time_point clock{};
    QuitWorkerSteps steps;
    steps.now = [&] { return clock; };
    steps.sleep = [&](std::chrono::milliseconds ms) {
      clock += ms;
      order.push_back("sleep " + std::to_string(ms.count()));
    };
    steps.wait_for_saves = [&] {
      clock += std::chrono::milliseconds(row.saves_ms);
      order.push_back("saves");
    };
    steps.final_sync = [&](std::chrono::milliseconds ms) { order.push_back("sync " + std::to_string(ms.count())); };
    steps.exit = [&](int code) { order.push_back("exit " + std::to_string(code)); };
    quit_worker(steps, row.signed_in);
    EXPECT_EQ(order, row.want) << row.signed_in << " " << row.saves_ms;
  }
}

TEST(TrayMenuStore, OnlyTheSixTrayFieldsCountAsAChange) {
  using Edit = void (*)(MenuStateSnapshot&);
  struct Row {
    const char* name;
    Edit edit;
    bool changed;
  };
  const Row table[] = {
      {"countdown only", [](MenuStateSnapshot& s) { s.focus_remaining_sec = 99; }, false},
      {"skin", [](MenuStateSnapshot& s) { s.skin = "cloud_sheep"; }, false},
      {"keystrokes", [](MenuStateSnapshot& s) { s.today_keystrokes = 10; }, false},
      {"focus 0 vs 1", [](MenuStateSnapshot& s) { s.pomo_focus_min = 0; }, false},
      {"one sound of three off", [](MenuStateSnapshot& s) { s.key_sound_enabled = false; }, false},
      {"stars", [](MenuStateSnapshot& s) { s.stars = 1; }, true},
      {"shelf count", [](MenuStateSnapshot& s) { s.file_shelf_count = 2; }, true},
      {"paused", [](MenuStateSnapshot& s) { s.pomo_paused = true; }, true},
      {"phase", [](MenuStateSnapshot& s) { s.pomo_phase = "focus"; }, true},
      {"focus 2", [](MenuStateSnapshot& s) { s.pomo_focus_min = 2; }, true},
      {"all sounds off", [](MenuStateSnapshot& s) { s.key_sound_enabled = s.mouse_sound_enabled = s.pomo_sound_enabled = false; }, true},
  };
  for (const Row& row : table) {
    TrayMenuState state;
    state.snapshot.pomo_focus_min = 1;
    MenuStateSnapshot incoming = state.snapshot;
    row.edit(incoming);
    EXPECT_EQ(tray_fields_changed(state, incoming), row.changed) << row.name;
    EXPECT_EQ(state.snapshot, incoming) << row.name << ": replaced in every case";
  }
  TrayMenuState high;
  high.snapshot.pomo_focus_min = 121;
  MenuStateSnapshot clamp = high.snapshot;
  clamp.pomo_focus_min = 120;
  EXPECT_FALSE(tray_fields_changed(high, clamp)) << "121 and 120 both clamp to 120";
}

TEST(TrayMenuStore, RacingStoresNeverBothMissAChange) {
  // Each thread flips stars between two values; every flip must be seen as a change by exactly one store.
  for (int round = 0; round < 200; ++round) {
    TrayMenuState state;
    MenuStateSnapshot a, b;
    b.stars = 7;
    std::atomic<int> changed{0};
    std::thread one([&] { changed += tray_fields_changed(state, b); });
    std::thread two([&] { changed += tray_fields_changed(state, b); });
    one.join();
    two.join();
    ASSERT_EQ(changed.load(), 1);
    (void)a;
  }
}

}  // namespace
}  // namespace pawvella
