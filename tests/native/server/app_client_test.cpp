// The app's own API client and record readers against the real server: the records the server sends
// are the ones the app reads.
#include <cstring>

#include <gtest/gtest.h>

#include "account/account_status.h"
#include "account/api_client.h"
#include "api_helpers.h"

namespace pawvella::testing {
namespace {

class AppClient : public ::testing::Test {
 protected:
  static ApiConfig config_for(const ServerProcess& server) {
    install_tls_crypto_provider();
    ApiConfig config;
    // The server's default prefix is the path of the app's first built-in base.
    const std::string site = kDefaultPrimaryApiBase;
    config.primary_base = server.base() + site.substr(site.find('/', std::strlen("https://")));
    config.secondary_base = server.base();
    config.extra_ca_file = server.ca_file().string();
    return config;
  }
  // One request through the client; the reply of a status below 500, with a failure when none came.
  ApiResponse call(HttpMethod method, const std::string& path, std::optional<Json> body,
                   std::optional<std::string> token = std::nullopt) {
    ApiRequest request;
    request.method = method;
    request.path = path;
    request.body = std::move(body);
    request.session_token = std::move(token);
    request.reject_duplicate_keys = true;
    ApiResult result = client_.request(request);
    if (auto* error = std::get_if<std::string>(&result)) {
      ADD_FAILURE() << path << ": " << *error;
      return {};
    }
    return std::get<ApiResponse>(result);
  }

  TempDir dir_;
  ServerProcess server_{dir_.path(), quick_codes()};
  ApiClient client_{config_for(server_)};
};

TEST_F(AppClient, SignInStatusAndSyncCursorReadAsTheAppReadsThem) {
  ASSERT_EQ(call(HttpMethod::kPost, "/v1/auth/send-code", Json{{"email", "app@example.com"}}).status, 200);
  const std::string code = server_.take_mailed_code("app@example.com");
  const ApiResponse verified = call(HttpMethod::kPost, "/v1/auth/verify-code", verify_body("app@example.com", code, 1));
  ASSERT_EQ(verified.status, 200);
  const auto user = read_account_user(verified.reply["user"]);
  ASSERT_TRUE(user.has_value()) << verified.reply.dump();
  EXPECT_EQ(user->email, "app@example.com");
  EXPECT_FALSE(user->has_password);
  const std::string token = verified.reply["session_token"];

  const Json push{
      {"device_hash", device(1)},     {"device_label", "Windows"},
      {"sync_nonce", "d-00000001-1"}, {"sync_cosmetics", false},
      {"sync_settings", false},       {"shop", {{"stars", 6}, {"lifetimeStars", 6}, {"lifetimeKeystrokes", 3}}},
      {"delta_lifetime_stars", 6},    {"delta_spent_stars", 0},
      {"delta_keystrokes", 3}};
  const ApiResponse pushed = call(HttpMethod::kPost, "/v1/sync/push", push, token);
  ASSERT_EQ(pushed.status, 200);
  const auto cursor = read_sync_cursor(pushed.reply["cursor"]);
  ASSERT_TRUE(cursor.has_value());
  EXPECT_EQ(cursor->last_lifetime_stars, 6u);
  EXPECT_EQ(cursor->last_lifetime_keystrokes, 3u);
  EXPECT_EQ(cursor->last_revision, 1u);

  const ApiResponse me = call(HttpMethod::kGet, "/v1/auth/me", std::nullopt, token);
  const auto status = read_auth_me_reply(me.reply);
  ASSERT_TRUE(status.has_value()) << me.reply.dump();
  EXPECT_TRUE(status->authenticated);
  EXPECT_EQ(status->user, user);
  ASSERT_TRUE(status->cloud_summary.has_value());
  EXPECT_EQ(status->cloud_summary->stars, 6u);

  // The client sends bodiless POST and DELETE requests without a Content-Length.
  const ApiResponse pulled = call(HttpMethod::kPost, "/v1/sync/pull", std::nullopt, token);
  EXPECT_EQ(pulled.reply, (Json{{"ok", true}, {"has_cloud_state", false}, {"snapshot", nullptr}}));
  EXPECT_EQ(call(HttpMethod::kDelete, "/v1/sync/skins/never-uploaded", std::nullopt, token).status, 200);
  ASSERT_EQ(call(HttpMethod::kPost, "/v1/auth/logout", std::nullopt, token).status, 200);
  const ApiResponse gone = call(HttpMethod::kGet, "/v1/auth/me", std::nullopt, token);
  EXPECT_EQ(gone.status, 401);
  const auto signed_out = read_auth_me_reply(gone.reply);
  ASSERT_TRUE(signed_out.has_value());
  EXPECT_FALSE(signed_out->authenticated);
}

}  // namespace
}  // namespace pawvella::testing
