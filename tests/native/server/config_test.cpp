// The configuration: file, command line, checks and the help text.
#include "config.h"
#include "http/api_server.h"

#include <algorithm>
#include <fstream>

#include <gtest/gtest.h>

#include "server_process.h"

namespace pawvella::server {
namespace {

using testing::TempDir;

// Joins the two stages at which a configuration can fail. An error from parse_args is returned at
// once, since there is then no ParsedArgs to read and std::get would throw. Otherwise the answer
// is that of check_config, which is empty for a usable configuration.
std::string error_of(const std::vector<std::string>& args) {
  auto parsed = parse_args(args);
  if (auto* error = std::get_if<std::string>(&parsed)) return *error;
  return check_config(std::get<ParsedArgs>(parsed).config);
}

// The smallest set that passes both stages, as the row "fine" proves. A row that adds one bad
// option to it can thus fail for that option only.
const std::vector<std::string> kMinimal{"--tls-cert", "c.pem", "--tls-key", "k.pem", "--outbox-dir", "out"};

// Works on a copy, so kMinimal stays the same for the other rows. The additions go last, which
// lets a row give an option again that kMinimal already contains.
std::vector<std::string> minimal_with(std::vector<std::string> more) {
  std::vector<std::string> args = kMinimal;
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

TEST(ServerConfig, RefusesWhatItCannotRunWith) {
  struct Row {
    const char* name;
    std::vector<std::string> args;
    // Compared for equality with the full error text; an empty string means the configuration must
    // be accepted.
    const char* error;
  };
  // The limit rows sit close to their bounds: 4194305 is one above the largest record limit, and a
  // body limit of 1048576 needs 4 x 1048576 = 4194304 bytes of large-body memory, so 4000000 is
  // too little. The names starting with 127. show that the host must be a real loopback address;
  // comparing the beginning of the text would let them through.
  const Row rows[] = {
      {"fine", kMinimal, ""},
      {"no certificate", {"--outbox-dir", "out"}, "--tls-cert and --tls-key are required"},
      {"no mail", {"--tls-cert", "c", "--tls-key", "k"}, "sign-in mail needs --smtp-url or --outbox-dir"},
      {"smtp without sender", minimal_with({"--outbox-dir=", "--smtp-url", "smtps://m"}),
       "--smtp-url needs --smtp-from"},
      {"dev mode on every address", minimal_with({"--dev-mode", "--listen-host", "0.0.0.0"}),
       "development mode listens on loopback only, not on 0.0.0.0"},
      {"dev mode on loopback", minimal_with({"--dev-mode", "--listen-host", "127.0.0.1"}), ""},
      {"dev mode on IPv6 loopback", minimal_with({"--dev-mode", "--listen-host", "::1"}), ""},
      {"dev mode on a name that looks like loopback", minimal_with({"--dev-mode", "--listen-host", "127.evil.example"}),
       "development mode listens on loopback only, not on 127.evil.example"},
      {"dev mode on a loopback-like dotted name",
       minimal_with({"--dev-mode", "--listen-host", "127.0.0.1.evil.example"}),
       "development mode listens on loopback only, not on 127.0.0.1.evil.example"},
      {"dev mode switched off", minimal_with({"--dev-mode=false", "--listen-host", "0.0.0.0"}), ""},
      {"port not a number", minimal_with({"--listen-port", "84x"}), "--listen-port needs a whole number, not \"84x\""},
      {"port too big", minimal_with({"--listen-port", "70000"}), "--listen-port must be at most 65535"},
      {"unknown option", minimal_with({"--password", "x"}), "unknown option --password (see --help)"},
      {"missing value", minimal_with({"--database"}), "--database needs a value"},
      {"empty rate window", minimal_with({"--logins-per-ip-window", "0"}),
       "rate-limit windows must be at least 1 second"},
      {"empty submit window", minimal_with({"--submits-per-account-window", "0"}),
       "rate-limit windows must be at least 1 second"},
      {"no market threads", minimal_with({"--market-threads", "0"}), "--market-threads must be between 1 and 1024"},
      {"skin key too short", minimal_with({"--skin-public-key", "abcd"}),
       "--skin-public-key must be 64 hexadecimal digits"},
      {"prefix without slash", minimal_with({"--route-prefix", "pv-api"}),
       "--route-prefix must start with / and not end with it"},
      // Stored records past the server's own reader would read back as nothing.
      {"record limit past the reader", minimal_with({"--record-limit", "4194305"}),
       "--record-limit must be between 1024 and 4194304"},
      {"request deadline shorter than the head's", minimal_with({"--head-timeout", "10", "--request-timeout", "5"}),
       "--head-timeout and --idle-timeout must be at least 1 and --request-timeout at least the head's"},
      {"database pool of none", minimal_with({"--database-pool", "0"}), "--database-pool must be between 1 and 1024"},
      {"postgres without a password", minimal_with({"--database", "postgres:host=/run/pg dbname=pv passfile=/p"}), ""},
      {"password in the connection string", minimal_with({"--database", "postgres:host=/run/pg password=hunter2"}),
       "the PostgreSQL connection string must not hold a password: put it in a passfile"},
      {"no room for a largest body", minimal_with({"--body-limit", "1048576", "--large-body-memory", "4000000"}),
       "--large-body-memory must hold at least 4 times --body-limit"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(error_of(row.args), row.error);
  }
}

TEST(ServerConfig, FileIsReadAndTheCommandLineOverridesIt) {
  TempDir dir;
  const auto file = (dir.path() / "server.json").string();
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before parse_args opens it.
  std::ofstream(file) << R"({"listen_port": 9443, "database": "a.db", "dev_mode": true, "desktop_limit": 5})";
  // --database stands before --config and still wins, so precedence does not depend on the order
  // of the arguments.
  auto parsed = parse_args({"--database", "b.db", "--config", file});
  ASSERT_TRUE(std::holds_alternative<ParsedArgs>(parsed)) << std::get<std::string>(parsed);
  // Refers into parsed, which must therefore stay alive and unchanged for as long as c is used.
  const ServerConfig& c = std::get<ParsedArgs>(parsed).config;
  EXPECT_EQ(c.listen_port, 9443u);
  EXPECT_EQ(c.database, "b.db");
  EXPECT_TRUE(c.dev_mode);
  EXPECT_EQ(c.desktop_limit, 5u);

  // Each text is paired with a fragment of its error, because the search below accepts other words
  // around it. A number in quotes is not converted, and a key given twice is refused instead of
  // one value winning.
  const std::pair<const char*, const char*> bad[] = {
      {R"({"listen_port": "9443"})", "\"listen_port\" has the wrong type"},
      {R"({"listen_port": -1})", "\"listen_port\" has the wrong type"},
      {R"({"pepper": "x"})", "unknown key \"pepper\""},
      {R"({"database": "a", "database": "b"})", "duplicate key"},
      {"[1]", "the top level must be an object"},
  };
  for (const auto& [text, error] : bad) {
    SCOPED_TRACE(text);
    // Opening the stream empties the file first, so nothing of the previous text remains.
    std::ofstream(file) << text;
    auto refused = parse_args({"--config", file});
    // Has to be an ASSERT: if the text were accepted, std::get<std::string> below would throw.
    ASSERT_TRUE(std::holds_alternative<std::string>(refused));
    EXPECT_NE(std::get<std::string>(refused).find(error), std::string::npos) << std::get<std::string>(refused);
  }
}

TEST(ServerConfig, HelpDocumentsTheOptions) {
  // Only the exit status comes from the real program. The wording is checked on help_text() and
  // routes_help_text(), called directly.
  const auto run = testing::run_server_to_exit({"--help"});
  EXPECT_EQ(run.status, 0);
  const std::string help = help_text();
  for (const char* flag : {"--config FILE", "--listen-host", "--listen-port", "--tls-cert", "--tls-key", "--database",
                           "--route-prefix", "--dev-mode", "--outbox-dir", "--smtp-url", "--body-limit",
                           "--codes-per-email", "--desktop-limit", "--otp-pepper-file"}) {
    EXPECT_NE(help.find(flag), std::string::npos) << flag;
  }
  EXPECT_NE(help.find("Required together: --tls-cert with --tls-key"), std::string::npos);
  EXPECT_NE(help.find("--smtp-url needs --smtp-from"), std::string::npos);
  const std::string routes = routes_help_text();
  // The searched text includes the indentation and the newline, so these two checks also pin down
  // the column layout and the star in front of /v1/auth/me.
  EXPECT_NE(routes.find("    POST   /v1/auth/send-code\n"), std::string::npos) << routes;
  EXPECT_NE(routes.find("  * GET    /v1/auth/me\n"), std::string::npos) << routes;
  // Every route takes one line and two further lines are not routes, so the newlines less 2 must
  // equal the size of the route table. A route left out of the help fails here, and so does a
  // change to the number of those extra lines.
  EXPECT_EQ(std::count(routes.begin(), routes.end(), '\n') - 2, static_cast<long>(all_routes().size()));
  const auto refused = testing::run_server_to_exit({"--no-such-flag"});
  // Status 2 is also what the dev-mode test in the sign-in tests expects of a refused
  // configuration.
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.error_text.find("unknown option --no-such-flag"), std::string::npos);
}

}  // namespace
}  // namespace pawvella::server
