// Malformed requests get a JSON refusal with a message, and the server keeps serving.
#include <gtest/gtest.h>

#include "api_helpers.h"

namespace pawvella::testing {
namespace {

TEST(Robustness, MalformedRequestsAreRefusedInJson) {
  ScratchDir dir;
  ServerProcess server(dir.path(), {"--code-cooldown", "0", "--body-limit", "65536"});
  const std::string token = sign_in(server, "rob@example.com");
  ASSERT_FALSE(token.empty());
  struct Row {
    const char* name;
    const char* method;
    std::string path;
    std::string body;
    bool signed_in;
    int status;
  };
  const Row rows[] = {
      {"not JSON", "POST", "/v1/auth/send-code", "{\"email\":", false, 400},
      {"empty body", "POST", "/v1/auth/send-code", "", false, 400},
      {"array", "POST", "/v1/auth/verify-code", "[1,2]", false, 400},
      {"bare string", "POST", "/v1/auth/login-password", "\"x\"", false, 400},
      {"duplicate key", "POST", "/v1/auth/send-code", R"({"email":"a@example.com","email":"b@example.com"})", false,
       400},
      {"invalid UTF-8", "POST", "/v1/auth/send-code", "{\"email\":\"\xff\xfe@example.com\"}", false, 400},
      {"byte-order mark", "POST", "/v1/auth/send-code", "\xEF\xBB\xBF{\"email\":\"a@example.com\"}", false, 400},
      {"nested too deep", "POST", "/v1/sync/push", std::string(100, '[') + std::string(100, ']'), true, 400},
      {"too large", "POST", "/v1/auth/send-code", "{\"email\":\"" + std::string(70000, 'a') + "\"}", false, 413},
      {"unknown route", "GET", "/v1/nothing/here", "", false, 404},
      {"wrong method", "GET", "/v1/auth/send-code", "", false, 404},
      {"profile not an object", "PATCH", "/v1/auth/profile", "null", true, 400},
      {"push body a number", "POST", "/v1/sync/push", "12", true, 400},
      {"skin body not JSON", "PUT", "/v1/sync/skins/abc", "package", true, 400},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const HttpReply reply = server.send(row.method, row.path, row.body, row.signed_in ? token : "");
    EXPECT_EQ(reply.status, row.status) << reply.raw;
    ASSERT_TRUE(reply.body.is_object()) << reply.raw;
    EXPECT_EQ(reply.body["ok"], false);
    ASSERT_TRUE(reply.body["message"].is_string());
    EXPECT_FALSE(reply.body["message"].get<std::string>().empty());
  }
  EXPECT_EQ(server.send("GET", "/v1/auth/me", {}, token).status, 200);
  EXPECT_EQ(server.mails_to("a@example.com") + server.mails_to("b@example.com"), 0u);
}

TEST(Robustness, EveryRouteIsServedUnderThePrefixToo) {
  ScratchDir dir;
  ServerProcess server(dir.path(), {"--code-cooldown", "0", "--route-prefix", "/pv-api"});
  const HttpReply sent = server.send_json("POST", "/pv-api/v1/auth/send-code", {{"email", "pre@example.com"}});
  ASSERT_EQ(sent.status, 200) << sent.raw;
  const std::string code = server.take_mailed_code("pre@example.com");
  const HttpReply verified =
      server.send_json("POST", "/pv-api/v1/auth/verify-code", verify_body("pre@example.com", code, 1));
  ASSERT_EQ(verified.status, 200);
  const std::string token = verified.body["session_token"];
  EXPECT_EQ(server.send("GET", "/pv-api/v1/auth/me", {}, token).status, 200);
  EXPECT_EQ(server.send("GET", "/v1/auth/me", {}, token).status, 200);
  EXPECT_EQ(server.send("GET", "/other/v1/auth/me", {}, token).status, 404);
}

}  // namespace
}  // namespace pawvella::testing
