// The account commands against the real pawvella-server: a sign-up by mailed code, a password set,
// a password sign-in from a second device through the new-device code, and one account per address
// however its letters are cased.
#include <gtest/gtest.h>

#include "account/account_cmds.h"
#include "platform/fake/fake_secret_store.h"
#include "server_process.h"

namespace pawvella::testing {
namespace {

// Plays the account commands through against a running server process, with two app instances
// where a second device is needed. The fixture starts the server and an ApiClient pointed at it,
// and each Device adds its own session file, device hash and manager. Codes are read from the mail
// the server sent, so a code has to be requested, or triggered by a password sign-in from a new
// device, before it can be taken. Announcements are dropped here, since these tests look at the
// manager and at the server's answers.
class NoPublisher final : public AccountPublisher {
 public:
  void emit_to_all(const std::string&, const nlohmann::ordered_json&) override {}
  void emit_custom_skins_updated() override {}
  void refresh_tray() override {}
};

// One app instance: its own session folder, device hash and manager.
struct Device {
  // The device hash is the first letter of the name repeated 64 times, so names must not be empty,
  // and two devices in one test need different first letters. The sync callback keeps this
  // pointer, so a Device must stay where it was built.
  Device(const TempDir& root, const std::string& name, const ApiClient& client)
      : manager(root.path() / (name + "-session.json"), std::make_shared<FakeSecretStore>(), std::nullopt),
        context{client, manager, publisher, std::string(64, name[0]), [this] {
                  // Stands in for the sync: it reports the manager's present status and asks the
                  // server for nothing.
                  SyncRunResult result;
                  result.status = manager.account_get_status();
                  return SyncRunOutcome(result);
                }} {}
  // Members are built in the order they are declared, so the manager and the publisher must stand
  // before the context that is made from them.
  AccountManager manager;
  NoPublisher publisher;
  AccountCommandContext context;
};

class SignInAgainstServer : public ::testing::Test {
 protected:
  // Both base addresses lead to the same server, one with /api in front of the path and one
  // without. The server's CA file is added so that the client can accept its certificate.
  static ApiConfig config_for(const ServerProcess& server) {
    ApiConfig config;
    config.primary_base = server.base() + "/api";
    config.secondary_base = server.base();
    config.extra_ca_file = server.ca_file().string();
    return config;
  }
  // The order matters: the server needs the folder and the client needs the running server's
  // address. They are destroyed in reverse, so the folder outlives the server.
  TempDir dir_{"pawvella-signin-server"};
  // Without a cooldown a test can ask for several codes in a row without waiting; the zero shows
  // up again as cooldownSeconds in the first answer.
  ServerProcess server_{dir_.path(), {"--code-cooldown", "0"}};
  ApiClient client_{config_for(server_)};
};

TEST_F(SignInAgainstServer, CodeSignUpPasswordAndASecondDevice) {
  Device first(dir_, "a", client_);
  const auto sent = account_send_otp(first.context, "  Mia@Example.com ");
  ASSERT_TRUE(sent.is_ok()) << sent.error_text();
  EXPECT_EQ(sent.to_json_text(), R"({"email":"mia@example.com","expiresIn":600,"cooldownSeconds":0})");
  const auto wrong = account_verify_otp(first.context, "mia@example.com", "000000");
  const std::string code = server_.take_mailed_code("mia@example.com");
  ASSERT_EQ(code.size(), 6u);
  // The guess could by chance be the mailed code, and then its refusal cannot be expected.
  if (code != "000000") {
    ASSERT_FALSE(wrong.is_ok());
    EXPECT_EQ(wrong.error_text(), "验证码不正确或已过期");
  }
  // The wrong attempt above must not have used up the mailed code, and capitals in the address
  // must still find it.
  const auto verified = account_verify_otp(first.context, "MIA@example.com", code);
  ASSERT_TRUE(verified.is_ok()) << verified.error_text();
  EXPECT_TRUE(first.manager.account_get_status().authenticated);

  // Seven characters, one below the lower limit of 8.
  const auto short_password = account_set_password(first.context, "1234567", std::nullopt);
  ASSERT_FALSE(short_password.is_ok());
  EXPECT_EQ(short_password.error_text(), "密码长度需在 8–72 位之间");
  // The account was created by a mailed code and has no password yet, so none has to be given as
  // the current one.
  const auto set = account_set_password(first.context, "correct horse", std::nullopt);
  ASSERT_TRUE(set.is_ok()) << set.error_text();
  EXPECT_TRUE(first.manager.account_get_status().user->has_password);

  const auto named = account_update_profile(first.context, "<b>猫</b>", "paw:#4F7D63");
  ASSERT_TRUE(named.is_ok()) << named.error_text();
  // The letters of the colour are lower-cased: #4F7D63 is stored as #4f7d63.
  EXPECT_EQ(first.manager.account_get_status().user->avatar_color, "paw:#4f7d63");

  Device second(dir_, "b", client_);
  // A wrong password gets the plain refusal even on a new device; the new-device answer follows
  // only for the right one.
  const auto refused = account_login_password(second.context, "mia@example.com", "wrong password");
  ASSERT_FALSE(refused.is_ok());
  EXPECT_EQ(refused.error_text(), "邮箱或密码不正确");
  const auto new_device = account_login_password(second.context, "mia@example.com", "correct horse");
  ASSERT_FALSE(new_device.is_ok());
  const std::string marker = kNewDeviceMarker;
  // Checked before the text is cut, because what follows the marker is parsed as JSON.
  ASSERT_EQ(new_device.error_text().rfind(marker, 0), 0u) << new_device.error_text();
  const auto prompt = nlohmann::json::parse(new_device.error_text().substr(marker.size()));
  EXPECT_EQ(prompt.at("code"), kNewDeviceCode);
  EXPECT_EQ(prompt.at("devCode"), nullptr) << "no code in replies outside development mode";
  EXPECT_EQ(prompt.at("email"), "mia@example.com");
  // No code was requested for this device by account_send_otp: the refused password sign-in made
  // the server mail one.
  const auto second_in = account_verify_otp(second.context, "mia@example.com", server_.take_mailed_code("mia@example.com"));
  ASSERT_TRUE(second_in.is_ok()) << second_in.error_text();

  const auto list = account_list_sessions(first.context);
  ASSERT_TRUE(list.is_ok()) << list.error_text();
  const auto sessions = nlohmann::json::parse(list.to_json_text()).at("sessions");
  ASSERT_EQ(sessions.size(), 2u);
  std::string other_id;
  for (const auto& session : sessions) {
    EXPECT_EQ(session.at("device_label"), kDeviceLabel);
    // The list was fetched by the first device, so the entry that is not current is the second
    // device's session.
    if (!session.at("is_current").get<bool>()) other_id = session.at("session_id");
  }
  ASSERT_TRUE(account_revoke_session(first.context, other_id, false).is_ok());
  EXPECT_EQ(nlohmann::json::parse(account_list_sessions(first.context).to_json_text()).at("sessions").size(), 1u);
  // The second device still holds its token, but the server has revoked the session, so the
  // request is refused while the local session stays.
  const auto after = account_list_sessions(second.context);
  ASSERT_FALSE(after.is_ok());
  EXPECT_TRUE(second.manager.signed_in()) << "a refused list never signs out";

  ASSERT_TRUE(account_logout(first.context).is_ok());
  EXPECT_FALSE(first.manager.signed_in());
}

TEST_F(SignInAgainstServer, CasedAddressesAreOneAccount) {
  // The server folds what it is sent as the app does, also when a client sends the capitals.
  Device device(dir_, "c", client_);
  // Goes to the server directly, because the app would have lower-cased and trimmed the address
  // before sending it.
  const auto upper = server_.send_json("POST", "/v1/auth/send-code", {{"email", " \u00c4NN@X.DE\u3000"}});
  ASSERT_EQ(upper.status, 200) << upper.raw;
  EXPECT_EQ(upper.body.at("email"), "\u00e4nn@x.de");
  const std::string code = server_.take_mailed_code("\u00e4nn@x.de");
  ASSERT_EQ(code.size(), 6u);
  const auto verified = account_verify_otp(device.context, "\u00e4nn@x.de", code);
  ASSERT_TRUE(verified.is_ok()) << verified.error_text();
  const std::string first_id = device.manager.account_get_status().user->id;

  ASSERT_TRUE(account_send_otp(device.context, "\u00c4nn@x.de").is_ok());
  // Again written with capitals, while the mail is looked up under the folded address. The same
  // user id at the end proves that no second account was created.
  const auto again = account_verify_otp(device.context, "\u00c4NN@X.de", server_.take_mailed_code("\u00e4nn@x.de"));
  ASSERT_TRUE(again.is_ok()) << again.error_text();
  EXPECT_EQ(device.manager.account_get_status().user->id, first_id);
}

}  // namespace
}  // namespace pawvella::testing
