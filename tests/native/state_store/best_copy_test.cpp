// Best-copy loading: the ranking of the four copies, damaged copies skipped, and the healing rewrite.
#include "state_store/best_copy.h"

#include "store_fixture.h"

namespace pawvella::testing {
namespace {

// The larger updatedAt ranks higher. The truncated text carries the largest number of all, so a
// loader that took the key without parsing the whole text would choose it wrongly.
constexpr const char* kOld = R"({"updatedAt":100,"v":"old"})";
constexpr const char* kNew = R"({"updatedAt":200,"v":"new"})";
constexpr const char* kTruncated = R"({"updatedAt":300,"v":"tr)";
constexpr const char* kCorrupt = "\x01\x02garbage";

class BestCopyLoad : public StoreTest {};

TEST_F(BestCopyLoad, PicksTheBestCopyWhateverHappenedToTheOthers) {
  // Each row damages some of the four copies; the one holding kNew must win and the mains must heal.
  struct Row {
    const char* name;
    std::optional<std::string> app_main, legacy_main, app_backup, legacy_backup;
  };
  const std::optional<std::string> none;
  const std::vector<Row> rows = {
      {"only the app main", kNew, none, none, none},
      {"only the legacy backup", none, none, none, kNew},
      {"mains truncated, app backup good", kTruncated, kTruncated, kNew, none},
      {"mains corrupt and older backup", kCorrupt, kCorrupt, kOld, kNew},
      {"legacy main newer than the app main", kOld, kNew, none, none},
      {"three older copies", kOld, kOld, kOld, kNew},
      {"two missing, one older", none, kOld, kNew, none},
      {"three missing", none, none, kNew, none},
      {"one truncated, one corrupt, one older", kTruncated, kCorrupt, kOld, kNew},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The row before left healed mains and perhaps backups behind. Without clearing both folders
    // they could win in place of this row's copies.
    std::filesystem::remove_all(app_dir_);
    std::filesystem::remove_all(legacy_dir_);
    put_copies(state_file::kSettings, row.app_main, row.legacy_main, row.app_backup, row.legacy_backup);
    EXPECT_EQ(read_settings_json(store()), std::optional<std::string>(kNew));
    // Both mains must hold the winner afterwards, also where the main was missing and where the
    // winner was only a backup.
    EXPECT_EQ(read_text(app(state_file::kSettings)), kNew);
    EXPECT_EQ(read_text(legacy(state_file::kSettings)), kNew);
  }
}

TEST_F(BestCopyLoad, HealingKeepsTheOldMainInItsBackup) {
  put_copies(state_file::kSettings, kOld, kNew, std::nullopt, std::nullopt);
  ASSERT_EQ(read_settings_json(store()), std::optional<std::string>(kNew));
  // The app main loses to the newer legacy main and is rewritten, but its old text moves to the
  // backup first, so healing throws no readable state away.
  EXPECT_EQ(read_text(backup_path_of(app(state_file::kSettings))), kOld);
}

TEST_F(BestCopyLoad, EqualKeysKeepTheEarlierCopyAndRewriteNothing) {
  const std::string a = R"({"updatedAt":5,"v":"a"})";
  const std::string b = R"({"updatedAt":5,"v":"b"})";
  put_copies(state_file::kSettings, a, b, std::nullopt, std::nullopt);
  // On a tie the app main wins because it comes before the legacy main.
  EXPECT_EQ(read_settings_json(store()), a);
  EXPECT_EQ(read_text(legacy(state_file::kSettings)), b);
  // A rewrite would have left a backup, so its absence shows that the app main was not touched.
  EXPECT_FALSE(std::filesystem::exists(backup_path_of(app(state_file::kSettings))));
}

TEST_F(BestCopyLoad, NoCopyAnswersNothingAndCreatesNoFolder) {
  // Loading with nothing to load must not write: no default state and no folder.
  EXPECT_EQ(read_fishing_state(store()), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(app_dir_));
  EXPECT_FALSE(std::filesystem::exists(legacy_dir_));
}

TEST_F(BestCopyLoad, RanksByTheFilesOwnKey) {
  struct Row {
    const char* name;
    const char* file;
    std::string loser;
    std::string winner;
  };
  // In the first three rows the loser is ahead on a lesser key, such as ten notes against none or
  // 900 stars, so only the right order of keys finds the winner. The last row ties on revision and
  // time, with the time spelled in two ways, and leaves the decision to the days.
  const std::vector<Row> rows = {
      {"notes revision beats note count", state_file::kNotes, R"({"revision":3,"notes":[1,2,3,4,5,6,7,8,9,10]})",
       R"({"revision":4,"notes":[]})"},
      {"shop lifetime stars before stars", state_file::kShop, R"({"lifetimeStars":40,"stars":900})",
       R"({"lifetimeStars":41})"},
      {"fishing progress before time", state_file::kFishing, R"({"totalCatches":1,"updatedAt":9})",
       R"({"totalCatches":2,"updatedAt":1})"},
      {"activity days break a tie", state_file::kActivity, R"({"revision":1,"updatedAt":5,"days":[1]})",
       R"({"revision":1,"updated_at":5,"days":[1,2]})"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The loser takes the app main, which would win a tie, so the backup has to rank strictly
    // higher to be chosen.
    put_copies(row.file, row.loser, std::nullopt, row.winner, std::nullopt);
    EXPECT_EQ(load_best_copy(store(), store().paths(row.file), key_kind_of_file(row.file)), row.winner);
  }
}

}  // namespace
}  // namespace pawvella::testing
