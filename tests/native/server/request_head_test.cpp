// The request head reader (what it takes, what it refuses before a body byte is read, and when it waits)
// and the budget scan of a body as it arrives.
#include "http/request_head.h"

#include "http/body_scan.h"
#include "http/client_address.h"
#include "http/event_server.h"

#include <gtest/gtest.h>

namespace pawvella::server {
namespace {

TEST(RequestHead, ReadsOrRefusesHeads) {
  struct Row {
    const char* name;
    std::string text;
    HeadState state;
    int status;
  };
  const Row rows[] = {
      {"plain", "GET /v1/auth/me?x=1 HTTP/1.1\r\nHost: a\r\n\r\n", HeadState::kDone, 0},
      {"not finished", "GET /v1/auth/me HTTP/1.1\r\nHost: a\r\n", HeadState::kIncomplete, 0},
      {"too long before its end", "GET /" + std::string(20000, 'a'), HeadState::kRefused, 431},
      {"too many fields", "GET / HTTP/1.1\r\n" + [] {
         std::string f;
         for (int i = 0; i < 70; ++i) f += "X-" + std::to_string(i) + ": 1\r\n";
         return f;
       }() + "\r\n", HeadState::kRefused, 431},
      {"chunked", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", HeadState::kRefused, 411},
      {"compressed", "POST / HTTP/1.1\r\nContent-Encoding: gzip\r\nContent-Length: 3\r\n\r\n", HeadState::kRefused, 415},
      {"two lengths", "POST / HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\n", HeadState::kRefused, 400},
      {"length not a number", "POST / HTTP/1.1\r\nContent-Length: 3x\r\n\r\n", HeadState::kRefused, 400},
      {"negative length", "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", HeadState::kRefused, 400},
      {"folded field", "GET / HTTP/1.1\r\nA: 1\r\n  2\r\n\r\n", HeadState::kRefused, 400},
      {"space before colon", "GET / HTTP/1.1\r\nHost : a\r\n\r\n", HeadState::kRefused, 400},
      {"bare line feed in a value", "GET / HTTP/1.1\r\nA: 1\nB: 2\r\n\r\n", HeadState::kRefused, 400},
      {"target not a path", "GET http://a/ HTTP/1.1\r\n\r\n", HeadState::kRefused, 400},
      {"HTTP/2 text", "GET / HTTP/2.0\r\n\r\n", HeadState::kRefused, 505},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RequestHead head;
    const HeadParse parsed = parse_request_head(row.text, HeadLimits{}, head);
    EXPECT_EQ(parsed.state, row.state);
    EXPECT_EQ(parsed.status, row.status);
  }
}

TEST(RequestHead, KeepsWhatRoutingAndBodiesNeed) {
  const std::string text =
      "\r\nPOST /api/v1/sync/push?a=b HTTP/1.0\r\nCONTENT-length: 12\r\nConnection: Keep-Alive\r\n"
      "Authorization:  Bearer abc \r\n\r\n{\"next\":1}";
  RequestHead head;
  const HeadParse parsed = parse_request_head(text, HeadLimits{}, head);
  ASSERT_EQ(parsed.state, HeadState::kDone);
  EXPECT_EQ(text.substr(parsed.consumed), "{\"next\":1}");
  EXPECT_EQ(head.method, "POST");
  EXPECT_EQ(head.path, "/api/v1/sync/push");
  EXPECT_EQ(head.content_length, 12u);
  EXPECT_TRUE(head.keep_alive);
  EXPECT_EQ(head.header("authorization"), "Bearer abc");
  RequestHead closing;
  ASSERT_EQ(parse_request_head("GET / HTTP/1.1\r\nConnection: close\r\n\r\n", HeadLimits{}, closing).state,
            HeadState::kDone);
  EXPECT_FALSE(closing.keep_alive);
}

TEST(RequestHead, PathSegmentsDecode) {
  EXPECT_EQ(decode_path_segment("tabby%2d01"), "tabby-01");
  for (const char* bad : {"a%2Fb", "a%00", "a%4", "a%zz"}) EXPECT_FALSE(decode_path_segment(bad)) << bad;
}

// Fed whole or byte by byte, the scan refuses only what is past the budget; quotes and brackets inside
// strings (escaped quotes too) do not count.
TEST(BodyScan, RefusesBodiesPastTheirBudgetWhileTheyArrive) {
  struct Row {
    const char* name;
    std::string text;
    bool passes;
  };
  const Row rows[] = {
      {"within", R"({"a":[1,2],"b":{"c":null}})", true},  // 6 values, depth 2
      {"many tiny values", "[{},{},{},{},{},{},{}]", false},
      {"many commas", "[1,2,3,4,5,6,7,8]", false},
      {"too deep", "[[[[1]]]]", false},
      {"brackets and commas in strings", R"({"a":"[[[[,,,,,,,,{{{{","b":"\"[[[[,,,,"})", true},
      {"escaped backslash ends the string", R"(["\\",[[[[1]]]]])", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    BodyScan whole(6, 3);
    EXPECT_EQ(whole.feed(row.text), row.passes);
    BodyScan bytes(6, 3);
    bool ok = true;
    for (char c : row.text) ok = ok && bytes.feed(std::string_view(&c, 1));
    EXPECT_EQ(ok, row.passes);
  }
}

// One IPv6 subscriber holds a whole /64: its addresses share one connection allowance; IPv4 addresses
// and unreadable texts stay apart.
TEST(AddressGroup, IPv6AddressesCountByTheirNetwork) {
  const std::pair<const char*, const char*> rows[] = {
      {"203.0.113.7", "203.0.113.7"},
      {"2001:db8:1:2:aaaa::1", "2001:db8:1:2::/64"},
      {"2001:db8:1:2:ffff:ffff:ffff:ffff", "2001:db8:1:2::/64"},
      {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
      {"::1", "::/64"},
      {"not:an:address", "not:an:address"},
  };
  for (const auto& [address, group] : rows) EXPECT_EQ(address_group(address), group) << address;
}

// Counts in memory per address group and window: a group past its limit is refused until its window ends,
// others keep their own counts, and the groups kept stay within their bound.
TEST(AddressWindows, CountsEachGroupWithinItsWindow) {
  AddressWindows windows;
  const uint64_t start = 6000;  // a window of 600 s starts here
  struct Step {
    const char* address;
    uint64_t at;
    bool within;
  };
  const Step steps[] = {
      {"203.0.113.7", start + 1, true},
      {"203.0.113.7", start + 2, true},
      {"203.0.113.7", start + 599, false},  // the third in one window
      {"203.0.113.8", start + 599, true},   // another address
      {"2001:db8:1:2::1", start + 10, true},
      {"2001:db8:1:2::2", start + 11, true},  // the same /64
      {"2001:db8:1:2::3", start + 12, false},
      {"203.0.113.7", start + 600, true},  // the next window
      {"203.0.113.7", start + 601, true},
      {"203.0.113.7", start + 602, false},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(windows.hit(step.address, 2, 600, step.at), step.within) << step.address << " at " << step.at;
  }
  // An ended window's addresses are forgotten.
  EXPECT_EQ(windows.groups(), 1u);

  AddressWindows small(8);
  for (int n = 0; n < 100; ++n) {
    EXPECT_TRUE(small.hit("198.51.100." + std::to_string(n), 1, 600, start));
    EXPECT_LE(small.groups(), 8u);
  }
}

// With the bound the server keeps, an address flooding its window stays turned away however many other
// addresses ask meanwhile: it is not forgotten to make room for them.
TEST(AddressWindows, AFloodStaysRefusedWhileThousandsAsk) {
  AddressWindows windows;
  const uint64_t at = 6000;
  ASSERT_TRUE(windows.hit("203.0.113.7", 1, 600, at));
  for (int n = 0; n < 4000; ++n) {
    ASSERT_TRUE(windows.hit("10.0." + std::to_string(n / 256) + "." + std::to_string(n % 256), 1, 600, at)) << n;
    ASSERT_FALSE(windows.hit("203.0.113.7", 1, 600, at)) << "after " << n + 1 << " other addresses";
  }
  EXPECT_EQ(windows.groups(), 4001u);
}

}  // namespace
}  // namespace pawvella::server
