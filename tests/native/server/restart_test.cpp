// A restarted server keeps every account, session, synced state and skin backup.
#include <fstream>

#include <gtest/gtest.h>

#include "api_helpers.h"
#include "package_builder.h"

namespace pawvella::testing {
namespace {

TEST(Restart, KeepsAccountsSessionsAndSyncedState) {
  TempDir dir;
  // Codes are hashed with a pepper; one kept in a file outlives the process.
  std::ofstream(dir.path() / "pepper") << "a pepper kept for the test run\n";
  ServerProcess server(dir.path(), {"--code-cooldown", "0", "--skin-public-key", test_public_key_hex(),
                                    "--otp-pepper-file", (dir.path() / "pepper").string()});
  const std::string token = sign_in(server, "per@example.com");
  ASSERT_FALSE(token.empty());
  ASSERT_EQ(server.send_json("POST", "/v1/auth/set-password", {{"new_password", "kept-secret"}}, token).status, 200);
  ASSERT_EQ(server.send_json("PATCH", "/v1/auth/profile", {{"display_name", "Per"}}, token).status, 200);
  const Json shop{{"stars", 8}, {"lifetimeStars", 9}, {"lifetimeKeystrokes", 40}, {"unlockedIds", {"scarf"}}};
  const Json push{{"device_hash", device(1)},  {"device_label", "Windows"}, {"sync_nonce", "r-1"},   {"shop", shop},
                  {"delta_lifetime_stars", 9}, {"delta_spent_stars", 1},    {"delta_keystrokes", 40}};
  const HttpReply pushed = server.send_json("POST", "/v1/sync/push", push, token);
  ASSERT_EQ(pushed.status, 200);
  Json prefs = push;
  prefs.update({{"sync_nonce", "r-2"}, {"force_preferences", true}, {"sync_settings", true}, {"settings", {{"a", 1}}}});
  ASSERT_EQ(server.send_json("POST", "/v1/sync/push", prefs, token).status, 200);
  const std::string file = package_file("skin", "kept", 4);
  ASSERT_EQ(server.send_json("PUT", "/v1/sync/skins/kept", {{"package_b64", b64(file)}}, token).status, 200);
  // A code mailed before the restart still works after it.
  ASSERT_EQ(server.send_json("POST", "/v1/auth/send-code", {{"email", "per@example.com"}}).status, 200);
  const std::string code = server.take_mailed_code("per@example.com");

  const Json me_before = server.send("GET", "/v1/auth/me", {}, token).body;
  const Json pull_before = server.send("POST", "/v1/sync/pull", {}, token).body;
  const Json skins_before = server.send("GET", "/v1/sync/skins", {}, token).body;
  server.restart();

  EXPECT_EQ(server.send("GET", "/v1/auth/me", {}, token).body, me_before);
  EXPECT_EQ(server.send("POST", "/v1/sync/pull", {}, token).body, pull_before);
  EXPECT_EQ(server.send("GET", "/v1/sync/skins", {}, token).body, skins_before);
  EXPECT_EQ(server.send("GET", "/v1/sync/skins/kept", {}, token).body["skin"]["package_b64"], b64(file));
  EXPECT_EQ(server.send("GET", "/v1/auth/sessions", {}, token).body["sessions"].size(), 1u);
  // The retried push is still known (nothing counted twice; the reply is built from the stored record),
  // and the known device still signs in by password.
  const HttpReply retried = server.send_json("POST", "/v1/sync/push", push, token);
  EXPECT_EQ(retried.body["cursor"], pushed.body["cursor"]);
  EXPECT_EQ(retried.body["snapshot"]["shop"], pushed.body["snapshot"]["shop"]);
  EXPECT_EQ(server.send_json("POST", "/v1/auth/login-password", login_body("per@example.com", "kept-secret", 1)).status,
            200);
  EXPECT_EQ(server.send_json("POST", "/v1/auth/verify-code", verify_body("per@example.com", code, 2)).status, 200);
}

}  // namespace
}  // namespace pawvella::testing
