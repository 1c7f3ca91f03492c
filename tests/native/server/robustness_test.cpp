// Malformed requests get a JSON refusal with a message, and the server keeps serving.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "api_helpers.h"

namespace pawvella::testing {
namespace {

// Broken or unusual requests are sent to a real server to check the exact status, the JSON shape
// of the refusal and that later requests still work. Table-driven rows cover bodies that an
// ordinary client can send, through ServerProcess::send. Requests that stop after the head need a
// raw TLS connection instead, which head_only_exchange provides by returning the reply as unparsed
// text. The last test checks routing under a configured prefix, with one token used on both forms
// of a path.
TEST(Robustness, MalformedRequestsAreRefusedInJson) {
  TempDir dir;
  ServerProcess server(dir.path(), {"--code-cooldown", "0", "--body-limit", "65536"});
  const std::string token = sign_in(server, "rob@example.com");
  ASSERT_FALSE(token.empty());
  struct Row {
    const char* name;
    const char* method;
    std::string path;
    std::string body;
    // Rows for routes that need an account carry the token, so that the 400 they expect comes from
    // the body and not from a missing sign-in.
    bool signed_in;
    int status;
  };
  // Each row should fail for its named reason alone. The nested one is only 200 bytes, far below
  // the body limit, so depth is what refuses it; the too large one is well-formed JSON of 70012
  // bytes against a limit of 65536.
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
    // Stop the test here when the reply is not an object: the lines below index it by key, and
    // send turns a reply that is not JSON into null.
    ASSERT_TRUE(reply.body.is_object()) << reply.raw;
    EXPECT_EQ(reply.body["ok"], false);
    ASSERT_TRUE(reply.body["message"].is_string());
    EXPECT_FALSE(reply.body["message"].get<std::string>().empty());
  }
  // The same process and token still work after all the rows.
  EXPECT_EQ(server.send("GET", "/v1/auth/me", {}, token).status, 200);
  // The duplicate-key and byte-order-mark rows name these addresses, so a count of zero shows that
  // neither request was partly carried out by mailing a code.
  EXPECT_EQ(server.mails_to("a@example.com") + server.mails_to("b@example.com"), 0u);
}

// Sends the request's head only over TLS and reads the reply until the server closes (empty when no
// reply came within 5 s).
std::string head_only_exchange(const ServerProcess& server, const std::string& head) {
  std::string reply;
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  SSL_CTX_load_verify_locations(ctx, server.ca_file().c_str(), nullptr);
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  // With this timeout a silent server makes SSL_read fail after 5 s, which ends the read loop
  // instead of hanging the test.
  timeval wait{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(server.port()));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  SSL* ssl = SSL_new(ctx);
  // The steps run in order and stop at the first failure, so a failed connect, handshake or write
  // leaves the reply empty.
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && SSL_set_fd(ssl, fd) == 1 &&
      SSL_connect(ssl) == 1 && SSL_write(ssl, head.data(), static_cast<int>(head.size())) > 0) {
    char buffer[4096];
    // SSL_read gives zero or less on close, timeout or error alike; whatever arrived before that
    // is kept.
    for (int n; (n = SSL_read(ssl, buffer, sizeof buffer)) > 0;) reply.append(buffer, static_cast<size_t>(n));
  }
  SSL_free(ssl);
  // SSL_set_fd leaves the socket owned by the caller, so SSL_free does not close it.
  close(fd);
  SSL_CTX_free(ctx);
  return reply;
}

// A chunked or compressed body would be read whole, past the body limit: both are refused before the
// body is read, and the connection is closed after the refusal.
TEST(Robustness, BodiesWithoutABoundedLengthAreRefusedUnread) {
  TempDir dir;
  ServerProcess server(dir.path(), {"--code-cooldown", "0", "--body-limit", "65536"});
  struct Row {
    const char* name;
    const char* header;
    const char* status_line;
  };
  const Row rows[] = {
      {"chunked", "Transfer-Encoding: chunked", "HTTP/1.1 411 "},
      {"chunked beside a length", "Transfer-Encoding: chunked\r\nContent-Length: 20", "HTTP/1.1 411 "},
      {"gzip", "Content-Encoding: gzip\r\nContent-Length: 20", "HTTP/1.1 415 "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The blank line ends the head and nothing follows. A server that waited for the body would
    // send nothing, and the empty text would fail the status line check.
    const std::string reply = head_only_exchange(
        server,
        std::string("POST /v1/auth/send-code HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n") +
            row.header + "\r\n\r\n");
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    ASSERT_EQ(reply.rfind(row.status_line, 0), 0u) << reply;
    EXPECT_NE(reply.find("\r\nConnection: close\r\n"), std::string::npos) << reply;
    // The 4 skips the blank line's own CR LF CR LF. Parsing without exceptions gives a discarded
    // value for bad JSON, which the is_object check then catches.
    const Json body = Json::parse(reply.substr(reply.find("\r\n\r\n") + 4), nullptr, false);
    ASSERT_TRUE(body.is_object()) << reply;
    EXPECT_EQ(body["ok"], false);
    EXPECT_TRUE(body["message"].is_string());
  }
  EXPECT_EQ(server.send_json("POST", "/v1/auth/send-code", {{"email", "still@example.com"}}).status, 200);
}

TEST(Robustness, EveryRouteIsServedUnderThePrefixToo) {
  TempDir dir;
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
  // A path under some other prefix is not served, so the server does not simply ignore leading
  // segments.
  EXPECT_EQ(server.send("GET", "/other/v1/auth/me", {}, token).status, 404);
}

}  // namespace
}  // namespace pawvella::testing
