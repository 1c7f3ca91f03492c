/*
 * Runs the apply, status, disable and restore functions against the fake platform and a temporary
 * data folder. An apply checks and decodes the pack, writes its files into a generation folder,
 * then installs cursors; the tests break this path at different points and look at what is left on
 * the platform, on disk and in the state. Most work through SkinFixture, while the restore tests
 * go through install_cursor_skin, which also handles a marker left by a run that never restored.
 */
#include "cursor_skin/cursor_skin_cmds.h"

#include <gtest/gtest.h>

#include <fstream>

#include "cursor_skin/cursor_restore.h"
#include "cursor_skin/cursor_skin_setup.h"
#include "cursor_skin_test_support.h"

namespace pawvella {
namespace {

using testing::pack_of;
using testing::role_of;
using testing::SkinFixture;

// On an unexpected success this records a failure and returns an empty string, so error_text is
// asked only of a real error.
std::string error_of(const CommandOutcome& outcome) {
  EXPECT_FALSE(outcome.is_ok());
  return outcome.is_ok() ? std::string() : outcome.error_text();
}

// The counterpart for successes: a failed outcome is reported with its error text, and value is
// not called on it.
nlohmann::json status_of(const CommandOutcome& outcome) {
  EXPECT_TRUE(outcome.is_ok()) << (outcome.is_ok() ? "" : outcome.error_text());
  return outcome.is_ok() ? outcome.value() : nlohmann::json();
}

TEST(CursorSkinStatus, StartsEmptyWithKeysInOrder) {
  SkinFixture skin;
  EXPECT_EQ(cursor_skin_status(skin.state).dump(), R"({"platform":"linux","active":false,"activePackName":""})");
  // Converting to plain nlohmann::json sorts the keys, so this compares content; the line above is
  // what pins the key order.
  EXPECT_EQ(status_of(get_cursor_skin_status(skin.state)), nlohmann::json(cursor_skin_status(skin.state)));
}

TEST(CursorSkinApply, RefusesBadPacksAndKeepsTheInstalledOne) {
  SkinFixture skin;
  ASSERT_TRUE(apply_cursor_skin_frames(pack_of({role_of("pointer")}, "Old"), skin.state).is_ok());
  // Its first frame is good and its second is not Base64. The id is not one that gets installed,
  // yet its frames must decode too.
  auto bad_frame = role_of("custom");
  bad_frame.frames_png_b64.push_back("***=");
  struct Row {
    const char* name;
    std::vector<CursorRolePayload> roles;
    std::string error;
  };
  // 21 roles and 17 frames are each one more than the accepted 20 and 16. The "x" row also lacks a
  // pointer, which shows that the frame count is reported first.
  const Row rows[] = {
      {"no roles", {}, "invalid cursor role count"},
      {"21 roles", std::vector<CursorRolePayload>(21, role_of("pointer")), "invalid cursor role count"},
      {"no frames and no pointer", {role_of("text"), role_of("x", 0)}, "invalid frame count for role x"},
      {"17 frames", {role_of("pointer"), role_of("help", 17, 2)}, "invalid frame count for role help"},
      {"pointer in other case", {role_of("Pointer"), role_of("text")}, "cursor pack must include primary 'pointer' role"},
      {"bad frame in an unknown role", {role_of("pointer"), bad_frame}, "invalid frame base64: "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string error = error_of(apply_cursor_skin_frames(pack_of(row.roles), skin.state));
    EXPECT_EQ(error.substr(0, row.error.size()), row.error);
    EXPECT_EQ(status_of(get_cursor_skin_status(skin.state))["activePackName"], "Old");
  }
  // The one folder belongs to "Old": a refused pack adds none and does not take the installed one
  // away.
  EXPECT_EQ(skin.generation_folders().size(), 1U);
}

TEST(CursorSkinApply, InstallsTableRolesAtTheClampedSize) {
  struct Row {
    const char* name;
    std::optional<uint32_t> size_px;
    uint32_t installed_size;
  };
  // The size is held between 32 and 96: 0 becomes 32, 200 becomes 96 and 64 stays. A payload that
  // sets no size gets 48.
  const Row rows[] = {{"missing", std::nullopt, 48}, {"zero", 0, 32}, {"large", 200, 96}, {"inside", 64, 64}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SkinFixture skin;
    auto payload = pack_of({role_of("pointer", 3), role_of("text"), role_of("../../evil")}, "  Pack  ");
    if (row.size_px) payload.size_px = *row.size_px;
    const auto status = status_of(apply_cursor_skin_frames(payload, skin.state));
    EXPECT_EQ(status["active"], true);
    EXPECT_EQ(status["activePackName"], "Pack");
    const auto installed = skin.platform.installed();
    // Three roles go in but two come out, because the id "../../evil" names no known role and is
    // skipped without failing the pack.
    ASSERT_EQ(installed.size(), 2U);
    EXPECT_EQ(installed.at("pointer").images.size(), 3U);
    EXPECT_EQ(installed.at("pointer").size, row.installed_size);
    // The hot-spot stays in the frame's own pixels whatever the installed size.
    EXPECT_EQ(installed.at("pointer").images[0].hotspot_x, 2U);
    // A jiffy is 1/60 s, so 10 of them are 166.7 ms, rounded to 167.
    EXPECT_EQ(installed.at("pointer").images[0].delay_ms, 167U) << "10 jiffies";
    const auto folders = skin.generation_folders();
    ASSERT_EQ(folders.size(), 1U);
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(skin.cursor_dir() / folders[0])) {
      files.push_back(entry.path().filename().string());
    }
    // Directory iteration has no fixed order, so the names are sorted before they are compared.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"pointer.ani", "pointer_click.ani", "text.ani", "text_click.ani"}));
    // From inside a generation folder, "../../evil.ani" would land in data_dir, and one level less
    // in cursor_dir.
    EXPECT_FALSE(std::filesystem::exists(skin.data_dir / "evil.ani"));
    EXPECT_FALSE(std::filesystem::exists(skin.cursor_dir() / "evil.ani"));
  }
}

TEST(CursorSkinApply, LaterRoleWithTheSameIdWins) {
  SkinFixture skin;
  // The differing frame counts, 1 and 5, show which of the two roles was installed.
  ASSERT_TRUE(apply_cursor_skin_frames(pack_of({role_of("pointer", 1), role_of("pointer", 5)}), skin.state).is_ok());
  EXPECT_EQ(skin.platform.installed().at("pointer").images.size(), 5U);
}

TEST(CursorSkinApply, CutsLongNamesToFortyCharacters) {
  SkinFixture skin;
  std::string fifty = std::string(25, 'a');
  for (int i = 0; i < 25; ++i) fifty += "猫";
  // The name is trimmed before it is cut, so the outer spaces use up none of the 40 characters. 25
  // letters and 15 three-byte characters remain, 70 bytes in all, which a cut by bytes could not
  // give.
  auto status = status_of(apply_cursor_skin_frames(pack_of({role_of("pointer")}, "  " + fifty + "  "), skin.state));
  std::string expected = std::string(25, 'a');
  for (int i = 0; i < 15; ++i) expected += "猫";
  EXPECT_EQ(status["activePackName"], expected);
}

TEST(CursorSkinApply, SecondApplyKeepsOneFolderAndTheFirstBackup) {
  SkinFixture skin;
  ASSERT_TRUE(apply_cursor_skin_frames(pack_of({role_of("pointer")}), skin.state).is_ok());
  const int copies = skin.platform.user_copies();
  EXPECT_EQ(copies, 15);
  // A folder left by an earlier run goes too.
  std::filesystem::create_directories(skin.cursor_dir() / "gen_1_1");
  ASSERT_TRUE(apply_cursor_skin_frames(pack_of({role_of("pointer", 2)}), skin.state).is_ok());
  // Copying again while a pack is on screen would save the pack's cursors as the user's own, and a
  // later disable would then bring back the wrong ones.
  EXPECT_EQ(skin.platform.user_copies(), copies);
  EXPECT_EQ(skin.generation_folders(),
            std::vector<std::string>{SystemCursorSet::generation_folder_name(skin.state.animation_generation.load())});
  EXPECT_EQ(skin.platform.installed().at("pointer").images.size(), 2U);
}

TEST(CursorSkinDisable, GivesTheUserCursorsBack) {
  SkinFixture skin;
  ASSERT_TRUE(apply_cursor_skin_frames(pack_of({role_of("pointer"), role_of("text")}), skin.state).is_ok());
  // The marker stays on disk as long as the pack is applied; the next start finds it if the
  // process dies first.
  EXPECT_TRUE(std::filesystem::exists(skin.cursor_dir() / kAppliedMarkerName));
  const auto status = status_of(disable_cursor_skin(skin.state));
  EXPECT_EQ(status["active"], false);
  EXPECT_EQ(status["activePackName"], "");
  EXPECT_TRUE(skin.platform.shows_user_cursor("pointer"));
  EXPECT_TRUE(skin.platform.shows_user_cursor("text"));
  EXPECT_EQ(skin.platform.scheme_reloads(), 1);
  EXPECT_FALSE(std::filesystem::exists(skin.cursor_dir() / kAppliedMarkerName));
  EXPECT_FALSE(skin.state.animation_active.load());
}

TEST(CursorSkinDisable, WithoutAPackOnlyReloadsTheScheme) {
  SkinFixture skin;
  // The returned status is not needed; the call checks that disabling without a pack counts as a
  // success.
  status_of(disable_cursor_skin(skin.state));
  EXPECT_EQ(skin.platform.scheme_reloads(), 1);
  EXPECT_EQ(skin.platform.user_copies(), 0);
  EXPECT_TRUE(skin.platform.install_log().empty());
}

TEST(CursorSkinApply, FailedPointerInstallLeavesNoSkin) {
  SkinFixture skin;
  ASSERT_TRUE(apply_cursor_skin_frames(pack_of({role_of("pointer"), role_of("text")}, "Old"), skin.state).is_ok());
  // The fake refuses cursors 9 pixels wide. The "Old" pack has 8-pixel frames and installs
  // normally, so the failure hits the second apply alone.
  skin.platform.fail_create_for_width(9);
  const std::string error = error_of(apply_cursor_skin_frames(pack_of({role_of("pointer", 1, 9)}), skin.state));
  EXPECT_EQ(error, "Win32 CreateIconFromResourceEx/LoadImageW/SetSystemCursor failed for pointer");
  // By the time the pointer fails, the old pack cannot be kept: the result is no skin at all, with
  // the user's cursors back for both roles, including text, which the failed pack did not have.
  const auto status = status_of(get_cursor_skin_status(skin.state));
  EXPECT_EQ(status["active"], false);
  EXPECT_EQ(status["activePackName"], "");
  EXPECT_TRUE(skin.platform.shows_user_cursor("pointer"));
  EXPECT_TRUE(skin.platform.shows_user_cursor("text"));
  EXPECT_FALSE(std::filesystem::exists(skin.cursor_dir() / kAppliedMarkerName));
  EXPECT_EQ(skin.platform.live_cursors(), 15U) << "only the backup stays";
}

TEST(CursorSkinApply, OtherRolesThatFailKeepTheirCursor) {
  SkinFixture skin;
  // Unlike the pointer, another role may fail without failing the pack; its user cursor simply
  // stays on screen.
  skin.platform.fail_install_for("text");
  ASSERT_TRUE(apply_cursor_skin_frames(pack_of({role_of("pointer"), role_of("text")}), skin.state).is_ok());
  EXPECT_TRUE(skin.platform.shows_user_cursor("text"));
  EXPECT_FALSE(skin.platform.shows_user_cursor("pointer"));
  EXPECT_EQ(skin.platform.live_cursors(), 15U) << "the refused cursor was destroyed";
}

TEST(CursorSkinApply, WriteFailuresChangeNoCursor) {
  struct Row {
    const char* name;
    std::function<void(SkinFixture&)> break_disk;
    std::string error;
  };
  const Row rows[] = {
      {"folder is a file",
       [](SkinFixture& skin) { std::ofstream(skin.cursor_dir()) << "x"; },
       "create cursor dir failed: "},
      {"file is a folder",
       [](SkinFixture& skin) {
         // The first apply in a fresh state uses generation 1, so the folder name is known in
         // advance. A non-empty folder named pointer.ani cannot be opened for writing as a file.
         std::filesystem::create_directories(skin.cursor_dir() /
                                             SystemCursorSet::generation_folder_name(1) / "pointer.ani" / "x");
       },
       "write pointer.ani failed: "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SkinFixture skin;
    row.break_disk(skin);
    const std::string error = error_of(apply_cursor_skin_frames(pack_of({role_of("pointer")}), skin.state));
    EXPECT_EQ(error.substr(0, row.error.size()), row.error);
    EXPECT_TRUE(skin.platform.install_log().empty());
    // The half-written generation folder is removed again, including the one that was planted
    // above.
    EXPECT_TRUE(skin.generation_folders().empty());
    EXPECT_FALSE(status_of(get_cursor_skin_status(skin.state))["active"]);
  }
}

TEST(CursorSkinApply, WithoutADataFolderFailsToResolveIt) {
  FakeSystemCursors platform;
  SystemCursorSet cursors(platform, {});
  CursorSkinState state;
  state.cursors.store(&cursors);
  const std::string error = error_of(apply_cursor_skin_frames(pack_of({role_of("pointer")}), state));
  // The text after this prefix is left open; rfind from position 0 matches at the start or not at
  // all.
  EXPECT_EQ(error.rfind("resolve cursor data dir failed: ", 0), 0U);
}

TEST(CursorSkinApply, SupersededApplyInstallsNothing) {
  SkinFixture skin;
  // A pack big enough that the restore below lands while it decodes.
  std::vector<CursorRolePayload> roles(20, role_of("pointer", 16, 256));
  // A superseded apply is not an error: it returns a normal status that says inactive. The thread
  // uses roles and skin by reference, so it must be joined before they go out of scope.
  std::thread apply([&] {
    const auto status = status_of(apply_cursor_skin_frames(pack_of(roles), skin.state));
    EXPECT_EQ(status["active"], false);
  });
  while (skin.state.animation_generation.load() == 0) std::this_thread::yield();
  // Waits until the generation has left 0, which shows that the apply has begun. A restore before
  // that point would have nothing to supersede, and the pack would be installed afterwards.
  restore_system_cursors(skin.state);
  apply.join();
  EXPECT_TRUE(skin.platform.install_log().empty());
  EXPECT_FALSE(skin.state.applied.load());
}

// A fake that the app-wide set owns; the test keeps a pointer to read its records.
FakeSystemCursors* install_fake(CursorSkinState& state, const std::filesystem::path& dir, bool* recovered = nullptr) {
  auto fake = std::make_unique<FakeSystemCursors>();
  // Taken before the move, since fake is empty afterwards; the pointer holds as long as the set
  // that now owns the object.
  FakeSystemCursors* records = fake.get();
  const bool ran = install_cursor_skin(state, std::move(fake), dir);
  if (recovered) *recovered = ran;
  return records;
}

TEST(CursorSkinRestore, ExitAndCrashPathsUseTheInstalledRestorers) {
  CursorSkinState& state = *new CursorSkinState;  // kept for the process, as in the app
  const testing::TempDir folder("pawvella-cursor-skin");
  const std::filesystem::path& dir = folder.path();
  // Starts at the opposite of the expected value, so the check shows what the install reported.
  bool recovered = true;
  FakeSystemCursors& platform = *install_fake(state, dir, &recovered);
  EXPECT_FALSE(recovered);
  ASSERT_TRUE(apply_cursor_skin_frames(pack_of({role_of("pointer")}), state).is_ok());

  // The nonblocking path stops the animation and asks for one reload, but the full restore is
  // still to be done: the blocking call below does it and clears applied.
  restore_cursors_if_active_nonblocking(state);
  EXPECT_EQ(platform.nonblocking_reloads(), 1);
  EXPECT_FALSE(state.animation_active.load());
  restore_cursors_if_active(state);
  EXPECT_FALSE(state.applied.load());
  EXPECT_TRUE(platform.shows_user_cursor("pointer"));
  restore_cursors_if_active(state);
  EXPECT_EQ(platform.scheme_reloads(), 1) << "nothing to restore the second time";
}

TEST(CursorSkinRestore, NextStartAfterACrashGivesTheCursorsBack) {
  const testing::TempDir folder("pawvella-cursor-skin");
  const std::filesystem::path& dir = folder.path();
  CursorSkinState& crashed = *new CursorSkinState;
  install_fake(crashed, dir);
  ASSERT_TRUE(apply_cursor_skin_frames(pack_of({role_of("pointer")}), crashed).is_ok());
  // The process dies here without restoring.

  CursorSkinState& state = *new CursorSkinState;
  // The second start uses the same folder with a fresh fake that holds no saved cursors, so the
  // marker on disk is what tells it to recover, and it does so by reloading the user's scheme.
  bool recovered = false;
  FakeSystemCursors& platform = *install_fake(state, dir, &recovered);
  EXPECT_TRUE(recovered);
  EXPECT_EQ(platform.scheme_reloads(), 1);
  EXPECT_FALSE(std::filesystem::exists(dir / "cursor_active" / kAppliedMarkerName));
  CursorSkinState& third = *new CursorSkinState;
  install_fake(third, dir, &recovered);
  EXPECT_FALSE(recovered) << "a clean start leaves no marker";
}

TEST(CursorSkinRestore, WithoutADisplayTheCommandsSayWhy) {
  CursorSkinState state;
  // A null platform is accepted and reported as no recovery. Afterwards an apply fails with a
  // reason, while disabling still succeeds.
  EXPECT_FALSE(install_cursor_skin(state, nullptr, "/tmp"));
  EXPECT_EQ(error_of(apply_cursor_skin_frames(pack_of({role_of("pointer")}), state)),
            "system cursors are not available on this display");
  EXPECT_EQ(status_of(disable_cursor_skin(state))["active"], false);
}

}  // namespace
}  // namespace pawvella
