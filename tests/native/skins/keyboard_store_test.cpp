// The keyboard store in a temporary folder: import, replace, limit, load rules, delete, market copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <thread>

#include "package_builder.h"
#include "skins/keyboard_store.h"
#include "skins/package_codec.h"
#include "store_fixture.h"
#include "util/atomic_file.h"

namespace pawvella {
namespace {

using nlohmann::ordered_json;
using testing::b64;
using testing::raw_ids;
using testing::test_public_key_hex;

// Schema version 2 packages come out unsigned, while any other version is signed with the test
// seed, and version 3 also gets the default marketplaceId "kb-1". Members of `extra` replace whole
// top-level payload members, and `id` is written over any id that `extra` carries.
std::string keyboard(const std::string& id, uint32_t version = 2, ordered_json extra = ordered_json::object()) {
  return testing::package_file("keyboard", id, version, std::move(extra));
}

class KeyboardStoreTest : public ::testing::Test {
 protected:
  // The fixture does not create this folder, so a test that plants files before opening a store
  // has to create it first.
  std::filesystem::path dir() const { return folder_.path() / "keyboards"; }
  // Each call builds a separate store over the same folder and loads it from disk. A second call
  // in one test therefore stands for a restart: what it holds came from the files, not from the
  // first store's map.
  std::shared_ptr<CustomKeyboardStore> open() {
    // The key comes from the same fixture document as the seed that signs the packages.
    auto store = std::make_shared<CustomKeyboardStore>(dir(), test_public_key_hex());
    load_keyboard_store(*store);
    return store;
  }
  testing::TempDir folder_;
  testing::EventRecorder recorder_;
};

TEST_F(KeyboardStoreTest, ImportTwiceReplacesAndAnnouncesBoth) {
  auto store = open();
  const std::string file = keyboard("clacky");
  // The same bytes go in twice. The first pass expects a new entry, the second a replacement.
  for (bool replaced : {false, true}) {
    // The spaces and the newline around the Base64 text check that import tolerates surrounding
    // whitespace.
    auto result = import_keyboard_package(*store, recorder_.events(), "  " + b64(file) + "\n");
    ASSERT_TRUE(std::holds_alternative<ordered_json>(result));
    EXPECT_EQ(std::get<ordered_json>(result)["replaced"], replaced);
    // The id shown to the page is the package id behind the prefix "custom_kb:", so "clacky"
    // becomes "custom_kb:clacky".
    EXPECT_EQ(std::get<ordered_json>(result)["keyboard"]["id"], "custom_kb:clacky");
  }
  const auto sent = recorder_.sent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].first, "custom-keyboards-changed");
  // The second announcement still carries one element, because the repeated id replaced its entry
  // instead of adding another.
  EXPECT_EQ(sent[1].second.size(), 1u);
  EXPECT_EQ(read_file(dir() / "clacky.pavokb", kMaxKeyboardFileBytes), file) << "the file keeps the package bytes";
  EXPECT_EQ(recorder_.tray_refreshes(), 0) << "keyboards do not touch the tray";
  // Failures travel in the string alternative of the variant, so comparing the whole variant
  // checks both the kind of result and its exact text.
  EXPECT_EQ(import_keyboard_package(*store, recorder_.events(), "not base64!"),
            (std::variant<ordered_json, std::string>(std::string("导入键盘文件内容 Base64 解码失败"))));
}

TEST_F(KeyboardStoreTest, InfoRecordHasThePageShape) {
  auto store = open();
  // The `assets` override replaces the default object as a whole, so the default left image is
  // replaced by an explicit null. The null member must not reach the list, which leaves one asset
  // out of two.
  ASSERT_TRUE(std::holds_alternative<ordered_json>(store_custom_keyboard(
      *store, keyboard("k1", 3, {{"assets", {{"rightAcrylicPngB64", "$data-png:4x4"}, {"leftAcrylicPngB64", nullptr}}}}))));
  const ordered_json info = snapshot_custom_keyboards(*store)[0];
  std::vector<std::string> keys;
  // ordered_json iterates in insertion order, so the comparison below fixes the order of the
  // members as well as their names.
  for (const auto& [key, value] : info.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "rawId", "name", "author", "description", "keyboardVersion",
                                            "createdAt", "importedAt", "isMarketplace", "marketplaceId", "allowRemix",
                                            "appearance", "assets"}));
  // Nothing here sets a marketplace id. Schema version 3 alone brings in the default "kb-1", and
  // the record reports it as a market package.
  EXPECT_EQ(info["isMarketplace"], true);
  EXPECT_EQ(info["marketplaceId"], "kb-1");
  ASSERT_EQ(info["assets"].size(), 1u);
  // Calling rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(info["assets"]["rightAcrylicPngB64"].get<std::string>().rfind("data:image/png;base64,", 0), 0u);
  // "$remove" makes the builder erase the member, so this package has no `assets` at all. The
  // record must still offer an empty object rather than null, and a version 2 package must show a
  // null marketplace id.
  ASSERT_TRUE(std::holds_alternative<ordered_json>(store_custom_keyboard(*store, keyboard("k2", 2, {{"assets", "$remove"}}))));
  for (const auto& entry : snapshot_custom_keyboards(*store))
    if (entry["rawId"] == "k2") {
      EXPECT_EQ(entry["assets"].dump(), "{}");
      EXPECT_TRUE(entry["marketplaceId"].is_null());
    }
}

TEST_F(KeyboardStoreTest, LimitAppliesToNewIdsOnly) {
  auto store = open();
  // Fills the store to the brim with k0 up to k127, given the limit of 128 named in the refusal
  // below.
  for (size_t i = 0; i < kMaxCustomKeyboards; ++i)
    ASSERT_TRUE(std::holds_alternative<ordered_json>(store_custom_keyboard(*store, keyboard("k" + std::to_string(i)))));
  auto refused = store_custom_keyboard(*store, keyboard("one-more"));
  EXPECT_EQ(std::get<std::string>(refused), "本地最多保存 128 把自定义键盘");
  // The refusal has to come before anything is written. A leftover file would be picked up by the
  // next load.
  EXPECT_FALSE(std::filesystem::exists(dir() / "one-more.pavokb"));
  // k7 is already stored, so writing it again needs no free place even though the store is full.
  auto replaced = store_custom_keyboard(*store, keyboard("k7", 2, {{"name", "Renamed"}}));
  ASSERT_TRUE(std::holds_alternative<ordered_json>(replaced));
  EXPECT_EQ(std::get<ordered_json>(replaced)["replaced"], true);
  EXPECT_EQ(snapshot_custom_keyboards(*store).size(), kMaxCustomKeyboards);
}

TEST_F(KeyboardStoreTest, ConcurrentImportsKeepTheLimitAndWholeFiles) {
  auto store = open();
  // With a limit of 128 the index runs from 0 to 123, giving 124 keyboards. "shared" makes 125, so
  // three places stay free for the threads.
  for (size_t i = 0; i + 4 < kMaxCustomKeyboards; ++i)
    ASSERT_TRUE(std::holds_alternative<ordered_json>(store_custom_keyboard(*store, keyboard("k" + std::to_string(i)))));
  ASSERT_TRUE(std::holds_alternative<ordered_json>(store_custom_keyboard(*store, keyboard("shared"))));
  // All packages are built before the threads start, so the threads do nothing but store them.
  std::vector<std::string> fresh, same;
  for (int i = 0; i < 12; ++i) {
    fresh.push_back(keyboard("new-" + std::to_string(i)));
    // Each writer uses a different name for the same id, which makes it possible to tell
    // afterwards whose package won.
    same.push_back(keyboard("shared", 2, {{"name", "Writer " + std::to_string(i)}}));
  }
  std::atomic<int> accepted{0};
  std::vector<std::thread> threads;
  // Every thread makes one attempt at a new id and one replacement of "shared". The index is
  // captured by value because the loop variable keeps changing while the threads run.
  for (int i = 0; i < 12; ++i)
    threads.emplace_back([&, i] {
      if (std::holds_alternative<ordered_json>(store_custom_keyboard(*store, fresh[i]))) ++accepted;
      (void)store_custom_keyboard(*store, same[i]);
    });
  // The map is read directly further down, so all writers must have finished first.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(snapshot_custom_keyboards(*store).size(), kMaxCustomKeyboards);
  EXPECT_EQ(accepted.load(), 3) << "three free places for twelve new ids";
  // The file on disk is one whole package, the same one the map holds.
  auto reloaded = open();
  // Which writer comes last is not predictable. The test therefore compares the name in memory
  // with the name reloaded from disk instead of expecting a particular one.
  const auto& in_memory = store->keyboards_.at("shared").payload.name;
  EXPECT_EQ(reloaded->keyboards_.at("shared").payload.name, in_memory);
  // A leftover .tmp file would mean that some write was never committed or cleaned up.
  size_t temporaries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir()))
    if (entry.path().extension() == ".tmp") ++temporaries;
  EXPECT_EQ(temporaries, 0u);
}

TEST_F(KeyboardStoreTest, LoadRulesAndDeletedKeyboardsStayDeleted) {
  std::filesystem::create_directories(dir());
  // write_file_atomically gives a value that tests true on failure, hence ASSERT_FALSE for a write
  // that must succeed.
  ASSERT_FALSE(write_file_atomically(dir() / "upper.PAVOKB", keyboard("upper")));
  ASSERT_FALSE(write_file_atomically(dir() / "elsewhere.pavokb", keyboard("moved")));
  // Two files carry the same payload id under different file names. Loading must merge them into
  // one entry, yet deleting that entry must deal with both files.
  ASSERT_FALSE(write_file_atomically(dir() / "twin-a.pavokb", keyboard("twin", 2, {{"name", "A"}})));
  ASSERT_FALSE(write_file_atomically(dir() / "twin-b.pavokb", keyboard("twin", 2, {{"name", "B"}})));
  // A file that does not parse is skipped and must not stop the others from loading.
  ASSERT_FALSE(write_file_atomically(dir() / "broken.pavokb", "{"));
  auto store = open();
  // Five files yield two entries: "moved" and the merged "twin". The upper-case extension and the
  // broken file add nothing.
  EXPECT_EQ(raw_ids(snapshot_custom_keyboards(*store)).size(), 2u);
  EXPECT_EQ(store->keyboards_.count("moved"), 1u) << "loaded under the payload id";
  EXPECT_EQ(store->keyboards_.count("upper"), 0u) << "the extension is case-sensitive";
  // Removal has to cover every file that holds the id, not just the one the entry was loaded from.
  // Otherwise the surviving twin would return at the next load, which the reopened store below
  // checks.
  ASSERT_TRUE(std::holds_alternative<RemovedKeyboard>(
      remove_custom_keyboard(*store, recorder_.events(), "custom_kb:twin")));
  EXPECT_FALSE(std::filesystem::exists(dir() / "twin-a.pavokb"));
  EXPECT_FALSE(std::filesystem::exists(dir() / "twin-b.pavokb"));
  EXPECT_EQ(open()->keyboards_.count("twin"), 0u) << "a second file must not bring it back";
  // Replacing a keyboard loaded from a stray name leaves only the new file.
  ASSERT_TRUE(std::holds_alternative<ordered_json>(store_custom_keyboard(*store, keyboard("moved", 2, {{"name", "New"}}))));
  // If the stray file stayed beside the new one, two files would claim the id "moved" and a later
  // load could bring back the old name.
  EXPECT_FALSE(std::filesystem::exists(dir() / "elsewhere.pavokb"));
  EXPECT_EQ(open()->keyboards_.at("moved").payload.name, "New");
}

TEST_F(KeyboardStoreTest, AFolderOpenToOthersIsMadePrivateAtLoad) {
  std::filesystem::create_directories(dir());
  ASSERT_FALSE(write_file_atomically(dir() / "k1.pavokb", keyboard("k1")));
  // Owner may do everything, group and others may read and enter. The mode is set after the file
  // is written, so the load meets a folder that already exists with these rights.
  std::filesystem::permissions(dir(), std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                          std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                          std::filesystem::perms::others_exec);
  auto store = open();
  // Masking with perms::all keeps the nine ordinary permission bits and ignores special ones such
  // as setgid, which a parent folder can pass on.
  EXPECT_EQ(std::filesystem::status(dir()).permissions() & std::filesystem::perms::all, std::filesystem::perms::owner_all)
      << "0755 becomes 0700";
  EXPECT_EQ(store->keyboards_.count("k1"), 1u) << "and its keyboards load";
}

TEST_F(KeyboardStoreTest, ListsNewestFirstThenByName) {
  std::filesystem::create_directories(dir());
  // "b2" and "c3" share the name Beta on purpose, so the expected order also covers a tie in both
  // time and name.
  const std::pair<const char*, const char*> files[] = {{"old", "Zed"}, {"b2", "Beta"}, {"a1", "Alpha"}, {"c3", "Beta"}};
  for (const auto& [id, name] : files) ASSERT_FALSE(write_file_atomically(dir() / (std::string(id) + ".pavokb"), keyboard(id, 2, {{"name", name}})));
  // The times are set explicitly because files written in quick succession would have nearly equal
  // ones. "old" gets 1000 and the other three get 2000, which puts "old" last and leaves the rest
  // to be ordered by name.
  testing::set_mtime(dir() / "old.pavokb", 1000);
  for (const char* id : {"b2", "a1", "c3"}) testing::set_mtime(dir() / (std::string(id) + ".pavokb"), 2000);
  auto store = open();
  EXPECT_EQ(raw_ids(snapshot_custom_keyboards(*store)), (std::vector<std::string>{"a1", "b2", "c3", "old"}));
  // The import time of a loaded keyboard is taken from the modification time of its file, so the
  // 1000 set above comes back unchanged.
  EXPECT_EQ(snapshot_custom_keyboards(*store)[3]["importedAt"], 1000);
}

TEST_F(KeyboardStoreTest, DeleteByEitherIdOnce) {
  auto store = open();
  struct Row {
    const char* name;
    const char* text;
    bool found;
  };
  // Outer whitespace is dropped before the prefix is cut off. Whitespace after the prefix stays
  // part of the id, so "custom_kb: clacky" looks for " clacky" and finds nothing.
  const Row rows[] = {
      {"list id", "custom_kb:clacky", true},
      {"bare id", "clacky", true},
      {"space before the prefix", "  custom_kb:clacky", true},
      {"space after the prefix", "custom_kb: clacky", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Stored afresh for each row, since a successful row deletes it. The last row finds nothing
    // and leaves "clacky" in place for the deletion after the loop.
    ASSERT_TRUE(std::holds_alternative<ordered_json>(store_custom_keyboard(*store, keyboard("clacky"))));
    // The count is taken after storing, so the difference below belongs to the removal alone: one
    // event when found, none otherwise.
    const size_t before = recorder_.sent().size();
    auto result = remove_custom_keyboard(*store, recorder_.events(), row.text);
    EXPECT_EQ(std::holds_alternative<RemovedKeyboard>(result), row.found);
    EXPECT_EQ(recorder_.sent().size(), before + (row.found ? 1 : 0));
  }
  ASSERT_TRUE(std::holds_alternative<RemovedKeyboard>(
      remove_custom_keyboard(*store, recorder_.events(), "clacky")));
  const size_t before = recorder_.sent().size();
  EXPECT_EQ(std::get<std::string>(remove_custom_keyboard(*store, recorder_.events(), "clacky")),
            "未找到要删除的自定义键盘");
  EXPECT_EQ(recorder_.sent().size(), before) << "a failed delete announces nothing";
}

TEST_F(KeyboardStoreTest, MarketCopiesBelongToTheirAccount) {
  auto store = open();
  // This package has schema version 2 and no signature, so it is refused as a market copy even
  // though an ordinary import would take it.
  EXPECT_EQ(std::get<std::string>(install_keyboard_for_session(*store, keyboard("free"), "u1")),
            "云端同步的广场键盘必须是官方签名的广场键盘包（v3）");
  // Both packages are correctly signed and fail only on the work id. The id becomes part of the
  // copy's id and file name, as in "market.m3.pavokb", so null and an id with a slash are both
  // refused.
  for (const ordered_json& work : {ordered_json{{"marketplaceId", nullptr}}, ordered_json{{"marketplaceId", "a/b"}}})
    EXPECT_EQ(std::get<std::string>(install_keyboard_for_session(*store, keyboard("nameless", 3, work), "u1")),
              "广场键盘包缺少有效的作品 ID");
  ASSERT_TRUE(std::holds_alternative<ordered_json>(
      install_keyboard_for_session(*store, keyboard("mine", 3, {{"marketplaceId", "m1"}, {"keyboardVersion", 4}}), "u1")));
  ASSERT_TRUE(std::holds_alternative<ordered_json>(
      install_keyboard_for_session(*store, keyboard("gone", 3, {{"marketplaceId", "m2"}}), "u1")));
  ASSERT_TRUE(std::holds_alternative<ordered_json>(
      install_keyboard_for_session(*store, keyboard("theirs", 3, {{"marketplaceId", "m3"}}), "u2")));
  ASSERT_TRUE(std::holds_alternative<ordered_json>(store_custom_keyboard(*store, keyboard("local"))));
  // Without an account there are no installed copies to report, whatever the store holds.
  EXPECT_TRUE(installed_keyboard_ids(*store, std::nullopt).empty());
  // The result is keyed by work id and limited to the account's own copies, so u1 sees m1 and m2
  // but not u2's m3. The stored id is "market.m1", not the package id "mine".
  const auto installed = installed_keyboard_ids(*store, "u1");
  ASSERT_EQ(installed.size(), 2u);
  EXPECT_EQ(installed.at("m1").id, "market.m1");
  EXPECT_EQ(installed.at("m1").keyboard_version, 4u);
  // Sorted here because this check is about which keyboards are listed, not about their order.
  auto seen = raw_ids(snapshot_custom_keyboards(*store));
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"local", "market.m1", "market.m2", "market.m3"}))
      << "every stored keyboard is listed, another account's copy too";
  // A market package the user imported from a file is the user's own: no sync removes it.
  ASSERT_TRUE(std::holds_alternative<ordered_json>(
      store_custom_keyboard(*store, keyboard("filed", 3, {{"marketplaceId", "m4"}}))));
  // The set names the works to keep and the return value counts removals. Of u1's m1 and m2 only
  // m2 is missing from the set, so one copy goes.
  EXPECT_EQ(reconcile_market_keyboards(*store, "u1", {"m1"}), 1u) << "the unpinned copy only";
  EXPECT_EQ(store->keyboards_.count("filed"), 1u);
  // An empty set keeps nothing, so u1's last copy goes as well. "filed" stays although it is a
  // signed market package, because it has no owner.
  EXPECT_EQ(reconcile_market_keyboards(*store, "u1", {}), 1u);
  auto left = raw_ids(snapshot_custom_keyboards(*store));
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"filed", "local", "market.m3"})) << "u1's sync leaves u2's copy";
  EXPECT_EQ(open()->keyboards_.at("market.m3").owner_account_id, "u2") << "the owner survives a restart";
  // A file imported by hand never claims an owner: it is the user's, under its package id.
  ASSERT_TRUE(std::holds_alternative<ordered_json>(
      store_custom_keyboard(*store, read_file(dir() / "market.m3.pavokb", kMaxKeyboardFileBytes).value())));
  const auto reloaded = open();
  EXPECT_FALSE(reloaded->keyboards_.at("theirs").owner_account_id);
  EXPECT_EQ(reloaded->keyboards_.at("market.m3").owner_account_id, "u2") << "and leaves the copy alone";
}

// The user's keyboard and the market copy of a work whose package has the same id, got in either order.
TEST_F(KeyboardStoreTest, AMarketCopyNeverTakesOrRemovesAnImportedKeyboard) {
  struct Row {
    const char* name;
    uint32_t imported_schema;
    bool market_first;
  };
  // Each row pairs the schema of the user's own file with the order in which the two keyboards
  // arrive.
  const Row rows[] = {{"community keyboard, imported first", 2, false},
                      {"community keyboard, imported after", 2, true},
                      {"market package from a file, imported first", 3, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Rows share one temporary folder, so it is emptied to keep an earlier row's files from
    // loading into the next store.
    std::filesystem::remove_all(dir());
    auto store = open();
    // Both packages carry the package id "shared-id" but different work ids, k-own and k-shared.
    // Storing both under the package id would make one overwrite the other.
    const std::string own = keyboard("shared-id", row.imported_schema, {{"name", "My own keyboard"}, {"marketplaceId", "k-own"}});
    const std::string market = keyboard("shared-id", 3, {{"name", "Market one"}, {"marketplaceId", "k-shared"}});
    const auto get = [&] { return install_keyboard_for_session(*store, market, "u1"); };
    const auto import = [&] { return import_keyboard_package(*store, recorder_.events(), b64(own)); };
    if (row.market_first) ASSERT_TRUE(std::holds_alternative<ordered_json>(get()));
    auto imported = import();
    ASSERT_TRUE(std::holds_alternative<ordered_json>(imported));
    // Nothing is replaced even when the market copy came first, because that copy is held as
    // "market.k-shared" and leaves "shared-id" free.
    EXPECT_EQ(std::get<ordered_json>(imported)["replaced"], false);
    if (!row.market_first) ASSERT_TRUE(std::holds_alternative<ordered_json>(get()));

    // The lambda captures the `store` variable by reference, so after the reopening below it reads
    // the new store.
    const auto names = [&] {
      std::map<std::string, std::string> out;
      for (const auto& info : snapshot_custom_keyboards(*store)) out[info["id"]] = info["name"];
      return out;
    };
    const std::map<std::string, std::string> both{{"custom_kb:shared-id", "My own keyboard"},
                                                  {"custom_kb:market.k-shared", "Market one"}};
    EXPECT_EQ(names(), both);
    EXPECT_EQ(read_file(dir() / "shared-id.pavokb", kMaxKeyboardFileBytes), own) << "the user's file is untouched";
    EXPECT_EQ(installed_keyboard_ids(*store, "u1").at("k-shared").id, "market.k-shared");
    // Unpinned: the next sync removes the copy it installed and nothing else, now and after a restart.
    EXPECT_EQ(reconcile_market_keyboards(*store, "u1", {}), 1u);
    EXPECT_EQ(read_file(dir() / "shared-id.pavokb", kMaxKeyboardFileBytes), own);
    store = open();
    EXPECT_EQ(names(), (std::map<std::string, std::string>{{"custom_kb:shared-id", "My own keyboard"}}));
  }
}

// Copies stored under their package id by an earlier version (with the owner record) still load, as market
// copies, and move to their own file so an import of that id cannot write over them.
TEST_F(KeyboardStoreTest, EarlierMarketCopiesLoadAndMoveToTheirOwnFile) {
  std::filesystem::create_directories(dir());
  // The owner is added to the envelope, outside payloadB64. The signature covers only the header
  // line and the payload text, so it still holds.
  const auto earlier = [](const std::string& bytes, const char* owner) {
    auto envelope = ordered_json::parse(bytes);
    envelope[packages::kOwnerAccountKey] = owner;
    // Indented output differs from the builder's compact form. A move that rewrote the envelope
    // compactly would therefore fail the byte comparison below.
    return envelope.dump(2);
  };
  const std::string copy = earlier(keyboard("local-kb-amber", 3, {{"marketplaceId", "kb-amber"}}), "u1");
  ASSERT_FALSE(write_file_atomically(dir() / "local-kb-amber.pavokb", copy));
  // A community keyboard put under a copy's file name by hand is the user's and is never written over.
  const std::string handmade = keyboard("handmade");
  ASSERT_FALSE(write_file_atomically(dir() / "market.kb-mint.pavokb", handmade));
  auto store = open();
  EXPECT_EQ(installed_keyboard_ids(*store, "u1").at("kb-amber").id, "market.kb-amber");
  EXPECT_FALSE(std::filesystem::exists(dir() / "local-kb-amber.pavokb"));
  EXPECT_EQ(read_file(dir() / "market.kb-amber.pavokb", kMaxKeyboardFileBytes), copy) << "moved as it was";
  // The copy would need the file "market.kb-mint.pavokb", which the handmade keyboard occupies.
  // The install must fail rather than overwrite it.
  EXPECT_EQ(std::get<std::string>(install_keyboard_for_session(
                *store, keyboard("mint", 3, {{"marketplaceId", "kb-mint"}}), "u1")),
            "写入键盘文件失败：文件名已被另一把键盘占用");
  EXPECT_EQ(read_file(dir() / "market.kb-mint.pavokb", kMaxKeyboardFileBytes), handmade);
  // The old file has moved away, so this import gets "local-kb-amber.pavokb" to itself. The sync
  // that follows removes the market copy, and the import survives.
  ASSERT_TRUE(std::holds_alternative<ordered_json>(store_custom_keyboard(*store, keyboard("local-kb-amber"))));
  EXPECT_EQ(reconcile_market_keyboards(*store, "u1", {}), 1u);
  auto left = raw_ids(snapshot_custom_keyboards(*open()));
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"handmade", "local-kb-amber"}));
}

TEST_F(KeyboardStoreTest, UnusableLockFailsEveryOperation) {
  auto store = open();
  // One keyboard is stored first, so the empty list and the zero below come from the failed lock
  // and not from an empty store.
  ASSERT_TRUE(std::holds_alternative<ordered_json>(store_custom_keyboard(*store, keyboard("k1", 3))));
  store->lock().mark_failed();
  EXPECT_EQ(std::get<std::string>(store_custom_keyboard(*store, keyboard("k2"))), "键盘存储锁异常");
  EXPECT_EQ(std::get<std::string>(remove_custom_keyboard(*store, recorder_.events(), "k1")),
            "键盘存储锁异常");
  // The list and the sync have no error text to return, so a failed lock shows as an empty list
  // and as zero removals.
  EXPECT_TRUE(snapshot_custom_keyboards(*store).empty());
  EXPECT_EQ(reconcile_market_keyboards(*store, "u1", {}), 0u);
  EXPECT_TRUE(recorder_.sent().empty());
}

TEST_F(KeyboardStoreTest, WriteFailureLeavesTheMapAlone) {
  // A regular file sits at the folder's path, so creating the folder fails with "Not a directory".
  // Opening the store must still work, and only the later write reports the error.
  ASSERT_FALSE(write_file_atomically(folder_.path() / "keyboards", "a file where the folder should be"));
  auto store = open();
  auto result = store_custom_keyboard(*store, keyboard("k1"));
  ASSERT_TRUE(std::holds_alternative<std::string>(result));
  EXPECT_EQ(std::get<std::string>(result), "写入键盘文件失败：failed to create data directory: Not a directory (os error 20)");
  EXPECT_TRUE(snapshot_custom_keyboards(*store).empty());
  // Once the temporary file is written, a target that cannot be replaced is a failure to save it.
  std::filesystem::remove(folder_.path() / "keyboards");
  // The target name is taken by a directory that is not empty. Neither the rename nor the direct
  // write can replace it, so the message carries both failures.
  std::filesystem::create_directories(dir() / "k1.pavokb" / "x");
  EXPECT_EQ(std::get<std::string>(store_custom_keyboard(*store, keyboard("k1"))),
            "保存键盘文件失败：failed to commit file atomically: rename failed (Is a directory (os error 21)); direct "
            "write failed (Is a directory (os error 21))");
  EXPECT_TRUE(snapshot_custom_keyboards(*store).empty());
  // A store without a folder can still be constructed and reports the problem when something is to
  // be stored.
  CustomKeyboardStore homeless(std::nullopt, test_public_key_hex());
  EXPECT_EQ(std::get<std::string>(store_custom_keyboard(homeless, keyboard("k1"))), "写入键盘文件失败：无法定位键盘目录");
}

TEST_F(KeyboardStoreTest, FallbackFolderIsPrivateNotSharedTmp) {
  Environment env;
  env.home = "/tmp";  // a data folder that would land in the shared /tmp
  // The runtime folder points into the test's own temporary folder, so the fallback can be
  // inspected and is cleaned up with it.
  env.xdg_runtime_dir = (folder_.path() / "run").string();
  const auto fallback = keyboards_dir(env);
  ASSERT_TRUE(fallback);
  EXPECT_EQ(fallback->parent_path(), folder_.path() / "run" / kAppIdentifier);
  // The test never creates this folder, so keyboards_dir itself must have made it, with access for
  // the owner alone.
  EXPECT_EQ(std::filesystem::status(fallback->parent_path()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  Environment normal;
  normal.home = folder_.path().string();
  EXPECT_EQ(keyboards_dir(normal), folder_.path() / ".local/share" / kAppIdentifier / "keyboards");
}

}  // namespace
}  // namespace pawvella
