// The skin and keyboard commands through the real dispatcher, with their stores in a temporary data folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <unistd.h>

#include "account/skin_cloud_account.h"
#include "commands/dispatcher.h"
#include "platform/fake/fake_secret_store.h"
#include "skins/keyboard_store.h"
#include "skins/skin_store.h"
#include "../skins/package_builder.h"

namespace pawvella {
namespace {

using namespace std::chrono_literals;

// Calls the skin and keyboard commands through the dispatcher, with both stores kept in a
// temporary folder and opened with the same test key. SetUp builds a new app for each test of the
// fixture: it fills the registry, installs the invoke handler and then hands over the two stores
// and a signed-out account manager. call() sends a command and waits for its answer as a pair of
// success flag and text. The tests after the fixture's own need no stores and check the cloud ids
// and the gateway by themselves.
constexpr const char* kTestKey = "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a";

class SkinBindings : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folder.
    home_ = std::filesystem::temp_directory_path() / ("pawvella-skin-bind-" + std::to_string(getpid()));
    // An earlier run that was cut short may have left a folder with the same process id, and the
    // tests count on empty stores.
    std::filesystem::remove_all(home_);
    Environment env;
    // Home and data home both point into the temporary folder, so the stores do not work on the
    // data of the user who runs the tests.
    env.home = home_;
    env.xdg_data_home = (home_ / "data").string();
    auto context = build_manifest_context(app_identity().version);
    app_ = AppHandle::create(std::get<ManifestContext>(context), env);
    auto registry = std::make_shared<CommandRegistry>();
    bind_skin_commands(*registry);
    registry_ = registry;
    app_.set_invoke_handler(make_invoke_handler(app_, registry));
    app_.manage(init_custom_skin_store(env, kTestKey));
    app_.manage(init_custom_keyboard_store(env, kTestKey));
    // No session path is given, so there is no session to load and the manager starts signed out.
    app_.manage(init_account_manager(std::nullopt, std::make_shared<FakeSecretStore>()));
  }
  // gtest runs this also after a failed ASSERT in the test body, so the folder is removed in that
  // case too.
  void TearDown() override { std::filesystem::remove_all(home_); }

  std::pair<bool, std::string> call(std::string name, std::string args = "{}") {
    // Held by the reply callback as well, so that an answer arriving after the timeout below still
    // finds its promise.
    auto answer = std::make_shared<std::promise<std::pair<bool, std::string>>>();
    auto future = answer->get_future();
    app_.invoke(Invocation{std::move(name), std::move(args), false, "settings",
                           InvokeReply([answer](bool ok, std::string payload) { answer->set_value({ok, payload}); })});
    if (future.wait_for(10s) != std::future_status::ready) return {false, "no answer"};
    return future.get();
  }

  std::filesystem::path home_;
  AppHandle app_;
  std::shared_ptr<CommandRegistry> registry_;
};

TEST_F(SkinBindings, EveryStoreCommandIsBound) {
  const auto unbound = registry_->unbound();
  for (const char* name : {"list_custom_skins", "inspect_custom_skin", "import_custom_skin", "delete_custom_skin",
                           "open_custom_skins_dir", "list_custom_keyboards", "import_custom_keyboard",
                           "delete_custom_keyboard"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(std::count(unbound.begin(), unbound.end(), name), 0);
  }
}

TEST_F(SkinBindings, FreshStoresListNothingAndRefuseBadInput) {
  // A store with nothing in it answers with an empty list and not with an error.
  EXPECT_EQ(call("list_custom_skins"), std::make_pair(true, std::string("[]")));
  EXPECT_EQ(call("list_custom_keyboards"), std::make_pair(true, std::string("[]")));
  // The text is not valid base64, so it must be refused while decoding. Only the presence of an
  // error text is checked, not its wording.
  const auto inspected = call("inspect_custom_skin", R"({"fileB64":"not base64!"})");
  EXPECT_FALSE(inspected.first);
  EXPECT_FALSE(inspected.second.empty());
  EXPECT_EQ(call("delete_custom_skin", R"({"skinId":"missing-skin"})"),
            std::make_pair(false, std::string("未找到该定制皮肤")));
  // call() sends an empty object by default, so the required key is missing, and the error must
  // name both the key and the command.
  const auto missing_arg = call("import_custom_keyboard");
  EXPECT_EQ(missing_arg.second,
            "invalid args `fileB64` for command `import_custom_keyboard`: command import_custom_keyboard missing "
            "required key fileB64");
}

// The keys of an answer's object (the first element of a list) in the order the page's text has them.
std::vector<std::string> keys_in_text(const std::string& text, const char* member = nullptr) {
  // ordered_json keeps the keys as they stand in the text. The plain json type would sort them and
  // hide a wrong order.
  nlohmann::ordered_json value = nlohmann::ordered_json::parse(text);
  // Throws on an empty list, so the caller must have imported something first. Assigning an
  // element to its own parent works because json's assignment takes its argument by value and
  // copies it before the old value goes.
  if (value.is_array()) value = value.at(0);
  if (member) value = value.at(member);
  std::vector<std::string> keys;
  for (const auto& [key, item] : value.items()) keys.push_back(key);
  return keys;
}

TEST_F(SkinBindings, AnswersReachThePageInTheRecordsKeyOrder) {
  // One list serves for the import answer and for the list command, so both must give the record
  // in the same form and order.
  const std::vector<std::string> keyboard_info = {"id",        "rawId",         "name",          "author",
                                                  "description", "keyboardVersion", "createdAt", "importedAt",
                                                  "isMarketplace", "marketplaceId", "allowRemix", "appearance",
                                                  "assets"};
  const std::vector<std::string> skin_info = {"id",          "rawId",     "skinVersion", "species",      "name",
                                              "author",      "description", "createdAt", "importedAt",   "isOfficial",
                                              "isMarketplace", "marketplaceSkinId", "allowRemix", "appearance",
                                              "assets"};
  // Base64 contains no quote or backslash, so the package can be pasted into the JSON arguments
  // without escaping.
  const auto keyboard = testing::b64(testing::package_file("keyboard", "k1", 2));
  const auto imported = call("import_custom_keyboard", R"({"fileB64":")" + keyboard + "\"}");
  ASSERT_TRUE(imported.first) << imported.second;
  EXPECT_EQ(keys_in_text(imported.second), (std::vector<std::string>{"keyboard", "replaced"}));
  EXPECT_EQ(keys_in_text(imported.second, "keyboard"), keyboard_info);
  // The fixture began with an empty store, so the first element is the keyboard just imported.
  EXPECT_EQ(keys_in_text(call("list_custom_keyboards").second), keyboard_info);

  const auto skin = testing::b64(testing::package_file("skin", "s1", 2));
  // Inspecting comes before the import and has an answer of its own, with fields on what an import
  // would replace and whether it is possible.
  const auto inspected = call("inspect_custom_skin", R"({"fileB64":")" + skin + "\"}");
  ASSERT_TRUE(inspected.first) << inspected.second;
  EXPECT_EQ(keys_in_text(inspected.second), (std::vector<std::string>{"skin", "willReplace", "previousVersion",
                                                                      "previousName", "textureSlots", "canImport",
                                                                      "blockReason"}));
  EXPECT_EQ(keys_in_text(inspected.second, "skin"), skin_info);
  // The same package as inspected above. The answer drops the fields about a possible import and
  // tells instead what was replaced.
  const auto added = call("import_custom_skin", R"({"fileB64":")" + skin + "\"}");
  ASSERT_TRUE(added.first) << added.second;
  EXPECT_EQ(keys_in_text(added.second), (std::vector<std::string>{"skin", "replaced", "previousVersion"}));
  EXPECT_EQ(keys_in_text(added.second, "skin"), skin_info);
  EXPECT_EQ(keys_in_text(call("list_custom_skins").second), skin_info);
}

TEST(CloudItemId, OnlyShortPlainIdsReachAPath) {
  struct Row {
    const char* id;
    bool ok;
  };
  // Letters, digits, the hyphen and the underscore pass. A slash, dots or a percent sign could
  // change the path the id is put into: "x%2F" holds an encoded slash. The empty id and letters
  // outside ASCII are refused too.
  const Row rows[] = {{"abc-DEF_123", true},   {"", false},      {"a/b", false}, {"..", false},
                      {"a b", false},          {"ключ", false}, {"x%2F", false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    EXPECT_EQ(is_cloud_item_id(row.id), row.ok);
  }
  // The limit is 64 characters: 64 pass and 65 do not.
  EXPECT_TRUE(is_cloud_item_id(std::string(64, 'a')));
  EXPECT_FALSE(is_cloud_item_id(std::string(65, 'a')));
}

TEST(CloudGateway, SignedOutMeansNoUserAndNothingSent) {
  auto context = build_manifest_context(app_identity().version);
  AppHandle app = AppHandle::create(std::get<ManifestContext>(context), Environment::from_process());
  // The gateway can be built without a manager and must then report no user instead of reaching
  // through the null pointer.
  AccountSkinCloudGateway without_manager(app, nullptr);
  EXPECT_EQ(without_manager.signed_in_user_id(), std::nullopt);
  // Here a manager exists but holds no session, and the answer has to be the same as without one.
  AccountSkinCloudGateway signed_out(app, init_account_manager(std::nullopt, std::make_shared<FakeSecretStore>()));
  EXPECT_EQ(signed_out.signed_in_user_id(), std::nullopt);
}

}  // namespace
}  // namespace pawvella
