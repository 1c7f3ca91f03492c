// The save pipeline: limits, the object check, every guard and its text, and both folders.
#include "state_store/guarded_save.h"

#include <atomic>
#include <thread>

#include "state_store/best_copy.h"
#include "store_fixture.h"

namespace pawvella::testing {
namespace {

class GuardedSave : public StoreTest {
 protected:
  // The whole home, so a refused save can be shown to change nothing at all.
  std::map<std::string, std::string> everything() const { return snapshot(home_.path()); }
};

TEST_F(GuardedSave, ReplacesAllFourCopiesOfBothFolders) {
  // Argument order is app copy, legacy copy, then the two backups; nullopt leaves that copy out.
  put_copies(state_file::kFishing, fixture("fishing_progressed.json"), fixture("fishing_progressed.json"), std::nullopt,
             std::nullopt);
  const std::string next = R"({"totalCatches":4,"updatedAt":1700000000001})";
  // An empty SaveResult means saved; a refusal or failure carries its text. Four catches keep this
  // payload from counting as a blank default.
  ASSERT_EQ(write_fishing_state(store(), next), std::nullopt);
  EXPECT_EQ(read_text(app(state_file::kFishing)), next);
  EXPECT_EQ(read_text(legacy(state_file::kFishing)), next);
  // The backups take the content before this save.
  EXPECT_EQ(read_text(backup_path_of(app(state_file::kFishing))), fixture("fishing_progressed.json"));
  // Each folder has its own backup, and it holds the earlier text, not the one just saved.
  EXPECT_EQ(read_text(backup_path_of(legacy(state_file::kFishing))), fixture("fishing_progressed.json"));
}

TEST_F(GuardedSave, RefusalsHaveTheirTextsAndChangeNoFile) {
  put_copies(state_file::kFishing, fixture("fishing_progressed.json"), std::nullopt, std::nullopt, std::nullopt);
  // Both main copies are at revision 5 and only a backup is at 7. The guard measures against the
  // best of the copies, so an incoming 5, equal to the mains, is still refused as 5 < 7.
  put_copies(state_file::kNotes, R"({"revision":5,"notes":[]})", R"({"revision":5,"notes":[]})",
             fixture("notes_rev7.json"), std::nullopt);
  put_copies(state_file::kShop, fixture("shop_customized.json"), std::nullopt, std::nullopt, std::nullopt);
  // Neither this copy nor the incoming one has a revision. The two then count as equal, so empty
  // days are a same-revision wipe.
  put_copies(state_file::kActivity, R"({"days":[{"d":"2025-03-01"}]})", std::nullopt, std::nullopt, std::nullopt);
  // The only progress sits in a backup, and for rhythm below only in the legacy folder; the guards
  // have to find it in either place.
  put_copies(state_file::kRestaurant, std::nullopt, std::nullopt, std::nullopt, R"({"dishRecords":{"ramen":{}}})");
  put_copies(state_file::kRhythm, std::nullopt, R"({"unlockedAchievements":["first"]})", std::nullopt, std::nullopt);
  put_copies(state_file::kShelf, R"({"revision":3,"items":[{"path":"/a"}]})", std::nullopt, std::nullopt, std::nullopt);
  using Write = SaveResult (*)(const StateStore&, std::string_view);
  struct Row {
    const char* name;
    // A std::function rather than a plain Write pointer, because the shelf save also takes its
    // paths and limit and so needs a lambda of its own.
    std::function<SaveResult()> save;
    std::string expected;
  };
  // The write function and text are captured by value: the returned lambda is kept in the table
  // and runs long after this call has ended.
  const auto with = [this](Write write, std::string text) {
    return [this, write, text] { return write(store(), text); };
  };
  // The JSON around the x run is 8 bytes, so the first text is kShopLimit + 8 long. For the blank
  // shop, a time of 1000 and no time at all are both refused here, while 2000 gets through in
  // AcceptsWhatTheGuardsLetThrough.
  const std::vector<Row> rows = {
      {"too large", with(write_shop_state, "{\"a\":\"" + std::string(kShopLimit, 'x') + "\"}"),
       "payload exceeds maximum allowed size"},
      {"array", with(write_settings_json, "[1,2]"), "payload must be a JSON object"},
      {"stale notes", with(write_notes_state, R"({"revision":5,"notes":[{"id":"x"}]})"),
       "refusing stale notes overwrite (incoming revision 5 < existing 7)"},
      {"notes wipe at the same revision", with(write_notes_state, R"({"revision":7,"notes":[]})"),
       "refusing same-revision wipe of non-empty notes"},
      {"activity wipe without revisions", with(write_activity_state, R"({"days":[]})"),
       "refusing same-revision wipe of non-empty activity archive"},
      {"blank fishing over a catch", with(write_fishing_state, fixture("fishing_blank_default.json")),
       "refused to overwrite progressed fishing state with empty default"},
      {"blank restaurant over a backup's dish", with(write_restaurant_state, R"({"totalDishesServed":0})"),
       "refused to overwrite progressed restaurant state with empty default"},
      {"blank rhythm", with(write_rhythm_state, R"({"totalPlays":0})"),
       "refused to overwrite progressed rhythm state with empty default"},
      {"blank shop not newer", with(write_shop_state, R"({"stars":0,"updatedAt":1000})"),
       "refused to overwrite customized shop state with blank default"},
      {"blank shop without a time", with(write_shop_state, R"({"stars":0})"),
       "refused to overwrite customized shop state with blank default"},
      {"stale shelf",
       [this] {
         // The items are empty as well, but the lower revision decides the answer: 2 < 3 is
         // reported as stale, not as a wipe.
         return save_shelf_state_file(store(), store().paths(state_file::kShelf), R"({"revision":2,"items":[]})",
                                      kShelfLimit);
       },
       "refusing stale file shelf overwrite (incoming revision 2 < existing 3)"},
      {"shelf wipe",
       [this] {
         // A missing items key counts as an empty list, so at the equal revision 3 this is a wipe.
         return save_shelf_state_file(store(), store().paths(state_file::kShelf), R"({"revision":3})", kShelfLimit);
       },
       "refusing same-revision wipe of non-empty file shelf"},
  };
  // One snapshot serves every row, since no row may change a file. It has to be taken after all
  // the copies are planted.
  const auto before = everything();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Comparing the optional with a plain string also fails when the save was accepted, because an
    // empty result equals no text.
    EXPECT_EQ(row.save(), row.expected);
    // The snapshot covers the whole home, so a refreshed backup or a leftover temporary file would
    // show here too.
    EXPECT_EQ(everything(), before);
  }
  const auto broken = write_settings_json(store(), "{");
  ASSERT_TRUE(broken.has_value());
  // Only the fixed prefix is compared; the rest is the parser's own wording.
  EXPECT_EQ(broken->rfind("invalid JSON payload: ", 0), 0u);
  EXPECT_EQ(everything(), before);
}

// A second window one save behind is the common case: a gap of one is as stale as any other.
TEST_F(GuardedSave, OneRevisionBehindIsRefused) {
  put_copies(state_file::kNotes, fixture("notes_rev7.json"), std::nullopt, std::nullopt, std::nullopt);
  put_copies(state_file::kActivity, R"({"revision":7,"days":[{"d":"2025-03-01"}]})", std::nullopt, std::nullopt,
             std::nullopt);
  const auto before = everything();
  // The incoming list is not empty, so the wipe rule has no part in this: the revision alone
  // causes the refusal.
  EXPECT_EQ(write_notes_state(store(), R"({"revision":6,"notes":[{"id":"x"}]})"),
            "refusing stale notes overwrite (incoming revision 6 < existing 7)");
  EXPECT_EQ(write_activity_state(store(), R"({"revision":6,"days":[{"d":"2025-03-02"}]})"),
            "refusing stale activity archive overwrite (incoming revision 6 < existing 7)");
  EXPECT_EQ(everything(), before);
}

TEST_F(GuardedSave, AcceptsWhatTheGuardsLetThrough) {
  put_copies(state_file::kShop, fixture("shop_customized.json"), std::nullopt, std::nullopt, std::nullopt);
  put_copies(state_file::kNotes, fixture("notes_rev7.json"), std::nullopt, std::nullopt, std::nullopt);
  struct Row {
    const char* name;
    SaveResult (*write)(const StateStore&, std::string_view);
    std::string text;
  };
  // Each row sits just on the accepted side of a guard: revision 8 over 7 may empty the notes, and
  // a blank fishing state is fine where no copy exists to be lost. The settings text is
  // kSettingsLimit - 8 letters plus 8 bytes of JSON, which makes the limit itself allowed.
  const std::vector<Row> rows = {
      {"blank shop newer than the customised copy", write_shop_state, R"({"stars":0,"updatedAt":2000})"},
      {"notes wipe at a newer revision", write_notes_state, R"({"revision":8,"notes":[]})"},
      {"blank fishing on a fresh install", write_fishing_state, fixture("fishing_blank_default.json")},
      {"settings of exactly the limit", write_settings_json,
       "{\"a\":\"" + std::string(kSettingsLimit - 8, 'x') + "\"}"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.write(store(), row.text), std::nullopt);
  }
  EXPECT_EQ(read_text(app(state_file::kSettings)).size(), kSettingsLimit);
}

TEST_F(GuardedSave, GuardAndWriteRunUnderThePersistenceLock) {
  // Taken before the thread starts; otherwise the save could finish before the newer notes are
  // stored.
  std::unique_lock held(persistence_lock());
  std::atomic<bool> done{false};
  std::thread saver([&] {
    // At this moment no notes exist, so revision 2 would be accepted. The expected refusal can
    // only come from a guard that reads the files after getting the lock.
    EXPECT_EQ(write_notes_state(store(), R"({"revision":2,"notes":[]})"),
              "refusing stale notes overwrite (incoming revision 2 < existing 7)");
    done = true;
  });
  // Gives the saver time to reach the lock. A correct save cannot finish during the wait, however
  // long it lasts.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(done.load());
  // Stored while the save waited: its guard must see it.
  write_text(app(state_file::kNotes), fixture("notes_rev7.json"));
  // The lock must be released before the join, or the saver would wait for it forever.
  held.unlock();
  saver.join();
  EXPECT_EQ(read_text(app(state_file::kNotes)), fixture("notes_rev7.json"));
}

// A page that held an older copy (the store was written behind it, or before a restart) must not lower
// what the shop has counted; the account's own writes (a sync merge, a change of account) may.
TEST_F(GuardedSave, AShopSaveNeverLowersTheStoredCountersOrTimeButTheAccountsWriteMay) {
  // The first three rows below each break one rule against these numbers. A newer time does not
  // excuse a lower counter (26 < 33 at time 6000), a single keystroke less is enough (3299 <
  // 3300), and higher counters do not excuse an older time (4999 < 5000). The fourth shows that
  // stars may fall from 20 to 2, as they are spent, and that an equal time is accepted.
  const std::string stored =
      R"({"version":3,"stars":20,"lifetimeStars":33,"lifetimeKeystrokes":3300,"lifetimeClicks":4,)"
      R"("lifetimeFishingStars":2,"actionProgress":5,"updatedAt":5000})";
  put_copies(state_file::kShop, stored, stored, std::nullopt, std::nullopt);
  struct Row {
    const char* name;
    std::string text;
    std::optional<std::string> expected;
  } rows[] = {
      {"fewer lifetime stars",
       R"({"version":3,"stars":26,"lifetimeStars":26,"lifetimeKeystrokes":3300,"lifetimeClicks":4,"lifetimeFishingStars":2,"updatedAt":6000})",
       "refusing stale shop overwrite (incoming lifetimeStars 26 < existing 33)"},
      {"fewer keystrokes",
       R"({"version":3,"stars":20,"lifetimeStars":33,"lifetimeKeystrokes":3299,"lifetimeClicks":4,"lifetimeFishingStars":2,"updatedAt":6000})",
       "refusing stale shop overwrite (incoming lifetimeKeystrokes 3299 < existing 3300)"},
      {"an older time",
       R"({"version":3,"stars":21,"lifetimeStars":34,"lifetimeKeystrokes":3400,"lifetimeClicks":4,"lifetimeFishingStars":2,"updatedAt":4999})",
       "refusing stale shop overwrite (incoming updatedAt 4999 < existing 5000)"},
      {"stars spent, counters kept",
       R"({"version":3,"stars":2,"lifetimeStars":33,"lifetimeKeystrokes":3300,"lifetimeClicks":4,"lifetimeFishingStars":2,"actionProgress":5,"updatedAt":5000})",
       std::nullopt},
  };
  // Order matters: the accepted row comes last, so the refused ones are all measured against the
  // original text.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string before = read_text(app(state_file::kShop));
    EXPECT_EQ(write_shop_state(store(), row.text), row.expected);
    // A refusal leaves the earlier text in place, an accepted save stores the row's text byte for
    // byte.
    EXPECT_EQ(read_text(app(state_file::kShop)), row.expected ? before : row.text);
  }
  // Seven lifetime stars against the stored 33 would be refused as a page save; through the
  // account's update they are written.
  const std::string cloud = R"({"version":3,"stars":7,"lifetimeStars":7,"updatedAt":7000})";
  std::optional<std::string> seen;
  // The callback gets the stored text, or nothing, and returns the text to write in its place.
  ASSERT_EQ(update_shop_state_for_account(store(), [&](const std::optional<std::string>& current) {
              seen = current;
              return std::optional<std::string>(cloud);
            }),
            std::nullopt);
  EXPECT_EQ(seen, std::optional<std::string>(rows[3].text)) << "built from the stored copy";
  EXPECT_EQ(read_text(legacy(state_file::kShop)), cloud);
  EXPECT_EQ(write_shop_state(store(), R"({"version":3,"stars":0,"updatedAt":7000})"),
            "refused to overwrite progressed shop state with empty default")
      << "the account's write keeps the blank-default rule too";
}

// The sync reads the shop, merges and writes it in one hold of the lock: a page save that comes in the
// meantime waits, and then meets the merged copy.
TEST_F(GuardedSave, AnAccountUpdateHoldsTheLockFromItsReadToItsWrite) {
  put_copies(state_file::kShop, R"({"stars":1,"lifetimeStars":1,"updatedAt":10})", std::nullopt, std::nullopt,
             std::nullopt);
  std::atomic<bool> page_saved{false};
  // Declared outside the callback so that the thread outlives it and can be joined after the
  // update has returned.
  std::thread page;
  const SaveResult merged = update_shop_state_for_account(store(), [&](const std::optional<std::string>&) {
    // Started inside the callback, when the update already holds the lock, so the page's save is
    // certain to arrive in the middle of it.
    page = std::thread([&] {
      // Against the first copy 2 would pass, being above 1. The refusal names 9, which shows the
      // guard read the merged copy.
      EXPECT_EQ(write_shop_state(store(), R"({"stars":2,"lifetimeStars":2,"updatedAt":11})"),
                "refusing stale shop overwrite (incoming lifetimeStars 2 < existing 9)");
      page_saved = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(page_saved.load()) << "the page's save waits for the merge";
    return std::optional<std::string>(R"({"stars":9,"lifetimeStars":9,"updatedAt":12})");
  });
  // Joining inside the callback would deadlock: the page waits for the lock that the update holds
  // until it returns.
  page.join();
  EXPECT_EQ(merged, std::nullopt);
  EXPECT_EQ(read_text(app(state_file::kShop)), R"({"stars":9,"lifetimeStars":9,"updatedAt":12})");
}

TEST_F(GuardedSave, OneWritableFolderIsEnough) {
  // Creating the app folder fails with EACCES, yet the save counts as done because the legacy
  // folder took it.
  files_.fail_create_dirs(under(app_dir_), EACCES);
  ASSERT_EQ(write_settings_json(store(), R"({"updatedAt":1})"), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(app(state_file::kSettings)));
  EXPECT_EQ(read_text(legacy(state_file::kSettings)), R"({"updatedAt":1})");
}

TEST_F(GuardedSave, NoFolderAnswersTheLastErrorOrNoDirectory) {
  // The home covers both folders, so neither can be created and the error text reaches the caller.
  files_.fail_create_dirs(under(home_.path()), EACCES);
  EXPECT_EQ(write_settings_json(store(), "{}"), "failed to create data directory: Permission denied (os error 13)");
  // With no folders configured nothing is tried, so there is no system error to pass on and a
  // fixed text is returned.
  StateStore nowhere(StoreFolders{}, files_, clock_);
  EXPECT_EQ(write_settings_json(nowhere, "{}"), "no writable persistence directory available");
}

}  // namespace
}  // namespace pawvella::testing
