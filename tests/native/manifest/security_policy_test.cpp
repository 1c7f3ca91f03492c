// The page policy as written and as served, its meta form, and the updater configuration.
#include "manifest/security_policy.h"

#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

namespace pawvella {
namespace {

std::map<std::string, std::string> directives(const std::string& text) {
  std::map<std::string, std::string> out;
  std::stringstream stream(text);
  for (std::string part; std::getline(stream, part, ';');) {
    while (!part.empty() && part.front() == ' ') part.erase(0, 1);
    const size_t space = part.find(' ');
    out[part.substr(0, space)] = space == std::string::npos ? "" : part.substr(space + 1);
  }
  return out;
}

constexpr const char* kHosts =
    "https://pawvella.app https://api.pawvella.app https://cdn.pawvella.app https://pawvella.net https://pawvella.cn "
    "https://cdn.pawvella.cn";

TEST(SecurityPolicy, HasTheTenDirectivesWithOurOriginOnly) {
  const std::string& text = security_policy().text;
  EXPECT_EQ(text.find(";;"), std::string::npos);
  EXPECT_NE(text.back(), ';');
  const auto d = directives(text);
  const std::map<std::string, std::string> expected = {
      {"default-src", "'self' pawvella:"},
      {"script-src", "'self' pawvella:"},
      {"style-src", "'self' 'unsafe-inline' pawvella:"},
      {"img-src", std::string("'self' data: blob: pawvella: ") + kHosts},
      {"media-src", "'self' data: blob:"},
      {"font-src", "'self' data:"},
      {"connect-src", std::string("'self' pawvella: data: blob: ") + kHosts},
      {"object-src", "'none'"},
      {"base-uri", "'self'"},
      {"frame-ancestors", "'none'"},
  };
  EXPECT_EQ(d, expected);
  // Loopback names and the dropped schemes must not come back.
  for (const char* banned : {"localhost", "asset:", "ipc:"}) EXPECT_EQ(text.find(banned), std::string::npos) << banned;
  EXPECT_EQ(security_policy().style_exemption, std::vector<std::string>{"style-src"});
}

TEST(SecurityPolicy, ServedFormExtendsScriptSrcOnly) {
  const std::string_view hashes[] = {"'sha256-AAAA'", "'sha256-BBBB'"};
  const SecurityPolicy& policy = security_policy();
  const std::string served = served_policy(policy.text, policy.style_exemption, hashes);
  auto before = directives(policy.text), after = directives(served);
  EXPECT_EQ(after["script-src"], "'self' pawvella: 'sha256-AAAA' 'sha256-BBBB'");
  after.erase("script-src");
  before.erase("script-src");
  EXPECT_EQ(after, before) << "only script-src may change";
}

TEST(SecurityPolicy, ServedFormNormalisesSpacingAndHonoursAnExemptScriptSrc) {
  struct Row {
    const char* name;
    std::string text;
    std::vector<std::string> exemption;
    std::string served;
  };
  const std::string_view hash[] = {"'sha256-X'"};
  const Row rows[] = {
      {"extra spaces and a trailing semicolon", "script-src  'self' ;style-src 'self';", {"style-src"},
       "script-src 'self' 'sha256-X'; style-src 'self'"},
      {"script-src exempt", "script-src 'self'; style-src 'self'", {"script-src", "style-src"},
       "script-src 'self'; style-src 'self'"},
      {"no script-src", "default-src 'self'", {"style-src"}, "default-src 'self'"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(served_policy(row.text, row.exemption, hash), row.served);
  }
}

TEST(SecurityPolicy, MetaTagGoesRightAfterHead) {
  struct Row {
    const char* name;
    std::string html;
    std::string expected;
  };
  const std::string meta = "<meta http-equiv=\"Content-Security-Policy\" content=\"a &amp; &quot;b&quot;\">";
  const Row rows[] = {
      {"plain head", "<html><head><title>t</title></head></html>",
       "<html><head>" + meta + "<title>t</title></head></html>"},
      {"head with attributes, upper case", "<HEAD lang=\"x\"><script src=a.js></script>",
       "<HEAD lang=\"x\">" + meta + "<script src=a.js></script>"},
      {"a <header> is not the head", "<body><header>x</header>", meta + "<body><header>x</header>"},
      {"no head at all", "<p>x</p>", meta + "<p>x</p>"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(insert_policy_meta(row.html, "a & \"b\""), row.expected);
  }
}

TEST(UpdaterConfig, DefaultsToTheShippedKeyAndPassiveInstalls) {
  auto config = updater_config(std::nullopt);
  ASSERT_TRUE(std::holds_alternative<UpdaterConfig>(config));
  const UpdaterConfig& c = std::get<UpdaterConfig>(config);
  EXPECT_EQ(c.pubkey.size(), 152u);
  EXPECT_EQ(c.pubkey, default_updater_pubkey());
  EXPECT_EQ(check_updater_pubkey(c.pubkey), std::nullopt);
  EXPECT_EQ(c.endpoints[0], "https://pawvella.app/updates/latest.json");
  EXPECT_EQ(c.endpoints[1], "https://pawvella.net/updates/latest.json");
  EXPECT_TRUE(c.endpoints[2].ends_with("/releases/latest/download/latest.json"));
  const auto json = nlohmann::json::parse(plugin_config_json(c));
  EXPECT_EQ(json, (nlohmann::json{{"updater",
                                   {{"endpoints", c.endpoints}, {"pubkey", c.pubkey}, {"windows", {{"installMode", "passive"}}}}}}));
}

TEST(UpdaterConfig, TakesAValidKeySettingAndRefusesABrokenOne) {
  // "untrusted comment: test\n" + a key line of "Ed", an 8-byte id and 32 zero bytes.
  const std::string good =
      "dW50cnVzdGVkIGNvbW1lbnQ6IHRlc3QKUldRQkFnTUVCUVlIQ0FBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUEK";
  struct Row {
    const char* name;
    std::string setting;
    bool accepted;
  };
  const Row rows[] = {
      {"a deployment key", good, true},
      {"surrounding white space", "  " + good + "\n", true},
      {"not Base64", "!!!", false},
      {"no comment line", "UldRQkFnTUVCUVlIQ0FBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUEK", false},
      {"key line too short", "dW50cnVzdGVkIGNvbW1lbnQ6IHgKUldRQgo=", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto config = updater_config(row.setting);
    EXPECT_EQ(std::holds_alternative<UpdaterConfig>(config), row.accepted);
    if (row.accepted) {
      EXPECT_EQ(std::get<UpdaterConfig>(config).pubkey, good);
    }
  }
}

}  // namespace
}  // namespace pawvella
