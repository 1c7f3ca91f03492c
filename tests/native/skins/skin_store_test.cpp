// The skin store in temporary app-data and legacy folders: load and merge, import, replace, delete.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

#include "package_builder.h"
#include "platform/fake/fake_folder_opener.h"
#include "skins/keyboard_store.h"
#include "skins/package_codec.h"
#include "skins/skin_store.h"
#include "skins/skin_store_ops.h"
#include "store_fixture.h"
#include "util/atomic_file.h"

namespace pawvella {
namespace {

using nlohmann::ordered_json;
using testing::b64;
using testing::raw_ids;
using testing::test_public_key_hex;

// Exercises the skin store on real files in two temporary folders, app data and legacy, from
// loading and merging through import, inspection and deletion. Packages are built in memory, then
// either placed on disk before the store opens or imported into an open one. The fixture replaces
// the store's clock with its own counter, so import order and tombstone times can be set exactly.
// Many tests open a second store on the same folders to see what a restart would find. Lock
// failures are set by hand, and they come after the steps that still need the lock.
std::string skin(const std::string& id, uint32_t version = 2, ordered_json extra = ordered_json::object()) {
  return testing::package_file("skin", id, version, std::move(extra));
}

// Holds the folders, the event recorder and the clock that the stores of a test share. The folders
// aren't created here, so a test can check whether the store creates them.
class SkinStoreTest : public ::testing::Test {
 protected:
  std::filesystem::path app() const { return folder_.path() / "app" / "skins"; }
  std::filesystem::path legacy() const { return folder_.path() / "legacy" / "skins"; }
  // Opening again on the same folders acts as a restart. Passing false leaves the legacy folder
  // out altogether.
  std::shared_ptr<CustomSkinStore> open(bool with_legacy = true) {
    auto store = load_skin_store(test_public_key_hex(), app(), with_legacy ? std::optional(legacy()) : std::nullopt);
    // Reads now_ at each call, so changing it moves the clock of a store that is already open. The
    // lambda holds this fixture's pointer, so the store mustn't use its clock after the fixture is
    // gone. Skins loaded from disk take their time from the file instead.
    store->now_secs = [this] { return now_; };
    return store;
  }
  void put(const std::filesystem::path& folder, const std::string& name, const std::string& bytes,
           int64_t mtime = 1000) {
    ASSERT_FALSE(write_file_atomically(folder / name, bytes));
    // Set after the write, because writing gives the file the current time. The merge and
    // importedAt both depend on this value.
    testing::set_mtime(folder / name, mtime);
  }
  std::optional<std::string> file(const std::filesystem::path& folder, const std::string& id) const {
    return read_file(skin_file_path(folder, id), kMaxSkinFileBytes);
  }
  // Answers "ok" or the refusal text, so a failed comparison prints the store's own message.
  std::string import_ok(CustomSkinStore& store, const std::string& bytes) {
    auto result = import_skin_package(store, recorder_.events(), b64(bytes));
    if (auto* problem = std::get_if<std::string>(&result)) return *problem;
    return "ok";
  }

  testing::TempDir folder_;
  testing::EventRecorder recorder_;
  // Seconds; tests raise or lower it between imports.
  uint64_t now_ = 5000;
};

// Just one of the five entries loads. The extension may be in upper case, but "Cased" differs from
// the id "cased" inside the package, and the broken package, the other extension and the directory
// are passed over.
TEST_F(SkinStoreTest, LoadsValidFilesNamedByTheirId) {
  put(app(), "upper.PAVOSKIN", skin("upper"));
  put(app(), "Cased.pavoskin", skin("cased"));
  put(app(), "broken.pavoskin", "{}");
  put(app(), "plain.json", skin("plain"));
  std::filesystem::create_directories(app() / "dir.pavoskin");
  auto store = open(false);
  EXPECT_EQ(raw_ids(build_custom_skin_list(*store)), (std::vector<std::string>{"upper"}));
}

// The higher skinVersion wins whatever the file times are; at equal versions the newer file wins,
// and a full tie goes to the app copy. The loser's file is then overwritten with the winner's
// bytes.
TEST_F(SkinStoreTest, MergesFoldersByVersionThenTime) {
  struct Row {
    const char* name;
    // These go into skinVersion; the package format version stays 2 in all rows.
    uint32_t app_version, legacy_version;
    int64_t app_time, legacy_time;
    bool app_wins, app_rewritten, legacy_rewritten;
  };
  const Row rows[] = {
      {"higher legacy version", 2, 3, 2000, 1000, false, true, false},
      {"higher app version", 3, 2, 1000, 2000, true, false, true},
      {"equal version and time", 2, 2, 1000, 1000, true, false, false},
      {"equal version, app newer", 2, 2, 2000, 1000, true, false, true},
      {"equal version, legacy newer", 2, 2, 1000, 2000, false, true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The rows share one fixture, so files from the row before would otherwise take part in the
    // merge.
    std::filesystem::remove_all(folder_.path() / "app");
    std::filesystem::remove_all(folder_.path() / "legacy");
    const std::string app_bytes = skin("mint", 2, {{"skinVersion", row.app_version}, {"name", "App"}});
    const std::string legacy_bytes = skin("mint", 2, {{"skinVersion", row.legacy_version}, {"name", "Legacy"}});
    put(app(), "mint.pavoskin", app_bytes, row.app_time);
    put(legacy(), "mint.pavoskin", legacy_bytes, row.legacy_time);
    auto store = open();
    const auto list = build_custom_skin_list(*store);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["name"], row.app_wins ? "App" : "Legacy");
    // Listed times come from the chosen file's modification time, not from the moment of loading.
    EXPECT_EQ(list[0]["importedAt"], row.app_wins ? row.app_time : row.legacy_time) << "the chosen copy's time";
    EXPECT_EQ(file(app(), "mint"), row.app_rewritten ? legacy_bytes : app_bytes);
    EXPECT_EQ(file(legacy(), "mint"), row.legacy_rewritten ? app_bytes : legacy_bytes);
  }
}

// Ids run from s100 to s169, all the same length, so text order matches number order. Odd numbers
// go to the app folder and even ones to legacy, 35 each.
TEST_F(SkinStoreTest, MirrorsMissingCopiesAndCapsAtSixtyFourWithLegacy) {
  for (int i = 0; i < 70; ++i) {
    const std::string id = "s" + std::to_string(100 + i);
    put(i % 2 ? app() : legacy(), id + ".pavoskin", skin(id));
  }
  auto store = open();
  const auto ids = raw_ids(build_custom_skin_list(*store));
  ASSERT_EQ(ids.size(), 64u);
  // The 64 smallest ids are s100 to s163, which makes s163 the last to load and s164 the first
  // left out.
  EXPECT_EQ(std::count(ids.begin(), ids.end(), "s163"), 1);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), "s164"), 0) << "the smallest ids load";
  EXPECT_TRUE(file(app(), "s100")) << "a legacy-only skin is mirrored";
  // s165 lies in the app folder and past the cap, so it is neither copied to legacy nor removed.
  EXPECT_FALSE(file(legacy(), "s165")) << "skins past the cap are left alone";
  EXPECT_TRUE(file(app(), "s165"));
  // Half of the 64 loaded skins were legacy-only and got an app copy, so the app folder now holds
  // 35 + 32 = 67. That is more than 64 and still loads in full, so the cap at loading applies only
  // with a legacy folder.
  EXPECT_EQ(build_custom_skin_list(*open(false)).size(), 35u + 32u)
      << "without a legacy folder every app-data package loads: its own 35 and the 32 mirrored";
}

TEST_F(SkinStoreTest, TombstonesMergeAndBadFilesAreIgnored) {
  put(app(), kTombstonesFile, R"({"a": 5, "c": 3})");
  put(legacy(), kTombstonesFile, R"({"a": 9, "b": 1})");
  auto store = open();
  // The result is the union of both files, and the later time wins for an id in both: 5 and 9 give
  // 9.
  EXPECT_EQ(store->tombstones_, (std::map<std::string, uint64_t>{{"a", 9}, {"b", 1}, {"c", 3}}));
  // One bad entry voids the whole file: in the first text the valid "b" is dropped along with the
  // negative "a". Fractions, text values, a non-object and a repeated key are refused the same
  // way.
  for (const char* bad : {R"({"a": -1, "b": 2})", R"({"a": 1.5})", "[1]", R"({"a": "1"})", R"({"a":1,"a":2})"}) {
    SCOPED_TRACE(bad);
    EXPECT_TRUE(parse_skin_tombstones(bad).empty());
  }
  EXPECT_EQ(serialize_skin_tombstones({{"b", 1}, {"a", 9}}), "{\n  \"a\": 9,\n  \"b\": 1\n}");
}

// A FIFO where a tombstone or package file belongs is skipped at start-up instead of blocking it; the
// stores load what else is there.
TEST_F(SkinStoreTest, FifosInPlaceOfTombstonesAndPackagesDoNotBlockLoading) {
  // Opening a FIFO for reading normally waits until a writer appears, so a loader that opened one
  // blindly would hang at start-up.
  struct Row {
    const char* name;
    std::filesystem::path fifo;
    std::function<size_t()> load;  // the number of packages loaded
  };
  const auto keyboards = folder_.path() / "keyboards";
  const std::vector<Row> rows = {
      {"skin tombstones", app() / kTombstonesFile, [this] { return open()->skins_.size(); }},
      {"keyboard package", keyboards / "stuck.pavokb",
       [&] {
         CustomKeyboardStore store(keyboards, test_public_key_hex());
         load_keyboard_store(store);
         return store.keyboards_.size();
       }},
  };
  // One good package per folder, hence the expected count of 1 in both rows. Writing it also
  // creates the folder the FIFO goes into.
  put(app(), "mint.pavoskin", skin("mint"));
  put(keyboards, "k1.pavokb", testing::package_file("keyboard", "k1", 2));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(::mkfifo(row.fifo.c_str(), 0600), 0);
    // Loads on another thread so that a hang becomes a timeout here instead of stopping the whole
    // test run.
    auto loaded = std::async(std::launch::async, row.load);
    // The future from std::async waits for its task when destroyed, so leaving the test with a
    // blocked loader would hang too. Opening the write end and closing it gives the reader its end
    // of file.
    if (loaded.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      // Release the blocked reader so the test can end.
      const int writer = ::open(row.fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (writer >= 0) ::close(writer);
      FAIL() << "a FIFO in place of the " << row.name << " blocked loading";
    }
    EXPECT_EQ(loaded.get(), 1u);
  }
}

// Follows one import from the written files through the event to a restart.
TEST_F(SkinStoreTest, ImportWritesBothFoldersAndAnnounces) {
  auto store = open();
  const std::string original = skin("mint", 4);
  EXPECT_EQ(import_ok(*store, original), "ok");
  ASSERT_TRUE(file(app(), "mint"));
  EXPECT_EQ(file(app(), "mint"), file(legacy(), "mint"));
  auto rewritten = parse_skin_package(*file(app(), "mint"), test_public_key_hex());
  ASSERT_TRUE(std::holds_alternative<VerifiedSkinPackage>(rewritten));
  // Writing the stored package out again must give the same bytes, so the stored form is a fixed
  // point of parsing and serializing.
  EXPECT_EQ(*file(app(), "mint"), serialize_skin_envelope(std::get<VerifiedSkinPackage>(rewritten).envelope))
      << "local imports store the re-written envelope";
  EXPECT_EQ(recorder_.tray_refreshes(), 1);
  ASSERT_EQ(recorder_.sent().size(), 1u);
  EXPECT_EQ(recorder_.sent()[0].first, "custom-skins-updated");
  // The time is now_, the fixture's clock at the import.
  EXPECT_EQ(recorder_.sent()[0].second[0]["importedAt"], 5000);
  auto reloaded = open();
  EXPECT_EQ(raw_ids(build_custom_skin_list(*reloaded)), (std::vector<std::string>{"mint"}));
  // The kept hash is that of the whole file on disk, which can differ from the hash of the bytes
  // that were imported.
  EXPECT_EQ(reloaded->skins_.at("mint").sha256, packages::sha256_hex(*file(app(), "mint")));
}

// The list is sorted by import time and then by id. bb at 5000 and aa at 6000 give bb, aa;
// importing bb again at 7000 moves it behind aa.
TEST_F(SkinStoreTest, ReimportMovesToTheEndAndReportsTheOldVersion) {
  auto store = open();
  ASSERT_EQ(import_ok(*store, skin("bb")), "ok");
  now_ = 6000;
  ASSERT_EQ(import_ok(*store, skin("aa")), "ok");
  EXPECT_EQ(raw_ids(build_custom_skin_list(*store)), (std::vector<std::string>{"bb", "aa"}));
  now_ = 7000;
  // Calls the storing step directly with raw package bytes, not Base64, because its outcome tells
  // about the replaced skin. The override lowers skinVersion from the default 2 to 1.
  auto again = store_skin_package(*store, skin("bb", 2, {{"skinVersion", 1}}), SkinStoreMode::kLocal);
  ASSERT_TRUE(std::holds_alternative<SkinStoreOutcome>(again));
  EXPECT_TRUE(std::get<SkinStoreOutcome>(again).replaced);
  EXPECT_EQ(std::get<SkinStoreOutcome>(again).previous_version, 2u) << "a lower version may replace a higher one";
  EXPECT_EQ(raw_ids(build_custom_skin_list(*store)), (std::vector<std::string>{"aa", "bb"}));
  // Sets the clock back so that ab gets the same time as aa, 6000. The id decides between them,
  // and both stay ahead of bb at 7000.
  now_ = 6000;
  ASSERT_EQ(import_ok(*store, skin("ab")), "ok");
  EXPECT_EQ(raw_ids(build_custom_skin_list(*store)), (std::vector<std::string>{"aa", "ab", "bb"})) << "ties by id";
}

// Who may take over an id depends on the format version: 1 and 4 count as official, 3 as market
// and 2 as community. Official replaces market, market replaces only the same market work or a
// community skin, and community replaces neither official nor market.
TEST_F(SkinStoreTest, ReplaceRules) {
  struct Row {
    const char* name;
    uint32_t old_version;
    const char* old_market;
    uint32_t new_version;
    const char* new_market;
    // Null means the replacement is allowed.
    const char* block;
  };
  const Row rows[] = {
      {"community over market", 3, "m1", 2, nullptr, "该皮肤 ID 已被官方认证或小猫广场签名皮肤占用，请更换皮肤 ID 后重试"},
      {"community over official", 1, nullptr, 2, nullptr, "该皮肤 ID 已被官方认证或小猫广场签名皮肤占用，请更换皮肤 ID 后重试"},
      {"market over official", 4, nullptr, 3, "m1", "该皮肤 ID 已被官方认证皮肤占用，无法覆盖"},
      {"market over another work", 3, "m1", 3, "m2", "该皮肤 ID 已被其他小猫广场作品占用，无法覆盖"},
      {"market over the same work", 3, "m1", 3, "m1", nullptr},
      {"official over market", 3, "m1", 1, nullptr, nullptr},
      {"anything over community", 2, nullptr, 3, "m1", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row gets a folder of its own, named after the row, so no skin from an earlier row is in
    // the way.
    auto store = load_skin_store(test_public_key_hex(), folder_.path() / row.name, std::nullopt);
    const auto extra = [](const char* market) {
      // Without a market id no override is passed, and the builder's default package is used.
      return market ? ordered_json{{"marketplaceSkinId", market}} : ordered_json::object();
    };
    ASSERT_TRUE(std::holds_alternative<SkinStoreOutcome>(
        store_skin_package(*store, skin("mint", row.old_version, extra(row.old_market)), SkinStoreMode::kLocal)));
    const std::string next = skin("mint", row.new_version, extra(row.new_market));
    // Inspection runs first and must leave the store as it was, since the import below has to
    // reach the same verdict from the same state.
    auto inspected = inspect_skin_package(*store, b64(next));
    ASSERT_TRUE(std::holds_alternative<ordered_json>(inspected));
    const auto& answer = std::get<ordered_json>(inspected);
    EXPECT_EQ(answer["willReplace"], true);
    // The old skin's skinVersion, which these packages leave at 2 whatever their format version.
    EXPECT_EQ(answer["previousVersion"], 2);
    EXPECT_EQ(answer["previousName"], "薄荷猫");
    EXPECT_EQ(answer["canImport"], row.block == nullptr);
    // Zero because the inspected skin has not been imported.
    EXPECT_EQ(answer["skin"]["importedAt"], 0);
    auto stored = store_skin_package(*store, next, SkinStoreMode::kLocal);
    if (row.block) {
      EXPECT_EQ(answer["blockReason"], row.block);
      // Inspection and import must give the very same reason, so the page can show it before the
      // user tries.
      EXPECT_EQ(std::get<std::string>(stored), row.block);
      EXPECT_EQ(store->skins_.at("mint").payload.v, row.old_version) << "a refused import changes nothing";
    } else {
      EXPECT_TRUE(answer["blockReason"].is_null());
      EXPECT_TRUE(std::holds_alternative<SkinStoreOutcome>(stored));
    }
  }
}

TEST_F(SkinStoreTest, InspectionAnswersTheSlotsAndReadsNothingElse) {
  auto store = open();
  auto inspected = inspect_skin_package(
      *store, b64(skin("mint", 2, {{"assets", {{"splootPngB64", "$png:2x2"}, {"headPngB64", "$png:2x2"}, {"armLPngB64", "$png:2x2"}}}})));
  ASSERT_TRUE(std::holds_alternative<ordered_json>(inspected));
  const auto& answer = std::get<ordered_json>(inspected);
  EXPECT_EQ(answer["textureSlots"], (ordered_json{"head", "armL", "sploot"}));
  EXPECT_EQ(answer["willReplace"], false);
  EXPECT_TRUE(answer["previousVersion"].is_null());
  std::vector<std::string> keys;
  for (const auto& [key, value] : answer.items()) keys.push_back(key);
  // Fields without a value are null rather than absent, so all seven keys are there even for a new
  // id.
  EXPECT_EQ(keys, (std::vector<std::string>{"skin", "willReplace", "previousVersion", "previousName", "textureSlots",
                                            "canImport", "blockReason"}));
  EXPECT_TRUE(build_custom_skin_list(*store).empty());
  // Neither opening the store nor inspecting may create the folder.
  EXPECT_FALSE(std::filesystem::exists(app()));
  struct Row {
    const char* name;
    std::string file_b64;
    const char* message;
  };
  // Each row stops at a different check. For scale, 4 MiB is 4194304 bytes, or 5592408 characters
  // of Base64, and the long text has 5592470. "abc" has no padding to make up a group of four.
  const Row rows[] = {
      {"blank", " \n", "皮肤文件内容为空"},
      {"too long", std::string(5'592'470, 'A'), "皮肤包体积超过上限（最大 4 MB）"},
      {"not Base64", "abc", "皮肤文件读取失败，请重新选择 .pavoskin 文件"},
      {"bad package", b64("{}"), "不是有效的 .pavoskin 皮肤包文件"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(std::get<std::string>(inspect_skin_package(*store, row.file_b64)), row.message);
    EXPECT_EQ(import_ok(*store, ""), "皮肤文件内容为空");
  }
}

// With 60 skins stored there is room for four of the ten new ones. Checking the count and adding
// the skin must happen as one step, or two threads could both see the last free place.
TEST_F(SkinStoreTest, CapOfSixtyFourHoldsUnderConcurrentImports) {
  auto store = open();
  for (int i = 0; i < 60; ++i) ASSERT_EQ(import_ok(*store, skin("s" + std::to_string(100 + i))), "ok");
  // Built before the threads start, so the threads only read this vector.
  std::vector<std::string> files;
  for (int i = 0; i < 10; ++i) files.push_back(skin("new" + std::to_string(i)));
  std::atomic<int> accepted{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 10; ++i)
    threads.emplace_back([&, i] {
      // Uses the storing step that takes no event sink, so the threads share just the store, the
      // packages and the atomic counter. The index is captured by value because the loop changes
      // it while threads are starting.
      if (std::holds_alternative<SkinStoreOutcome>(store_skin_package(*store, files[i], SkinStoreMode::kLocal)))
        ++accepted;
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(accepted.load(), 4);
  EXPECT_EQ(build_custom_skin_list(*store).size(), 64u);
  size_t on_disk = 0;
  // Adds 1 for each package file and 0 for anything else. A refused import must not leave its file
  // behind.
  for (const auto& entry : std::filesystem::directory_iterator(app())) on_disk += entry.path().extension() == ".pavoskin";
  EXPECT_EQ(on_disk, 64u);
  auto inspected = std::get<ordered_json>(inspect_skin_package(*store, b64(skin("another"))));
  EXPECT_EQ(inspected["canImport"], false);
  EXPECT_EQ(inspected["blockReason"], "已达到定制皮肤数量上限（最多 64 个），请先删除不用的定制皮肤后再导入");
  // Replacing s100 doesn't raise the count, so a full store still accepts it.
  EXPECT_EQ(std::get<ordered_json>(inspect_skin_package(*store, b64(skin("s100"))))["canImport"], true);
}

// A version 4 skin leaves its id and deletion time behind in both folders, and the record survives
// a restart until the skin is imported again.
TEST_F(SkinStoreTest, DeletingACloudBackedSkinLeavesATombstone) {
  auto store = open();
  ASSERT_EQ(import_ok(*store, skin("mint", 4)), "ok");
  now_ = 8000;
  // Spaces around the text and the "custom:" prefix are both taken off before the lookup.
  auto deleted = remove_custom_skin(*store, recorder_.events(), " custom:mint ");
  ASSERT_TRUE(std::holds_alternative<SkinDeleteOutcome>(deleted));
  EXPECT_TRUE(std::get<SkinDeleteOutcome>(deleted).tombstoned);
  EXPECT_EQ(std::get<SkinDeleteOutcome>(deleted).id, "mint");
  EXPECT_FALSE(file(app(), "mint"));
  EXPECT_FALSE(file(legacy(), "mint"));
  const std::string tombstones = "{\n  \"mint\": 8000\n}";
  EXPECT_EQ(read_file(app() / kTombstonesFile, 4096), tombstones);
  EXPECT_EQ(read_file(legacy() / kTombstonesFile, 4096), tombstones);
  EXPECT_EQ(recorder_.sent().back().second.size(), 0u);
  // One refresh for the import and one for the delete.
  EXPECT_EQ(recorder_.tray_refreshes(), 2);
  auto restarted = open();
  EXPECT_TRUE(build_custom_skin_list(*restarted).empty());
  EXPECT_EQ(restarted->tombstones_.at("mint"), 8000u);
  // The new store's clock runs past the deletion at 8000, so the import is later than the
  // tombstone it clears.
  restarted->now_secs = [] { return uint64_t{9000}; };
  ASSERT_EQ(import_ok(*restarted, skin("mint", 4)), "ok");
  // The record is removed by writing an empty object to both files, not by deleting them.
  EXPECT_EQ(read_file(app() / kTombstonesFile, 4096), "{}");
  EXPECT_EQ(read_file(legacy() / kTombstonesFile, 4096), "{}");
}

TEST_F(SkinStoreTest, DeleteOutcomes) {
  auto store = open();
  ASSERT_EQ(import_ok(*store, skin("market", 3)), "ok");
  ASSERT_EQ(import_ok(*store, skin("plain")), "ok");
  auto market = std::get<SkinDeleteOutcome>(delete_skin_file(*store, "market"));
  // The market id is handed back because the skin it belonged to is gone, and the caller needs it
  // to unpin the item.
  EXPECT_EQ(market.marketplace_skin_id, "mk-1");
  EXPECT_FALSE(market.tombstoned);
  auto plain = std::get<SkinDeleteOutcome>(delete_skin_file(*store, "custom:plain"));
  EXPECT_FALSE(plain.marketplace_skin_id);
  EXPECT_FALSE(plain.tombstoned);
  // Neither a market nor a community skin leaves a tombstone, so the file was not even created.
  EXPECT_FALSE(std::filesystem::exists(app() / kTombstonesFile));
  // Written after the store was opened and not a valid package, so the store has no record of it
  // and the delete must go by file name.
  put(legacy(), "orphan.pavoskin", "not a package");
  EXPECT_TRUE(std::holds_alternative<SkinDeleteOutcome>(delete_skin_file(*store, "orphan")))
      << "a file that never loaded is still deleted";
  EXPECT_FALSE(std::filesystem::exists(legacy() / "orphan.pavoskin"));
  struct Row {
    const char* text;
    const char* message;
  };
  // The first row repeats the delete of a file now gone. In the others the id is empty, has a path
  // separator or has a capital letter, and is refused as invalid; the id becomes part of a file
  // name, so a separator could lead out of the folder.
  const Row rows[] = {{"orphan", "未找到该定制皮肤"}, {"custom:", "无效的定制皮肤 ID"},
                      {"../etc", "无效的定制皮肤 ID"}, {"a/b", "无效的定制皮肤 ID"},
                      {"Mint", "无效的定制皮肤 ID"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(std::get<std::string>(delete_skin_file(*store, row.text)), row.message);
  }
  // A store with neither folder can be built, but deleting and importing each answer with their
  // own message.
  CustomSkinStore nowhere(test_public_key_hex(), std::nullopt, std::nullopt);
  EXPECT_EQ(std::get<std::string>(delete_skin_file(nowhere, "mint")), "无法定位应用数据目录");
  EXPECT_EQ(std::get<std::string>(store_skin_package(nowhere, skin("mint"), SkinStoreMode::kLocal)),
            "无法定位应用数据目录，暂无法导入皮肤");
}

TEST_F(SkinStoreTest, FailedFileDeleteKeepsTheSkin) {
  auto store = open();
  ASSERT_EQ(import_ok(*store, skin("mint", 4)), "ok");
  std::filesystem::remove(skin_file_path(app(), "mint"));
  // A directory that isn't empty can't be removed as a file, which makes the delete fail even when
  // the tests run as root. The real file has to go first to free the name.
  std::filesystem::create_directories(skin_file_path(app(), "mint") / "held-open");
  auto result = delete_skin_file(*store, "mint");
  ASSERT_TRUE(std::holds_alternative<std::string>(result));
  // Only the start is compared, because the rest carries the reason from the system.
  EXPECT_EQ(std::get<std::string>(result).rfind("删除本地皮肤文件失败：", 0), 0u);
  EXPECT_FALSE(file(legacy(), "mint")) << "the other folder is still tried";
  // The skin leaves memory only after its files are gone. A failed delete keeps it listed and
  // records no tombstone, so the user can try again.
  EXPECT_EQ(raw_ids(build_custom_skin_list(*store)), (std::vector<std::string>{"mint"}));
  EXPECT_TRUE(store->tombstones_.empty());
}

TEST_F(SkinStoreTest, ImportSucceedsWhenOneFolderCanBeWritten) {
  // A plain file named "skins" makes the legacy folder impossible to create, so one of the two
  // writes fails while the app copy goes through.
  put(folder_.path() / "legacy", "skins", "a file where the folder should be");
  auto store = open();
  EXPECT_EQ(import_ok(*store, skin("mint")), "ok");
  EXPECT_TRUE(file(app(), "mint"));
  // Blocks the app folder in the same way. With no folder left to write to, the import has to
  // fail.
  std::filesystem::remove_all(folder_.path() / "app");
  put(folder_.path() / "app", "skins", "a file too");
  const std::string failed = import_ok(*store, skin("other"));
  // The state store's writer and its texts: no step names of another writer, no absolute paths.
  EXPECT_EQ(failed, "写入本地皮肤文件失败：failed to create data directory: Not a directory (os error 20)");
  // A skin that reached no folder must not stay in memory, or it would vanish at the next start.
  EXPECT_EQ(store->skins_.count("other"), 0u);
}

// A home of /tmp doesn't count as usable, so neither the usual data folder nor the legacy one is
// taken from it and a single folder under the runtime directory remains.
TEST_F(SkinStoreTest, WithoutAUsableHomeSkinsLiveInThePrivateRuntimeFolder) {
  Environment env;
  env.home = "/tmp";
  env.xdg_runtime_dir = (folder_.path() / "run").string();
  auto store = init_custom_skin_store(env, test_public_key_hex());
  store->now_secs = [this] { return now_; };
  ASSERT_EQ(import_ok(*store, skin("mint")), "ok");
  EXPECT_EQ(store->folders(), (std::vector<std::filesystem::path>{folder_.path() / "run" / kAppIdentifier / "skins"}));
  EXPECT_TRUE(file(folder_.path() / "run" / kAppIdentifier / "skins", "mint"));
  // The shared /tmp must not receive a copy.
  EXPECT_FALSE(std::filesystem::exists("/tmp/.pawvella/skins/mint.pavoskin"));
}

// The two locks fail apart from each other: without the tombstone lock, deleting and importing go
// on, and without the skin lock, changes are refused.
TEST_F(SkinStoreTest, UnusableLocks) {
  auto store = open();
  ASSERT_EQ(import_ok(*store, skin("mint", 4)), "ok");
  store->tombstones_lock().mark_failed();
  auto deleted = std::get<SkinDeleteOutcome>(delete_skin_file(*store, "mint"));
  EXPECT_TRUE(deleted.tombstoned) << "tombstoned even when the tombstone lock is unusable";
  // The outcome says tombstoned although nothing was written, so that flag tells what kind of skin
  // was deleted and not that a record is on disk.
  EXPECT_FALSE(std::filesystem::exists(app() / kTombstonesFile));
  ASSERT_EQ(import_ok(*store, skin("mint")), "ok");
  // From here changes and inspection answer an error, while the two lists have no way to report
  // one and come back empty.
  store->skins_lock().mark_failed();
  EXPECT_EQ(import_ok(*store, skin("next")), "皮肤状态锁定失败，请重试");
  EXPECT_EQ(std::get<std::string>(inspect_skin_package(*store, b64(skin("next")))), "读取皮肤状态失败，请重试");
  EXPECT_EQ(std::get<std::string>(delete_skin_file(*store, "mint")), "皮肤状态锁定失败，请重试");
  EXPECT_TRUE(build_custom_skin_list(*store).empty());
  EXPECT_TRUE(list_custom_skins_for_menu(*store).empty());
}

TEST_F(SkinStoreTest, InitUsesTheAppDataAndLegacyFolders) {
  Environment env;
  env.home = folder_.path().string();
  env.xdg_data_home = (folder_.path() / "data").string();
  // Placed only in the legacy folder under the home directory, so finding it in the app folder
  // afterwards shows that start-up copied it.
  put(folder_.path() / ".pawvella" / "skins", "mint.pavoskin", skin("mint"));
  // The spaces and the newline around the key stand for text read from a setting or file; the
  // store has to keep just the digits.
  auto store = init_custom_skin_store(env, "  " + test_public_key_hex() + "\n");
  EXPECT_EQ(store->skins_dir(), folder_.path() / "data" / kAppIdentifier / "skins");
  EXPECT_EQ(store->legacy_skins_dir(), folder_.path() / ".pawvella" / "skins");
  EXPECT_EQ(store->public_key_hex(), test_public_key_hex()) << "the key text is trimmed";
  EXPECT_EQ(raw_ids(build_custom_skin_list(*store)), (std::vector<std::string>{"mint"}));
  EXPECT_TRUE(std::filesystem::exists(skin_file_path(*store->skins_dir(), "mint"))) << "mirrored into app data";
}

// A holder that leaves by an exception may have left the data half changed, so the lock refuses
// later use; a normal release must not have that effect.
TEST_F(SkinStoreTest, LockBecomesUnusableWhenAHolderThrows) {
  GuardedLock lock;
  try {
    auto held = lock.write();
    throw std::runtime_error("holder failed");
  } catch (const std::runtime_error&) {
  }
  // A guard from an unusable lock tests false, and callers have to check it before they touch the
  // data.
  EXPECT_FALSE(lock.read());
  GuardedLock healthy;
  { auto held = healthy.write(); }
  EXPECT_TRUE(healthy.read());
}

TEST_F(SkinStoreTest, MenuHelpersAndFolder) {
  auto store = open();
  ASSERT_EQ(import_ok(*store, skin("mint")), "ok");
  const auto items = list_custom_skins_for_menu(*store);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].menu_id, "custom:mint");
  EXPECT_EQ(items[0].id, "mint");
  EXPECT_EQ(items[0].name, "薄荷猫");
  // The lookup takes the id with or without prefix and surrounding spaces, but it must be in lower
  // case and not empty.
  for (const auto& [text, found] : std::vector<std::pair<std::string, bool>>{
           {"custom:mint", true}, {" mint ", true}, {"custom:", false}, {"", false}, {"custom:Mint", false}}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(find_custom_skin_for_menu(*store, text), found);
  }
  // Removed after the import, so the command itself has to create the folder before it opens it.
  std::filesystem::remove_all(folder_.path() / "app");
  FakeFolderOpener opener;
  // No value means success; a failure gives the message to show.
  EXPECT_FALSE(reveal_custom_skins_dir(*store, opener));
  EXPECT_TRUE(std::filesystem::is_directory(app())) << "the folder is created first";
  EXPECT_EQ(opener.opened(), std::vector<std::filesystem::path>{app()});
  opener.fail_with("no file manager");
  EXPECT_EQ(reveal_custom_skins_dir(*store, opener), "打开皮肤目录失败：no file manager");
  CustomSkinStore legacy_only(test_public_key_hex(), std::nullopt, legacy());
  EXPECT_EQ(reveal_custom_skins_dir(legacy_only, opener), "无法定位应用数据目录");
  // The parent of the wanted folder is a plain file, so creating it fails before the opener is
  // reached.
  put(folder_.path(), "blocked", "a file");
  CustomSkinStore blocked(test_public_key_hex(), folder_.path() / "blocked" / "skins", std::nullopt);
  EXPECT_EQ(reveal_custom_skins_dir(blocked, opener).value_or("").rfind("创建皮肤目录失败：", 0), 0u);
}

}  // namespace
}  // namespace pawvella
