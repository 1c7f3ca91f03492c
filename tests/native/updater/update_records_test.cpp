// The updater's pure rules: progress events, the release date, version order, endpoint placeholders
// and the manifest fields.
#include <gtest/gtest.h>

#include "updater/release_check.h"
#include "updater/update_http.h"
#include "updater/update_info.h"

namespace pawvella {
namespace {

// Plays a download of `bytes` through one rule in pieces of `chunk` and keeps just the chunks that
// were answered with an event. `chunk` must be above zero, or the loop never ends.
std::vector<UpdateProgress> feed(std::optional<uint64_t> total, uint64_t chunk, uint64_t bytes) {
  ProgressRule rule;
  std::vector<UpdateProgress> events;
  // The last piece is cut to what is left: 1'000'000 bytes in pieces of 16384 make 61 full pieces
  // (999424 bytes) and one of 576, so the count ends exactly on the size.
  for (uint64_t sent = 0; sent < bytes; sent += chunk)
    if (auto event = rule.on_chunk(std::min(chunk, bytes - sent), total)) events.push_back(*event);
  return events;
}

TEST(ProgressRule, SendsEachWholePercentOnceWhenTheSizeIsKnown) {
  const auto events = feed(1'000'000, 16384, 1'000'000);
  ASSERT_FALSE(events.empty());
  // Stays empty until the first event, which has no earlier percentage to differ from.
  std::optional<unsigned> last;
  for (const auto& event : events) {
    ASSERT_TRUE(event.percent);
    // The percentage is rounded down: 16384 bytes give 1, and 999424 bytes still give 99.
    EXPECT_EQ(*event.percent, event.downloaded * 100 / 1'000'000) << event.downloaded;
    if (last) {
      EXPECT_NE(*event.percent, *last) << "a repeated percentage at " << event.downloaded;
    }
    last = event.percent;
    EXPECT_EQ(event.total, 1'000'000u);
    EXPECT_EQ(event.stage, "downloading");
    EXPECT_FALSE(event.message);
  }
  // Because of the rounding, only the final 576 bytes lift 99 to 100, so a finished download must
  // end on it.
  EXPECT_EQ(*events.back().percent, 100u);
}

// After an event three chunks add 30000 bytes, short of 32768, and the fourth crosses it. Twenty
// chunks of 10000 therefore give events at 40000, 80000, 120000, 160000 and 200000.
TEST(ProgressRule, SendsEvery32KiBWithoutAUsableSize) {
  // A size of zero allows no percentage, just like a missing one, but the event still hands on the
  // total it was given.
  for (std::optional<uint64_t> total : {std::optional<uint64_t>(), std::optional<uint64_t>(0)}) {
    const auto events = feed(total, 10000, 200000);
    ASSERT_EQ(events.size(), 5u) << "total " << (total ? "0" : "none");
    // The first chunk changes nothing (no percentage before either), so the first event waits for 32 KiB.
    EXPECT_EQ(events[0].downloaded, 40000u);
    for (size_t i = 1; i < events.size(); ++i) EXPECT_GE(events[i].downloaded - events[i - 1].downloaded, 32768u);
    for (const auto& event : events) {
      EXPECT_FALSE(event.percent);
      EXPECT_EQ(event.total, total);
    }
  }
}

// The counts here are 50, 110, 170 and 40170 against a size of 100. The percentage is capped, and
// the last chunk is reported although 100 repeats, since 40060 bytes have come since the event at
// 110.
TEST(ProgressRule, ASizeBelowWhatArrivesStaysAtOneHundred) {
  ProgressRule rule;
  EXPECT_EQ(rule.on_chunk(50, 100)->percent, 50u);
  EXPECT_EQ(rule.on_chunk(60, 100)->percent, 100u);
  EXPECT_FALSE(rule.on_chunk(60, 100)) << "100 again, and less than 32 KiB since";
  EXPECT_EQ(rule.on_chunk(40000, 100)->percent, 100u) << "the 32 KiB rule still fires";
  // Saturating count and percentage arithmetic.
  ProgressRule huge;
  // Multiplying this count by 100 does not fit in 64 bits, so a plain calculation would wrap and
  // give a wrong percentage.
  EXPECT_EQ(huge.on_chunk(UINT64_MAX - 5, 7)->percent, 100u);
  // The count is 5 below the maximum, so adding 100 would wrap round to 94. It has to stop at the
  // maximum instead.
  huge.on_chunk(100, 7);
  EXPECT_EQ(huge.downloaded(), UINT64_MAX);
}

// The written time is kept and not converted to UTC. The hour loses its leading zero, the fraction
// loses its trailing zeros but keeps at least one digit, and the offset gains seconds.
TEST(PubDate, RendersWithTheWrittenOffset) {
  struct Row {
    const char* text;
    const char* rendered;
  } rows[] = {
      {"2026-01-15T08:30:00Z", "2026-01-15 8:30:00.0 +00:00:00"},
      {"2026-01-15T20:05:09.120+08:00", "2026-01-15 20:05:09.12 +08:00:00"},
      {"2024-02-29t00:00:01.000000009-05:30", "2024-02-29 0:00:01.000000009 -05:30:00"},
  };
  for (const Row& row : rows) EXPECT_EQ(render_pub_date(row.text), row.rendered) << row.text;
  // In turn: a leap day in a common year, a blank with no seconds or offset, month 13, hour 24, a
  // missing offset, a point with no digits after it, and text after the end.
  for (const char* bad : {"2025-02-29T00:00:00Z", "2026-01-15 08:30", "2026-13-01T00:00:00Z", "2026-01-15T24:00:00Z",
                          "2026-01-15T08:30:00", "2026-01-15T08:30:00.Z", "2026-01-15T08:30:00Z junk"})
    EXPECT_FALSE(render_pub_date(bad)) << bad;
}

// Numeric parts compare as numbers, so beta.2 is below beta.11 and 2.0.1 below 10.0.0. Build
// metadata has no say in semver precedence, but here it breaks the tie: none, then 1, 2 and a.
TEST(SemverOrder, FollowsPrecedenceThenBuild) {
  const char* ascending[] = {"1.9.9", "2.0.0-alpha", "2.0.0-alpha.1", "2.0.0-alpha.beta", "2.0.0-beta.2",
                             "2.0.0-beta.11", "2.0.0-rc.1", "2.0.0", "2.0.0+1", "2.0.0+2", "2.0.0+a", "2.0.1-beta.1",
                             "2.0.1", "10.0.0"};
  // Only neighbours are compared, so a new version must be put at its right place in the list.
  // Each text must parse, because the result is dereferenced unchecked.
  for (size_t i = 0; i + 1 < std::size(ascending); ++i)
    EXPECT_LT(compare_semver(*parse_semver(ascending[i]), *parse_semver(ascending[i + 1])), 0)
        << ascending[i] << " < " << ascending[i + 1];
  EXPECT_EQ(compare_semver(*parse_semver("2.0.0+b"), *parse_semver("2.0.0+b")), 0);
}

// Only the version is set, so the target, architecture and bundle type come without the test
// giving them. In the filled-in version the plus sign becomes %2B while the blank stays as it is.
TEST(Endpoint, FillsEncodedPlaceholdersBeforePlainOnes) {
  UpdaterSettings settings;
  settings.current_version = "2.0.0+build 1";
  EXPECT_EQ(expand_endpoint("https://u.example/%7B%7Btarget%7D%7D/%7B%7Barch%7D%7D/{{current_version}}"
                            "?b={{bundle_type}}&t={{target}}",
                            settings),
            "https://u.example/linux/x86_64/2.0.0%2Bbuild 1?b=zip&t=linux");
  // The order counts: the key with the bundle type comes before the general one.
  EXPECT_EQ(platform_keys(settings), (std::vector<std::string>{"linux-x86_64-zip", "linux-x86_64"}));
}

// The first row loses both leading v letters. In the second, `name` stands in for `version`, and
// with `platforms` present, even empty, neither `url` nor `signature` is asked for at the top
// level.
TEST(Manifest, ReadsTheFieldsAndNamesWhatIsMissing) {
  struct Row {
    const char* json;
    const char* error;  // nullptr: valid
  } rows[] = {
      {R"({"version":"vv2.0.1","url":"https://a/x","signature":"s"})", nullptr},
      {R"({"name":"2.0.1","platforms":{}})", nullptr},
      {R"({"url":"https://a/x","signature":"s"})", "the `version` field was not set on the updater response"},
      {R"({"version":"2.0","url":"u","signature":"s"})", "invalid version `2.0` on the updater response"},
      {R"({"version":"2.0.1","signature":"s"})", "the `url` field was not set on the updater response"},
      {R"({"version":"2.0.1","url":"u"})", "the `signature` field was not set on the updater response"},
      {R"({"version":"2.0.1","url":"u","signature":"s","pub_date":"yesterday"})",
       "invalid value for `pub_date`: the date is not written as YYYY-MM-DD"},
  };
  for (const Row& row : rows) {
    // This is the library's ordinary parser, which throws on bad syntax, so each row must be valid
    // JSON and can only be wrong in its fields.
    auto read = read_release_manifest(nlohmann::json::parse(row.json));
    if (!row.error) {
      // The text after << is evaluated only when the check fails; otherwise this std::get would
      // throw on a valid manifest.
      ASSERT_TRUE(std::holds_alternative<ReleaseManifest>(read)) << row.json << ": " << std::get<std::string>(read);
      EXPECT_EQ(std::get<ReleaseManifest>(read).version, "2.0.1");
    } else {
      ASSERT_TRUE(std::holds_alternative<std::string>(read)) << row.json;
      EXPECT_EQ(std::get<std::string>(read), row.error);
    }
  }
}

// A leading plus is allowed but needs a digit after it. Blanks and tabs are refused, not trimmed,
// and 18446744073709551616 is one more than 64 bits can hold.
TEST(ContentLength, AcceptsOnlyVisibleUnsignedDecimals) {
  EXPECT_EQ(parse_content_length("1000"), 1000u);
  EXPECT_EQ(parse_content_length("+7"), 7u);
  for (const char* bad : {"", "+", "-1", "1 0", "0x10", "12a", "18446744073709551616", "1\t"})
    EXPECT_FALSE(parse_content_length(bad)) << bad;
  // A known status gets its standard phrase whatever the server wrote; the server's own words are
  // used for a status without one.
  EXPECT_EQ(http_status_text(404, "Nope"), "404 Not Found");
  EXPECT_EQ(http_status_text(599, "Odd"), "599 Odd");
}

}  // namespace
}  // namespace pawvella
