// The command bodies: answers, events and the cloud requests they start through the gateway.
#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <thread>

#include "package_builder.h"
#include "platform/fake/fake_folder_opener.h"
#include "platform/linux/folder_opener_linux.h"
#include "skins/keyboard_cmds.h"
#include "skins/package_codec.h"
#include "skins/skin_cmds.h"
#include "support/eventually.h"
#include "store_fixture.h"
#include "util/atomic_file.h"

namespace pawvella {
namespace {

using nlohmann::ordered_json;
using testing::b64;
using testing::test_public_key_hex;

// Runs the skin and keyboard commands against real stores in a temporary folder and checks the
// answer, the events sent and the cloud requests started. The gateway here does no network work:
// it writes each request down as one line of text and lets a test choose who is signed in or make
// that question throw. A command changes the store, announces the new list through the recorder
// and asks the gateway for the user to decide whether the cloud should hear of it. Requests pile
// up across calls, so tests clear them where only the last command matters.
class FakeGateway final : public SkinCloudGateway {
 public:
  // Empty means signed out.
  std::optional<std::string> user;
  // When set, asking for the user throws, which is how the tests make a command fail partway.
  bool throw_on_read = false;
  // Kept in call order as "PUT id package", "DELETE id" or "UNPIN id". Comparing the whole list
  // also proves that nothing else was started.
  std::vector<std::string> requests;

  std::optional<std::string> signed_in_user_id() const override {
    if (throw_on_read) throw std::runtime_error("session unreadable");
    return user;
  }
  void start_skin_upload(const std::string& skin_id, const std::string& package_b64) override {
    requests.push_back("PUT " + skin_id + " " + package_b64);
  }
  void start_skin_delete(const std::string& skin_id) override { requests.push_back("DELETE " + skin_id); }
  void start_library_unpin(const std::string& item_id) override { requests.push_back("UNPIN " + item_id); }
};

std::string package(const char* kind, const std::string& id, uint32_t version) {
  return testing::package_file(kind, id, version);
}

// The temporary folder is declared first and so destroyed last, after the stores that point into
// it. GoogleTest makes a new fixture for each test, so no skins carry over.
class CommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    skins_ = load_skin_store(test_public_key_hex(), folder_.path() / "app", folder_.path() / "legacy");
    keyboards_ = std::make_shared<CustomKeyboardStore>(folder_.path() / "keyboards", test_public_key_hex());
  }
  testing::TempDir folder_;
  testing::EventRecorder recorder_;
  FakeGateway account_;
  std::shared_ptr<CustomSkinStore> skins_;
  std::shared_ptr<CustomKeyboardStore> keyboards_;
};

// Import works signed in or out; the session decides only whether an upload follows.
TEST_F(CommandTest, ImportUploadsCloudBackedSkinsOnlyWhenSignedIn) {
  auto signed_out = import_custom_skin_cmd(*skins_, recorder_.events(), account_, b64(package("skin", "cloudy", 4)));
  ASSERT_TRUE(signed_out.is_ok());
  EXPECT_TRUE(account_.requests.empty());
  account_.user = "u1";
  auto answer = import_custom_skin_cmd(*skins_, recorder_.events(), account_, b64(package("skin", "cloudy", 4)));
  ASSERT_TRUE(answer.is_ok());
  EXPECT_EQ(answer.value()["replaced"], true);
  // This is the replaced skin's own skinVersion, not the package format version, which is 4 here.
  EXPECT_EQ(answer.value()["previousVersion"], 2);
  EXPECT_EQ(answer.value()["skin"]["id"], "custom:cloudy");
  // The upload must carry the bytes that were stored on disk, so the expected request is built
  // from the file read back and not from the package handed in.
  const auto written = read_file(skin_file_path(folder_.path() / "app", "cloudy"), kMaxSkinFileBytes).value();
  EXPECT_EQ(account_.requests, std::vector<std::string>{"PUT cloudy " + b64(written)});
  ASSERT_TRUE(import_custom_skin_cmd(*skins_, recorder_.events(), account_, b64(package("skin", "market", 3))).is_ok());
  EXPECT_EQ(account_.requests.size(), 1u) << "only v4 skins are uploaded";
  // Three imports succeeded, one of them signed out, and each sent one event. The count is taken
  // before the refused import below.
  EXPECT_EQ(recorder_.sent().size(), 3u);
  const auto refused = import_custom_skin_cmd(*skins_, recorder_.events(), account_, "");
  EXPECT_EQ(refused.error_text(), "皮肤文件内容为空");
}

// A cloud-backed skin is deleted by its own id, a market skin is unpinned by its market id, and a
// community skin starts nothing.
TEST_F(CommandTest, DeleteStartsAtMostOneCloudTask) {
  account_.user = "u1";
  struct Row {
    const char* name;
    std::string package_id;
    uint32_t version;
    std::vector<std::string> requests;
  };
  const Row rows[] = {
      {"cloud-backed", "cloudy", 4, {"DELETE cloudy"}},
      {"market", "market", 3, {"UNPIN mk-1"}},
      {"community", "plain", 2, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(import_custom_skin_cmd(*skins_, recorder_.events(), account_, b64(package("skin", row.package_id, row.version))).is_ok());
    // Importing the version 4 row has already recorded a PUT, which must not count against the
    // delete.
    account_.requests.clear();
    auto answer = delete_custom_skin_cmd(*skins_, recorder_.events(), account_, "custom:" + row.package_id);
    ASSERT_TRUE(answer.is_ok());
    EXPECT_TRUE(answer.value().is_null());
    EXPECT_EQ(account_.requests, row.requests);
  }
  account_.user.reset();
  ASSERT_TRUE(import_custom_skin_cmd(*skins_, recorder_.events(), account_, b64(package("skin", "cloudy", 4))).is_ok());
  ASSERT_TRUE(delete_custom_skin_cmd(*skins_, recorder_.events(), account_, "cloudy").is_ok());
  EXPECT_TRUE(account_.requests.empty()) << "signed out: the tombstone stays, nothing is sent";
  // The skin is gone after the first delete, so a repeat is an error and not a silent success.
  EXPECT_EQ(delete_custom_skin_cmd(*skins_, recorder_.events(), account_, "cloudy").error_text(), "未找到该定制皮肤");
}

TEST_F(CommandTest, WorkerFailuresAnswerTheFixedTexts) {
  // Imported before the gateway starts throwing, so that the failing delete below has a real
  // keyboard it could have removed.
  ASSERT_TRUE(import_custom_keyboard_cmd(*keyboards_, recorder_.events(), b64(package("keyboard", "k1", 2))).is_ok());
  account_.throw_on_read = true;
  // The exception's own text, "session unreadable", must not reach the answer; each command has
  // one fixed message for an unexpected failure.
  EXPECT_EQ(import_custom_skin_cmd(*skins_, recorder_.events(), account_, b64(package("skin", "cloudy", 4))).error_text(),
            "导入自定义皮肤任务中断");
  EXPECT_EQ(delete_custom_skin_cmd(*skins_, recorder_.events(), account_, "cloudy").error_text(), "删除自定义皮肤任务中断");
  EXPECT_EQ(delete_custom_keyboard_cmd(*keyboards_, recorder_.events(), account_, "k1").error_text(),
            "删除键盘皮肤任务中断");
  EXPECT_EQ(testing::raw_ids(list_custom_keyboards_cmd(*keyboards_).value()), std::vector<std::string>{"k1"})
      << "a delete that failed removed nothing";
}

TEST_F(CommandTest, SkinListAndInspection) {
  EXPECT_EQ(list_custom_skins_cmd(*skins_).value(), nlohmann::json::array());
  ASSERT_TRUE(import_custom_skin_cmd(*skins_, recorder_.events(), account_, b64(package("skin", "mint", 2))).is_ok());
  EXPECT_EQ(list_custom_skins_cmd(*skins_).value(), recorder_.sent().back().second)
      << "the event carries the list the command answers";
  EXPECT_EQ(inspect_custom_skin_cmd(*skins_, b64(package("skin", "mint", 2))).value()["willReplace"], true);
  // With the skin lock unusable the list still answers, with an empty array, while inspection
  // reports an error. The lock stays failed, so this comes last.
  skins_->skins_lock().mark_failed();
  EXPECT_EQ(list_custom_skins_cmd(*skins_).value(), nlohmann::json::array());
  EXPECT_EQ(inspect_custom_skin_cmd(*skins_, b64(package("skin", "mint", 2))).error_text(), "读取皮肤状态失败，请重试");
}

TEST_F(CommandTest, KeyboardCommands) {
  account_.user = "u1";
  EXPECT_EQ(list_custom_keyboards_cmd(*keyboards_).value(), nlohmann::json::array());
  // The same package twice: the first pass adds it and the second replaces it.
  for (bool replaced : {false, true}) {
    auto answer = import_custom_keyboard_cmd(*keyboards_, recorder_.events(), b64(package("keyboard", "k1", 3)));
    ASSERT_TRUE(answer.is_ok());
    EXPECT_EQ(answer.value()["replaced"], replaced);
  }
  ASSERT_TRUE(import_custom_keyboard_cmd(*keyboards_, recorder_.events(), b64(package("keyboard", "k2", 2))).is_ok());
  EXPECT_EQ(recorder_.sent().size(), 3u);
  EXPECT_EQ(recorder_.sent().back().second, list_custom_keyboards_cmd(*keyboards_).value());
  // Signed in at this point, so only the absent market id explains why no request starts. The id
  // may be given with its "custom_kb:" prefix or, as below, without.
  ASSERT_TRUE(delete_custom_keyboard_cmd(*keyboards_, recorder_.events(), account_, "custom_kb:k2").is_ok());
  EXPECT_TRUE(account_.requests.empty()) << "a keyboard without a market id starts nothing";
  account_.user.reset();
  ASSERT_TRUE(delete_custom_keyboard_cmd(*keyboards_, recorder_.events(), account_, "k1").is_ok());
  EXPECT_TRUE(account_.requests.empty()) << "signed out: deleted locally only";
  // The signed-out delete removed the keyboard, so it has to be imported again to try the same
  // delete signed in.
  ASSERT_TRUE(import_custom_keyboard_cmd(*keyboards_, recorder_.events(), b64(package("keyboard", "k1", 3))).is_ok());
  account_.user = "u1";
  ASSERT_TRUE(delete_custom_keyboard_cmd(*keyboards_, recorder_.events(), account_, "k1").is_ok());
  EXPECT_EQ(account_.requests, std::vector<std::string>{"UNPIN kb-1"});
  // Remembered to show that a refused delete sends no event.
  const size_t events = recorder_.sent().size();
  EXPECT_EQ(delete_custom_keyboard_cmd(*keyboards_, recorder_.events(), account_, "k1").error_text(),
            "未找到要删除的自定义键盘");
  EXPECT_EQ(recorder_.sent().size(), events);
}

// A market copy installed for an account is listed and deletable whoever is signed in; only its owner's
// library hears of the delete.
TEST_F(CommandTest, MarketKeyboardsStayListedAndDeletableAfterSigningOut) {
  // Each row installs the same keyboard for account u1 and then changes who is signed in before
  // the delete.
  struct Row {
    const char* name;
    std::optional<std::string> signed_in;
    std::vector<std::string> requests;
  };
  const Row rows[] = {{"signed out", std::nullopt, {}},
                      {"signed in as another account", "u2", {}},
                      {"signed in as its owner", "u1", {"UNPIN kb-1"}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    account_.requests.clear();
    ASSERT_TRUE(std::holds_alternative<ordered_json>(install_keyboard_for_session(*keyboards_, package("keyboard", "k1", 3), "u1")));
    account_.user = row.signed_in;
    const auto listed = list_custom_keyboards_cmd(*keyboards_).value();
    // An installed market keyboard is listed under its market id, kb-1 with a "market." prefix,
    // and not under the package's own id k1.
    EXPECT_EQ(testing::raw_ids(listed), std::vector<std::string>{"market.kb-1"});
    // Passes back the id exactly as the list gave it, so listing and deleting must agree on its
    // form.
    ASSERT_TRUE(delete_custom_keyboard_cmd(*keyboards_, recorder_.events(), account_, listed[0]["id"]).is_ok());
    EXPECT_EQ(recorder_.sent().back().second, nlohmann::ordered_json::array());
    EXPECT_FALSE(std::filesystem::exists(folder_.path() / "keyboards" / "market.kb-1.pavokb"));
    EXPECT_EQ(account_.requests, row.requests);
  }
}

TEST_F(CommandTest, OpenFolderCommand) {
  FakeFolderOpener opener;
  EXPECT_TRUE(open_custom_skins_dir_cmd(*skins_, opener).is_ok());
  // Only the app folder is opened, although the store also has a legacy one.
  EXPECT_EQ(opener.opened(), std::vector<std::filesystem::path>{folder_.path() / "app"});
  opener.fail_with("boom");
  EXPECT_EQ(open_custom_skins_dir_cmd(*skins_, opener).error_text(), "打开皮肤目录失败：boom");
}

// Puts a small script named xdg-open first in reach and reads back the arguments it was given.
TEST_F(CommandTest, LinuxOpenerStartsXdgOpenWithTheFolderAsOneArgument) {
  const auto bin = folder_.path() / "bin";
  std::filesystem::create_directories(bin);
  const auto log = folder_.path() / "opened.txt";
  {
    // The script writes its argument count and first argument, joined by "|". The inner scope
    // closes the stream, so the whole script is on disk before it is run.
    std::ofstream script(bin / "xdg-open");
    script << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" << log.string() << "'\n";
  }
  ::chmod((bin / "xdg-open").c_str(), 0755);
  const char* old_path = std::getenv("PATH");
  // Copied into a string because a later setenv may invalidate the pointer getenv returned. The
  // old PATH is put back at the end for the tests that follow in this process.
  const std::string saved = old_path ? old_path : "";
  ::setenv("PATH", bin.c_str(), 1);
  LinuxFolderOpener opener;
  // A shell would split this name at the spaces and act on the semicolon and $(...). The expected
  // "1|" plus the full path holds only if it arrives as one untouched argument.
  const auto folder = folder_.path() / "a folder; with $(odd) chars";
  // A result that tests false means the program was started; a failure gives a value.
  EXPECT_FALSE(opener.open_folder(folder));
  ::setenv("PATH", (folder_.path() / "nothing-here").c_str(), 1);
  EXPECT_TRUE(opener.open_folder(folder)) << "a missing program is reported";
  ::setenv("PATH", saved.c_str(), 1);
  // The opener runs on its own: its line is whole once it ends.
  const std::string want = "1|" + folder.string();
  EXPECT_TRUE(testing::eventually([&] { return read_file(log, 4096) == want; })) << read_file(log, 4096).value_or("");
}

}  // namespace
}  // namespace pawvella
