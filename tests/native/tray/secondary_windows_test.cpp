/*
 * Drives the secondary window logic through a fake host that records calls, events and log lines,
 * with no real windows involved. A test sets up failures or window states in the host, calls the
 * public commands or fires window events, and then checks what the host recorded and what the
 * shared flags hold. Delayed work follows the host's fake clock: advancing it does nothing by
 * itself, and run_due() then carries out what has come due. Steps queued for the main thread
 * likewise wait for run_main_steps(). The open flags are shared by the whole process, so the
 * fixture clears them before each test.
 */
#include "tray/core/secondary_windows.h"

#include <gtest/gtest.h>

#include "fake_windows_host.h"

namespace pawvella {
namespace {

using Kind = SecondaryWindowEvent::Kind;
using namespace std::chrono_literals;

// The member order matters: the windows object is built from the host and the control state, so
// both must be declared before it. C++ initialises members in declaration order and destroys them
// in reverse, so the host also outlives the object that refers to it.
class SecondaryWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The flags outlive a fixture, so one left true by an earlier test would make a window count
    // as open here.
    for (const SecondaryMember& member : secondary_members()) member.flag->store(false);
    FakeWindow pet;
    // The geometry checks below depend on this rectangle, for example the 158..462 body box in the
    // quick menu test.
    pet.rect = {100, 600, 420, 330};
    host.add_window("pet", pet);
  }
  FakeWindowsHost host;
  std::shared_ptr<WindowCtlState> ctl = std::make_shared<WindowCtlState>();
  SecondaryWindows windows{host, ctl};

  size_t changed_events() const { return host.events_named("secondary-windows-changed").size(); }
  // How many "shop-window-visibility" events carried `payload`.
  size_t shop_visibility(const char* payload) const {
    // Compares serialised JSON, so the key order and the exact set of keys count as well as the
    // values.
    size_t n = 0;
    for (const auto& e : host.events_named("shop-window-visibility")) n += e.payload.dump() == payload;
    return n;
  }
};

// The key is compared as a whole name, so "apple" does not block "app", while an existing "app"
// keeps its old value. Key and value are trimmed, and a blank key or an empty value leaves the
// address as it was. The pair goes before a fragment, reserved characters are percent-encoded, and
// an absolute https address is returned untouched.
TEST(SecondaryUrl, AddsOnePairAndNeverReplaces) {
  struct Row {
    const char* url;
    const char* key;
    const char* value;
    const char* want;
  };
  const Row table[] = {
      {"settings.html", "app", "2.0.0", "settings.html?app=2.0.0"},
      {"settings.html?app=2.0.0", "sheet", "skins", "settings.html?app=2.0.0&sheet=skins"},
      {"sticky-note.html?app=2.0.0", "slot", "3", "sticky-note.html?app=2.0.0&slot=3"},
      {"aquarium.html?app=2.0.0", "tab", "dex", "aquarium.html?app=2.0.0&tab=dex"},
      {"settings.html?app=2.0.0", "app", "9.9.9", "settings.html?app=2.0.0"},
      {"page.html#top", "app", "2.0.0", "page.html?app=2.0.0#top"},
      {"page.html?", "app", "2.0.0", "page.html?app=2.0.0"},
      {"page.html?apple=1", "app", "2", "page.html?apple=1&app=2"},
      {"page.html", "app", "", "page.html"},
      {"page.html", "   ", "x", "page.html"},
      {"page.html", " tab ", " dex ", "page.html?tab=dex"},
      {"page.html", "k", "a&b=c #d", "page.html?k=a%26b%3Dc%20%23d"},
      {"https://example.com/x", "app", "2.0.0", "https://example.com/x"},
  };
  for (const Row& row : table) EXPECT_EQ(secondary_window_url(row.url, row.key, row.value), row.want) << row.url;
}

TEST_F(SecondaryWindowsTest, BuilderFallsBackThroughTheModesAndLogsThem) {
  // Failures are keyed by label and mode, and the value is the error text the host reports. Here
  // only the first mode fails, so the second attempt succeeds.
  host.failing_modes["shop/SharedPetEnv"] = "no environment";
  // The result is a variant: true means a window was built, false means one already existed, and a
  // string carries the error. std::get throws if the other alternative is held, so an unexpected
  // error cannot pass as a bool.
  ASSERT_EQ(std::get<bool>(windows.build_lazy_secondary_window("shop", true)), true);
  EXPECT_EQ(host.lines, (std::vector<std::string>{"build_lazy_secondary_window(shop) failed under SharedPetEnv: no environment",
                                                  "build_lazy_secondary_window(shop) recovered via DefaultFreshEnv"}));
  // Recovery outside the pet's environment also sets this state, which callers can query
  // afterwards.
  EXPECT_TRUE(windows.env_isolated());
  EXPECT_EQ(host.windows["shop"].url, "shop.html?app=2.0.0");
  EXPECT_TRUE(host.windows["shop"].visible);

  // A second build answers the window unchanged.
  host.windows["shop"].url = "kept";
  // The extra pair would add tab=x to a new address. Because the window exists, the pair is
  // dropped and the page is not navigated.
  EXPECT_EQ(std::get<bool>(windows.build_lazy_secondary_window("shop", true, std::make_pair("tab", "x"))), false);
  EXPECT_EQ(host.windows["shop"].url, "kept");

  // Both shared modes fail: the isolated folder; without it, the last error.
  host.failing_modes["recap/SharedPetEnv"] = "a";
  host.failing_modes["recap/DefaultFreshEnv"] = "b";
  ASSERT_EQ(std::get<bool>(windows.build_lazy_secondary_window("recap", false)), true);
  EXPECT_EQ(host.windows["recap"].mode, WebviewMode::kIsolatedFallbackDataDir);
  EXPECT_FALSE(host.windows["recap"].visible);
  // Without a fallback folder there is no third mode to try, so the error of the second attempt is
  // what the caller gets, not the first one.
  host.fallback.reset();
  host.failing_modes["aquarium/SharedPetEnv"] = "a";
  host.failing_modes["aquarium/DefaultFreshEnv"] = "fresh failed";
  EXPECT_EQ(std::get<std::string>(windows.build_lazy_secondary_window("aquarium", true)), "fresh failed");
}

TEST_F(SecondaryWindowsTest, BuilderErrorsAndMissingPet) {
  // An unknown label and a slot out of range are reported as error strings, with no window built.
  // Slots 0 and 7 lie outside the accepted range, while 3 is inside it and shows up in both the
  // label and the query.
  EXPECT_EQ(std::get<std::string>(windows.build_lazy_secondary_window("nope", true)),
            "asset not found: nope window config missing");
  EXPECT_EQ(std::get<std::string>(windows.build_sticky_window(0)), "asset not found: invalid sticky slot 0");
  EXPECT_EQ(std::get<std::string>(windows.build_sticky_window(7)), "asset not found: invalid sticky slot 7");
  ASSERT_EQ(std::get<bool>(windows.build_sticky_window(3)), true);
  EXPECT_EQ(host.windows["sticky-3"].url, "sticky-note.html?app=2.0.0&slot=3");
  // With no pet window there is no environment to share, so the shared mode is passed over rather
  // than tried. The log therefore holds a recovery line with no failure line before it.
  host.windows.erase("pet");
  host.lines.clear();
  ASSERT_EQ(std::get<bool>(windows.build_lazy_secondary_window("shop", true)), true);
  EXPECT_EQ(host.lines, std::vector<std::string>{"build_lazy_secondary_window(shop) recovered via DefaultFreshEnv"});
}

TEST_F(SecondaryWindowsTest, AReopenDuringACloseBuildsAFreshWindow) {
  // Keeps a closed window in the host until finish_destroy(), which opens the gap between asking
  // for a close and the window being gone.
  host.defer_destroy = true;
  ASSERT_EQ(std::get<bool>(windows.build_lazy_secondary_window("recap", true)), true);
  windows.close_window("recap", true);
  ASSERT_TRUE(host.exists("recap"));
  // The dying window is never answered as the open one: after a bounded wait, an error.
  EXPECT_EQ(std::get<std::string>(windows.build_lazy_secondary_window("recap", true)), "the recap window is still closing");
  // The wait polls by sleeping on the fake clock, so the test takes no real time. The lower bound
  // shows that the builder retried many times before it gave up.
  EXPECT_GE(host.fake_clock.sleeps().size(), 50u);
  host.finish_destroy("recap");
  // Counted before the rebuild, because the first open has already added a create call of its own.
  const size_t creates = host.count_calls("create recap");
  ASSERT_EQ(std::get<bool>(windows.build_lazy_secondary_window("recap", true)), true) << "built afresh";
  EXPECT_EQ(host.count_calls("create recap"), creates + 1);
}

TEST_F(SecondaryWindowsTest, StateRecordKeepsItsOrderAndChecksWindows) {
  // Compares the text rather than the parsed values because the order of the keys is part of the
  // contract.
  EXPECT_EQ(windows.get_secondary_windows_state().dump(),
            R"({"settings":false,"shop":false,"fishing":false,"restaurant":false,"rhythm":false,"aquarium":false,"notes":false,"recap":false,"fileShelf":false})");
  // The flags are set by hand, with a window added only for the shelf, to separate the two sources
  // of truth: the command needs a flag and a window, the event reads the flag alone.
  secondary_flags().file_shelf.store(true);
  secondary_flags().shop.store(true);
  host.add_window("file-shelf");
  // The shop's flag without a window: the command says false, the event the flag.
  EXPECT_EQ(windows.get_secondary_windows_state()["fileShelf"], true);
  EXPECT_EQ(windows.get_secondary_windows_state()["shop"], false);
  windows.emit_secondary_windows_changed();
  const SentEvent event = host.events_named("secondary-windows-changed").back();
  EXPECT_EQ(event.target, "pet");
  EXPECT_EQ(event.payload["shop"], true);
  // Settings counts only while visible.
  secondary_flags().settings.store(true);
  // A window added this way is not visible yet, so the first check sees a set flag and an existing
  // window and must still answer false.
  host.add_window("settings");
  EXPECT_EQ(windows.get_secondary_windows_state()["settings"], false);
  host.windows["settings"].visible = true;
  EXPECT_EQ(windows.get_secondary_windows_state()["settings"], true);
}

TEST_F(SecondaryWindowsTest, SettingsOpensOnSheetsAndTogglesWithAReclaim) {
  // A sheet reaches the page in one of two ways. A new page gets it in its query, because it could
  // not be listening for an event yet; an open page gets the event, because its address is not
  // changed. Sending both on a first open would ask for the sheet twice.
  windows.show_settings_window(std::string("skins"));
  EXPECT_EQ(host.windows["settings"].url, "settings.html?app=2.0.0&sheet=skins");
  EXPECT_TRUE(host.events_named("open-custom-skins-sheet").empty()) << "a new page reads its query";
  windows.show_settings_window(std::string("skins"));
  ASSERT_EQ(host.events_named("open-custom-skins-sheet").size(), 1u);
  EXPECT_EQ(host.events_named("open-custom-skins-sheet")[0].target, "settings");
  EXPECT_EQ(host.events_named("pet-action").size(), 2u);
  EXPECT_EQ(windows.settings_generation(), 2u);
  // A name outside the known sheets is dropped instead of being passed to the page, but the window
  // is still shown and the pet is still notified.
  windows.show_settings_window(std::string("../evil"));
  EXPECT_EQ(host.events_named("pet-action").size(), 3u) << "an unknown sheet opens without one";

  // Toggle hides, a toggle within 45 s shows again; the first reclaim then does nothing.
  EXPECT_FALSE(windows.toggle_settings_visibility());
  // Hiding clears the flag at once, although the window itself exists until the reclaim, and the
  // gear preview on the pet is withdrawn.
  EXPECT_FALSE(secondary_flags().settings.load());
  EXPECT_EQ(host.events_named("desk-gear-preview").back().payload.dump(), R"({"gear":null})");
  // The first hide arms a reclaim for 45 s. The window is shown again at 30 s, and 20 s later the
  // clock stands at 50 s, past the first deadline. The window must survive, since that reclaim
  // belongs to a hide that was undone.
  host.fake_clock.advance(30s);
  EXPECT_TRUE(windows.toggle_settings_visibility());
  host.fake_clock.advance(20s);
  windows.run_due();
  EXPECT_TRUE(host.exists("settings"));

  // Toggle and wait 45 s: destroyed, and false in the event and the snapshot.
  EXPECT_FALSE(windows.toggle_settings_visibility());
  // Checks both sides of the limit: at 44 s the window is still there, and at exactly 45 s it is
  // destroyed.
  host.fake_clock.advance(44s);
  windows.run_due();
  EXPECT_TRUE(host.exists("settings"));
  host.fake_clock.advance(1s);
  windows.run_due();
  EXPECT_FALSE(host.exists("settings"));
  EXPECT_EQ(host.events_named("secondary-windows-changed").back().payload["settings"], false);
  EXPECT_EQ(windows.get_secondary_windows_state()["settings"], false);
  const size_t creates = host.count_calls("create settings");
  // After the reclaim there is no window to show, so the toggle has to build one again.
  EXPECT_TRUE(windows.toggle_settings_visibility());
  EXPECT_EQ(host.count_calls("create settings"), creates + 1);
}

// A toggle hides the window only if the user can actually see it. A minimised or covered window is
// brought forward instead, and the answer is true. The three raises are the first open and the two
// toggles.
TEST_F(SecondaryWindowsTest, SettingsToggleRaisesAMinimisedOrCoveredWindow) {
  windows.show_settings_window(std::nullopt);
  host.windows["settings"].minimized = true;
  EXPECT_TRUE(windows.toggle_settings_visibility());
  EXPECT_FALSE(host.windows["settings"].minimized);
  host.on_screen = false;
  EXPECT_TRUE(windows.toggle_settings_visibility());
  EXPECT_EQ(host.count_calls("raise settings"), 3u);
}

TEST_F(SecondaryWindowsTest, SettingsToggleAnswersFalseWhenTheOpenFails) {
  // With both shared modes failing and the fallback folder removed, no mode is left, so the toggle
  // must answer false rather than claim that the window is shown.
  host.failing_modes["settings/SharedPetEnv"] = "x";
  host.failing_modes["settings/DefaultFreshEnv"] = "x";
  host.fallback.reset();
  EXPECT_FALSE(windows.toggle_settings_visibility());
  EXPECT_EQ(host.lines.back(), "Failed to open settings window: x");
}

TEST_F(SecondaryWindowsTest, AStaleSettingsDestroyLeavesTheNewerWindowAlone) {
  host.defer_destroy = true;
  windows.show_settings_window(std::nullopt);
  // The handlers are copied before the entry is erased, so that the old window's destroy can be
  // delivered after a newer window has taken the same label. If the late event cleared the flag,
  // the open window would be reported as closed.
  auto old_handlers = host.windows["settings"].handlers;
  host.windows.erase("settings");
  windows.show_settings_window(std::nullopt);  // a newer instance
  for (auto& handler : old_handlers) handler({Kind::kDestroyed});
  EXPECT_TRUE(secondary_flags().settings.load());
}

// A minimise reaches the handlers as a move or resize with the window minimised (on X11 it is the window's
// state change); the restore likewise, or as the focus coming back.
TEST_F(SecondaryWindowsTest, MinimisedSettingsRecapAndAquariumAreSuspendedOnceAndResumedOnRestore) {
  // The three windows share one suspend and resume rule, so the same sequence runs over each of
  // them with only the label and the open call changed.
  struct Row {
    const char* label;
    std::function<void()> open;
  };
  const Row rows[] = {{"settings", [&] { windows.show_settings_window(std::nullopt); }},
                      {"recap", [&] { windows.show_recap_window(); }},
                      {"aquarium", [&] { windows.show_aquarium_window(std::nullopt); }}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const std::string label = row.label;
    row.open();
    // A baseline is taken because opening a window may itself resume it; only the resumes after
    // this point belong to the restore.
    const size_t resumes = host.count_calls("resume " + label);
    host.windows[label].minimized = true;
    host.fire(label, Kind::kResized);
    // A minimised window can report several events. The repeated resize and the lost focus must
    // not suspend it a second time, so the count stays at 1.
    host.fire(label, Kind::kResized);
    host.fire(label, Kind::kFocusLost);
    EXPECT_EQ(host.count_calls("suspend " + label), 1u);
    host.windows[label].minimized = false;
    host.fire(label, Kind::kResized);
    host.fire(label, Kind::kResized);
    EXPECT_EQ(host.count_calls("resume " + label), resumes + 1) << "restored";
    // The second round ends with the focus coming back and no resize after it, so the focus event
    // alone has to resume the page. The suspend count reaching 2 shows that the earlier restore
    // had cleared the state.
    host.windows[label].minimized = true;
    host.fire(label, Kind::kResized);
    host.windows[label].minimized = false;
    host.fire(label, Kind::kFocusGained);
    EXPECT_EQ(host.count_calls("suspend " + label), 2u);
    EXPECT_EQ(host.count_calls("resume " + label), resumes + 2) << "focused again";
  }
}

// The shop learns of a minimise from a state change, a lost focus or both, and the page must be
// told once. Each telling also clears the accessory preview on the pet, so a repeat would clear it
// twice.
TEST_F(SecondaryWindowsTest, AMinimisedShopIsToldOnceWhetherItHadTheFocusOrNot) {
  windows.show_shop_window();
  host.fire("shop", Kind::kFocusGained);
  const auto told = [&] { return shop_visibility(R"({"active":false,"reason":"minimized"})"); };
  // Minimised from the panel while another program has the focus: only its state changes.
  host.windows["shop"].focused = false;
  // This loss comes while the window is not minimised, so it does not yet count as a minimise; the
  // resize that follows does.
  host.fire("shop", Kind::kFocusLost);
  host.windows["shop"].minimized = true;
  host.fire("shop", Kind::kResized);
  EXPECT_EQ(told(), 1u);
  EXPECT_EQ(host.count_calls("suspend shop"), 1u);
  EXPECT_EQ(host.events_named("shop-preview").back().payload.dump(), R"({"accessoryId":null})");
  host.windows["shop"].minimized = false;
  host.fire("shop", Kind::kResized);
  EXPECT_EQ(host.events_named("shop-window-visibility").back().payload.dump(), R"({"active":true})");
  // Minimised while focused: the state change and the lost focus, in either order, tell it once.
  for (bool state_first : {true, false}) {
    SCOPED_TRACE(state_first ? "state first" : "focus first");
    // Both counts are taken anew in each round, because the earlier minimise and the previous
    // round have already added events.
    const size_t before = told();
    const size_t previews = host.events_named("shop-preview").size();
    host.fire("shop", Kind::kFocusGained);
    host.windows["shop"].minimized = true;
    host.fire("shop", state_first ? Kind::kResized : Kind::kFocusLost);
    host.fire("shop", state_first ? Kind::kFocusLost : Kind::kResized);
    EXPECT_EQ(told(), before + 1);
    EXPECT_EQ(host.events_named("shop-preview").size(), previews + 1);
    host.windows["shop"].minimized = false;
    host.fire("shop", Kind::kResized);
  }
  // One suspend from the minimise without focus and one from each of the two rounds: 1 + 2 = 3.
  EXPECT_EQ(host.count_calls("suspend shop"), 3u);
}

// Losing the focus to another program starts a 10 s grace, after which the page is told to pause.
// Coming back, reopening the shop or destroying it makes that grace ineffective, and a focus that
// moves to one of the program's own windows starts none.
TEST_F(SecondaryWindowsTest, ShopBlurGraceSendsOneTimeoutOnlyForOtherPrograms) {
  windows.show_shop_window();
  ASSERT_EQ(host.events_named("shop-window-visibility").back().payload.dump(), R"({"active":true})");
  const auto timeouts = [&] { return shop_visibility(R"({"active":false,"reason":"blur_timeout"})"); };
  // Another program, back within 10 s: nothing.
  host.windows["shop"].focused = false;
  host.fire("shop", Kind::kFocusLost);
  // The focus returns at 9 s and the clock then runs to 14 s. A grace that was not cancelled would
  // have expired at 10 s and shown up in the count.
  host.fake_clock.advance(9s);
  host.windows["shop"].focused = true;
  host.fire("shop", Kind::kFocusGained);
  host.fake_clock.advance(5s);
  windows.run_due();
  EXPECT_EQ(timeouts(), 0u);
  // Our own pet window in front: no grace at all.
  host.windows["shop"].focused = false;
  host.own_foreground = true;
  host.fire("shop", Kind::kFocusLost);
  host.fake_clock.advance(11s);
  windows.run_due();
  EXPECT_EQ(timeouts(), 0u);
  // Another program for 10 s: exactly one timeout.
  host.own_foreground = false;
  host.fire("shop", Kind::kFocusLost);
  // Due at exactly 10 s. The further 10 s check that the grace fires once and does not arm itself
  // again.
  host.fake_clock.advance(10s);
  windows.run_due();
  host.fake_clock.advance(10s);
  windows.run_due();
  EXPECT_EQ(timeouts(), 1u);
  // Opening during a grace cancels it.
  host.fire("shop", Kind::kFocusLost);
  // Showing the shop also has to cancel the grace, since no focus event is fired here to do it.
  windows.show_shop_window();
  host.fake_clock.advance(11s);
  windows.run_due();
  EXPECT_EQ(timeouts(), 1u);
  // Minimising pauses at once.
  host.windows["shop"].minimized = true;
  // A minimise needs no grace: the event is sent without advancing the clock or calling run_due().
  host.fire("shop", Kind::kFocusLost);
  EXPECT_EQ(host.events_named("shop-window-visibility").back().payload.dump(), R"({"active":false,"reason":"minimized"})");
  EXPECT_EQ(host.events_named("shop-preview").back().payload.dump(), R"({"accessoryId":null})");
  // A grace armed before the window is destroyed expires silently.
  host.windows["shop"].minimized = false;
  host.fire("shop", Kind::kFocusLost);
  host.windows["shop"].focused = false;
  // Copied so that the destroy event can be delivered after the entry is gone. The grace armed
  // above is still pending then, and must find no shop to notify.
  auto handlers = host.windows["shop"].handlers;
  host.windows.erase("shop");
  for (auto& h : handlers) h({Kind::kDestroyed});
  host.fake_clock.advance(11s);
  windows.run_due();
  EXPECT_EQ(timeouts(), 1u);
  EXPECT_FALSE(secondary_flags().shop.load());
}

TEST_F(SecondaryWindowsTest, OneMinigameAtATimeInThePetsPlace) {
  // A closed game stays in the host until finish_destroy(), so its destroy arrives after the next
  // game has opened.
  host.defer_destroy = true;
  auto layout = windows.open_minigame_window(MinigameKind::kRhythm);
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->to_json()["side"], "inplace");
  EXPECT_TRUE(minigame_flag(MinigameKind::kRhythm).load());
  EXPECT_EQ(host.count_calls("hide pet"), 1u);
  // Fishing while rhythm shows: rhythm closed with its generation bumped; its destroy stays quiet.
  const uint64_t rhythm_generation = windows.minigame_generation(MinigameKind::kRhythm);
  // Opening a second game first closes the one that shows. The bumped generation marks the old
  // window as outdated, which is how its later destroy can be told apart from that of a current
  // window and leave the pet hidden.
  ASSERT_TRUE(windows.open_minigame_window(MinigameKind::kFishing));
  EXPECT_FALSE(minigame_flag(MinigameKind::kRhythm).load());
  EXPECT_EQ(windows.minigame_generation(MinigameKind::kRhythm), rhythm_generation + 1);
  EXPECT_EQ(host.count_calls("close rhythm"), 1u);
  const size_t before = changed_events();
  host.finish_destroy("rhythm");
  EXPECT_EQ(changed_events(), before);
  EXPECT_EQ(host.count_calls("restore pet"), 0u) << "the pet stays hidden for fishing";
  // Reopening a showing game: no layout, request_state again, the stored scale re-applied.
  ctl->fishing_scale_milli.store(1500);
  const size_t actions = host.events_named("pet-action").size();
  // No layout means that nothing was built, not that the open failed. The stored 1500 thousandths
  // still take effect: 1.5 × 450 = 675.
  EXPECT_FALSE(windows.open_minigame_window(MinigameKind::kFishing));
  EXPECT_EQ(host.events_named("pet-action").size(), actions + 1);
  EXPECT_EQ(host.windows["fishing"].rect.w, 675);
  // Toggle hides and restores; again shows.
  host.windows["fishing"].visible = true;
  EXPECT_FALSE(windows.toggle_minigame_visibility(MinigameKind::kFishing));
  EXPECT_EQ(host.count_calls("restore pet"), 1u);
  // The destroy has to finish before the toggle, because a window that is still closing cannot be
  // opened again.
  host.finish_destroy("fishing");
  EXPECT_TRUE(windows.toggle_minigame_visibility(MinigameKind::kFishing));
}

// Opening the restaurant closes fishing before the new window is built. When that build fails, no
// game is left to stand in for the pet, so the pet must come back, or the user would see neither.
TEST_F(SecondaryWindowsTest, AMinigameBuildFailureRestoresThePet) {
  ASSERT_TRUE(windows.open_minigame_window(MinigameKind::kFishing));
  host.failing_modes["restaurant/SharedPetEnv"] = "boom";
  host.failing_modes["restaurant/DefaultFreshEnv"] = "boom";
  host.fallback.reset();
  EXPECT_FALSE(windows.open_minigame_window(MinigameKind::kRestaurant));
  EXPECT_FALSE(minigame_flag(MinigameKind::kFishing).load());
  EXPECT_FALSE(host.exists("fishing"));
  EXPECT_EQ(host.lines.back(), "Failed to open restaurant window: boom");
  EXPECT_EQ(host.count_calls("restore pet"), 1u);
  EXPECT_FALSE(windows.toggle_minigame_visibility(MinigameKind::kRestaurant));
}

TEST_F(SecondaryWindowsTest, ScaleCommandsStoreThousandthsAndResizeOpenWindows) {
  windows.set_minigame_scale(MinigameKind::kRhythm, 1.37, false);
  // The scale is rounded to steps of 0.05 before it is stored, so 1.37 becomes 1.35, kept as 1350.
  EXPECT_EQ(ctl->rhythm_scale_milli.load(), 1350u);
  EXPECT_EQ(host.calls.size(), 0u) << "a closed window only stores the value";
  ASSERT_TRUE(windows.open_minigame_window(MinigameKind::kRhythm));
  // 1.35 × 450 = 607.5, which rounds up to 608.
  EXPECT_EQ(host.windows["rhythm"].rect.w, 608) << "1.35 × 450";
  host.windows["fishing"];  // not built
  host.windows.erase("fishing");
  ASSERT_TRUE(windows.open_minigame_window(MinigameKind::kFishing));
  // Placed in the lower right of the screen, where the lower-right corner is the one that stays.
  // The right edge is 1400 + 450 = 1850; at 1.2 the width is 540, so x moves to 1310.
  host.windows["fishing"].rect = {1400, 700, 450, 310};
  windows.set_minigame_scale(MinigameKind::kFishing, 1.2, true);
  EXPECT_EQ(host.windows["fishing"].rect.x + host.windows["fishing"].rect.w, 1850)
      << "fishing never anchors its top-left corner";
}

// A failed resize goes to the log with its reason and does not undo the stored scale, which a
// later open can use. The refused size is 1.8 × 450 = 810 by 1.8 × 310 = 558.
TEST_F(SecondaryWindowsTest, AGameWindowThatCannotBeResizedIsToldWithItsReason) {
  ASSERT_TRUE(windows.open_minigame_window(MinigameKind::kRhythm));
  const PhysRect before = host.windows["rhythm"].rect;
  host.refused_sizes.insert("rhythm");
  windows.set_minigame_scale(MinigameKind::kRhythm, 1.8, false);
  EXPECT_EQ(ctl->rhythm_scale_milli.load(), 1800u) << "the scale is stored all the same";
  ASSERT_FALSE(host.lines.empty());
  EXPECT_EQ(host.lines.back(), "Resizing the rhythm window failed: the rhythm window refused the size 810x558");
  EXPECT_EQ(host.windows["rhythm"].rect.w, before.w);
  host.refused_sizes.clear();
  // The current rectangle is needed to work out the new position, so failing to read it is a
  // separate error, reported before any size is tried.
  host.unreadable_rects.insert("rhythm");
  windows.set_minigame_scale(MinigameKind::kRhythm, 1.2, false);
  ASSERT_FALSE(host.lines.empty());
  EXPECT_EQ(host.lines.back(), "Resizing the rhythm window failed: the position and size of the rhythm window cannot be read");
  host.unreadable_rects.clear();
  const size_t lines = host.lines.size();
  // The same 1.2 was already stored by the failed call. The resize must still be attempted, since
  // it depends on the window's real size and not on whether the stored value changed: 1.2 × 450 =
  // 540.
  windows.set_minigame_scale(MinigameKind::kRhythm, 1.2, false);
  EXPECT_EQ(host.lines.size(), lines) << "a resize that works says nothing";
  EXPECT_EQ(host.windows["rhythm"].rect.w, 540);
}

// Closing the recap destroys the window instead of hiding it, so each open builds a page again and
// asks the pet for a new sync.
TEST_F(SecondaryWindowsTest, RecapToggleDestroysAndAquariumSwitchesTabs) {
  EXPECT_TRUE(windows.toggle_recap_visibility());
  EXPECT_EQ(host.events_named("recap-request-sync").back().payload.dump(), R"({"source":"open"})");
  EXPECT_EQ(host.events_named("recap-request-sync").back().target, "pet");
  EXPECT_FALSE(windows.toggle_recap_visibility());
  EXPECT_EQ(host.count_calls("destroy recap"), 1u);
  EXPECT_TRUE(windows.toggle_recap_visibility());
  EXPECT_EQ(host.events_named("recap-request-sync").size(), 2u);

  windows.show_aquarium_window(std::string("dex"));
  EXPECT_EQ(host.windows["aquarium"].url, "aquarium.html?app=2.0.0&tab=dex");
  EXPECT_TRUE(host.events_named("aquarium-switch-tab").empty());
  // The tab name is trimmed before it is checked, and the page gets the trimmed form.
  windows.show_aquarium_window(std::string(" dex "));
  ASSERT_EQ(host.events_named("aquarium-switch-tab").size(), 1u);
  EXPECT_EQ(host.events_named("aquarium-switch-tab")[0].payload.dump(), R"({"tab":"dex"})");
  // Matching is case-sensitive, so "Dex" is as unknown as "shop". Both calls still raise the
  // window, which makes four raises with the two before them, but neither sends a tab switch.
  windows.show_aquarium_window(std::string("Dex"));
  windows.show_aquarium_window(std::string("shop"));
  EXPECT_EQ(host.events_named("aquarium-switch-tab").size(), 1u);
  EXPECT_EQ(host.events_named("pet-action").size(), 4u);
  EXPECT_EQ(host.count_calls("raise aquarium"), 4u);
}

TEST_F(SecondaryWindowsTest, ShelfOpensHidesAndDestroys) {
  windows.open_shelf_window();
  EXPECT_TRUE(ctl->shelf_open.load());
  EXPECT_EQ(host.events_named("file-shelf-shown").back().payload.dump(), "{}");
  // The toggle hides the shelf and keeps its window, so the next toggle can show the same one.
  // Only destroy_shelf_window() removes it and clears its flag.
  EXPECT_FALSE(windows.toggle_shelf_window());
  EXPECT_TRUE(host.exists("file-shelf")) << "closing only hides";
  EXPECT_TRUE(windows.toggle_shelf_window());
  windows.destroy_shelf_window();
  EXPECT_FALSE(host.exists("file-shelf"));
  EXPECT_FALSE(secondary_flags().file_shelf.load());
}

TEST_F(SecondaryWindowsTest, QuickMenuOpensBesideThePetAndHidesAfterTheGrace) {
  MenuStateSnapshot snapshot;
  // An empty optional means that no error occurred, not that the menu is visible. Placing and
  // showing it is queued as one main-thread step, so nothing appears until the steps are run.
  EXPECT_EQ(windows.show_custom_quick_menu(snapshot), std::nullopt);
  windows.quick_menu_ready();  // the page reports
  ASSERT_EQ(host.main_steps.size(), 1u);
  host.run_main_steps();
  const FakeWindow& menu = host.windows["quick-menu"];
  EXPECT_TRUE(menu.visible);
  EXPECT_EQ(menu.url, "quick-menu.html?app=2.0.0");
  const auto state = host.events_named("quick-menu-state");
  ASSERT_EQ(state.size(), 1u);
  EXPECT_EQ(state[0].payload["resetDrawer"], true);
  EXPECT_EQ(state[0].payload["snapshot"].size(), 26u);
  // The pet's body box is x 158..462: no room on its left, so the menu goes right, 2 px from the box.
  ASSERT_TRUE(ctl->quick_menu_placement.get());
  // Placement 1 is the right side. On the left the 336 px wide menu would start at 158 + 10 − 12 −
  // 336 = −180, outside the work area; on the right it starts at 464.
  EXPECT_EQ(ctl->quick_menu_placement.get()->placement, 1);
  EXPECT_EQ(menu.rect.x, 462 + 12 - 10);

  // Focus lost 100 ms after opening: stays; 200 ms: hides and arms the reclaim.
  host.fake_clock.advance(100ms);
  // A focus loss soon after opening is ignored, so that the opening itself cannot close the menu.
  // The limit lies above 100 ms and no higher than 200 ms.
  host.fire("quick-menu", Kind::kFocusLost);
  EXPECT_TRUE(host.windows["quick-menu"].visible);
  host.fake_clock.advance(100ms);
  host.fire("quick-menu", Kind::kFocusLost);
  EXPECT_FALSE(host.windows["quick-menu"].visible);
  EXPECT_TRUE(windows.quick_menu_reclaim_slot().pending());

  // Reopened within 300 s: the first arm does nothing.
  host.fake_clock.advance(200s);
  windows.show_custom_quick_menu(snapshot);
  host.run_main_steps();
  host.fake_clock.advance(150s);
  windows.run_due();
  EXPECT_FALSE(windows.quick_menu_lowered());
  // An action without closeAfter resets the grace.
  windows.note_quick_menu_action();
  // The menu has been open for 150 s, far beyond the opening grace. It stays only because the
  // action started a new one, and this loss falls 100 ms into it.
  host.fake_clock.advance(100ms);
  host.fire("quick-menu", Kind::kFocusLost);
  EXPECT_TRUE(host.windows["quick-menu"].visible);

  // Hidden more than 300 s: lowered, its page let go and no longer ready; the next open restores the
  // normal target and loads the page again before it waits for the page and shows the menu.
  windows.hide_quick_menu();
  host.fake_clock.advance(301s);
  windows.run_due();
  EXPECT_TRUE(windows.quick_menu_lowered());
  EXPECT_TRUE(host.windows["quick-menu"].memory_low);
  EXPECT_TRUE(host.windows["quick-menu"].discarded);
  EXPECT_FALSE(windows.wait_quick_menu_ready(0ms)) << "a page let go is not ready";
  // Cleared so that the reload and create counts below cover this reopening alone.
  host.calls.clear();
  windows.show_custom_quick_menu(snapshot);
  EXPECT_FALSE(host.windows["quick-menu"].memory_low);
  EXPECT_FALSE(host.windows["quick-menu"].discarded);
  EXPECT_FALSE(windows.quick_menu_lowered());
  EXPECT_EQ(host.count_calls("reload quick-menu"), 1u);
  EXPECT_EQ(host.count_calls("create quick-menu"), 0u) << "the window itself stays";
  windows.quick_menu_ready();  // the page loaded again reports
  host.run_main_steps();
  EXPECT_TRUE(host.windows["quick-menu"].visible);
}

TEST_F(SecondaryWindowsTest, QuickMenuFallsBackToOneNativeMenu) {
  host.failing_modes["quick-menu/SharedPetEnv"] = "no page";
  host.failing_modes["quick-menu/DefaultFreshEnv"] = "no page";
  host.fallback.reset();
  MenuStateSnapshot snapshot;
  snapshot.mode = "sleepy";
  // Showing the native menu in place of the page counts as success, so the caller gets no error
  // and the reason goes only to the log.
  EXPECT_EQ(windows.show_custom_quick_menu(snapshot), std::nullopt);
  ASSERT_EQ(host.popups.size(), 1u);
  EXPECT_EQ(host.lines.back(), "Failed to open custom quick-menu window, falling back to native menu: no page");
  // A second right click while the menu is up does nothing.
  windows.show_custom_quick_menu(snapshot);
  EXPECT_EQ(host.popups.size(), 1u);
  // The closing callback ends the state that blocked the second click, and puts the pet window
  // back in its layer.
  host.popup_closed();
  EXPECT_EQ(host.count_calls("relayer pet"), 1u);
  // If the native menu fails as well, nothing is left to show, and only then does the caller
  // receive an error. A missing pet window is an error in its own right, as both menus need it.
  host.popup_error = std::string("no menu");
  EXPECT_EQ(windows.show_custom_quick_menu(snapshot), std::optional<std::string>("no menu"));
  host.windows.erase("pet");
  EXPECT_EQ(windows.show_custom_quick_menu(snapshot), std::optional<std::string>("pet window not found"));
}

TEST_F(SecondaryWindowsTest, QuickMenuWaitsForItsPageBoundedAndResizes) {
  // Uses the real clock, because this wait is not driven by the fake one. The bound is 340 ms
  // rather than 350 ms to leave a little room for timing.
  const auto start = std::chrono::steady_clock::now();
  windows.show_custom_quick_menu(MenuStateSnapshot{});
  EXPECT_GE(std::chrono::steady_clock::now() - start, 340ms) << "no ready: the wait ends at 350 ms";
  host.run_main_steps();
  EXPECT_TRUE(host.windows["quick-menu"].visible) << "shown anyway";
  // Destroyed: ready and lowered cleared, so the next open waits again.
  windows.quick_menu_ready();
  host.finish_destroy("quick-menu");
  // A wait of 0 ms only reads the current state. It would be true if the ready report from before
  // the destroy had survived, and the next open would then not wait for its new page.
  EXPECT_FALSE(windows.wait_quick_menu_ready(0ms));

  windows.prewarm_quick_menu_window(false);
  host.windows["quick-menu"].rect = {600, 300, 336, 436};
  // With no stored placement there is no side of the pet to stay attached to, so a resize keeps
  // the position and only clamps it into the work area.
  ctl->quick_menu_placement.set(std::nullopt);
  windows.resize_quick_menu(1000);
  EXPECT_EQ(host.windows["quick-menu"].rect.h, 680);
  windows.resize_quick_menu(std::nan(""));
  EXPECT_EQ(host.windows["quick-menu"].rect.h, 680) << "a non-finite height is ignored";
  host.monitor = WorkArea{0, 0, 1920, 400, 1.0};
  windows.resize_quick_menu(1000);
  // The height limit for a 400 px high work area is 400 − 24 = 376. From y = 300 the menu would
  // end at 676, so it is moved up to 400 − 376 = 24.
  EXPECT_EQ(host.windows["quick-menu"].rect.h, 376);
  EXPECT_EQ(host.windows["quick-menu"].rect.y, 24) << "clamped into the work area";
}

}  // namespace
}  // namespace pawvella
