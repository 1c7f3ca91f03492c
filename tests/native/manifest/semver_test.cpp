#include "manifest/semver.h"

#include <gtest/gtest.h>

namespace pawvella {
namespace {

TEST(SemVer, ReadsStrictlyAndRoundTrips) {
  struct Row {
    const char* text;
    bool valid;
  };
  const Row rows[] = {
      {"2.0.0", true},        {"0.0.1", true},          {"10.20.30", true},  {"1.2.3-beta.1", true},
      {"1.2.3+build.5", true}, {"1.2.3-rc.1+b7", true},  {"2.0", false},      {"v2.0.0", false},
      {"02.0.0", false},      {"2.0.0-", false},        {"2.0.0-01", false}, {"2.0.0-a..b", false},
      {"2.0.0+", false},      {"", false},              {"2.0.0.0", false},  {"2.x.0", false},
      {" 2.0.0", false},      {"99999999999999999999.0.0", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const auto parsed = parse_semver(row.text);
    ASSERT_EQ(parsed.has_value(), row.valid);
    if (parsed) {
      EXPECT_EQ(parsed->to_string(), row.text);
    }
  }
  const auto version = parse_semver("2.0.0");
  ASSERT_TRUE(version);
  EXPECT_EQ(version->major, 2u);
  EXPECT_EQ(version->minor, 0u);
  EXPECT_EQ(version->patch, 0u);
  EXPECT_TRUE(version->pre_release.empty());
  EXPECT_TRUE(version->build.empty());
}

}  // namespace
}  // namespace pawvella
