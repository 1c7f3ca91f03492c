// The weather answer read strictly, the request address, the cache and the attempts over the client
// pair against HTTPS servers on loopback.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "account/api_client.h"
#include "loopback_https_server.h"
#include "platform/fake/fake_clock.h"
#include "support/temp_dir.h"
#include "weather/weather_fetch.h"

namespace pawvella {
namespace {

using testing::LoopbackHttpsServer;
using testing::ScriptedReply;
using testing::SeenRequest;

// Fills in status and body only; the other fields keep their defaults unless a test sets them.
ScriptedReply reply(int status, std::string body) {
  ScriptedReply out;
  out.status = status;
  out.body = std::move(body);
  return out;
}

TEST(WeatherRequest, TrimsCutsAndEncodesTheCity) {
  // Slashes and blanks at the end of the base are dropped, and a city of blanks leaves out the
  // query altogether.
  EXPECT_EQ(weather_request_url("https://api.example/ ", weather_request_city("  ")), "https://api.example/v1/weather");
  // Every byte outside the unreserved set is encoded, so one Chinese character becomes three
  // groups. The ampersand has to be encoded, or it would begin a new parameter.
  EXPECT_EQ(weather_request_url("https://api.example//", "北京 a&b"),
            "https://api.example/v1/weather?city=%E5%8C%97%E4%BA%AC%20a%26b");
  EXPECT_EQ(weather_request_url("https://api.example", "a~b-c.d_e"), "https://api.example/v1/weather?city=a~b-c.d_e");
  std::string long_city;
  for (int i = 0; i < 60; ++i) long_city += "雪";
  // The cut counts characters, not bytes: 48 of the 60 stay, at three bytes each. Cutting at a
  // byte count could split a character.
  EXPECT_EQ(weather_request_city("  " + long_city + " "), long_city.substr(0, 48 * 3));
}

TEST(WeatherResponse, FillsDefaultsAndReadsOnlyWholeNumbers) {
  auto minimal = parse_weather_response(R"({"ok":true,"tempC":-3})");
  ASSERT_TRUE(std::holds_alternative<WeatherReport>(minimal));
  // Comparing the dumped text fixes the key order as well as the defaults. The felt temperature
  // falls back to the measured one, while humidity and wind stay null.
  EXPECT_EQ(std::get<WeatherReport>(minimal).to_json().dump(),
            R"({"source":"ip","city":"当前位置","region":"","country":"","tempC":-3,"feelsLikeC":-3,"humidity":null,)"
            R"("windKmh":null,"weatherCode":2,"condition":"多云","icon":"cloudy","isDay":true,"updatedAt":0})");
  // Unknown fields are passed over, even with fractions in them; the rule of whole numbers holds
  // for the fields that are read.
  auto full = parse_weather_response(
      R"({"ok":true,"source":"city","city":"","tempC":21,"feelsLikeC":null,"humidity":40,"windKmh":12,)"
      R"("weatherCode":85,"icon":"snow","isDay":false,"updatedAt":9007199254740993,"extra":{"x":[1.5]},"m":2.5})");
  ASSERT_TRUE(std::holds_alternative<WeatherReport>(full));
  const WeatherReport& report = std::get<WeatherReport>(full);
  EXPECT_EQ(report.city, "") << "an empty string stays empty";
  EXPECT_EQ(report.feels_like_c, 21) << "null counts as absent";
  // This is 2^53 + 1, which a double cannot hold: read through one, it would come out as
  // 9007199254740992.
  EXPECT_EQ(report.updated_at, 9007199254740993);
  EXPECT_EQ(report.humidity, 40);

  // `refusal` is true only where the service itself said `ok: false`. A broken or incomplete
  // answer is not a refusal, and the fetch treats the two differently. The form of a number counts
  // too: 2e1 is 20 but written as a float, and 2147483648 is one above the 32-bit range.
  struct Row {
    const char* body;
    const char* text;
    bool refusal;
  } rows[] = {
      {R"({"ok":true,"tempC":21.5})", "天气接口返回格式异常", false},
      {R"({"ok":true,"tempC":2e1})", "天气接口返回格式异常", false},
      {R"({"ok":true,"tempC":2147483648})", "天气接口返回格式异常", false},
      {R"({"ok":true,"tempC":1,"tempC":2})", "天气接口返回格式异常", false},
      {R"({"ok":true,"tempC":"1"})", "天气接口返回格式异常", false},
      {R"({"ok":true,"tempC":1,"city":{}})", "天气接口返回格式异常", false},
      {R"({"tempC":1})", "天气接口返回格式异常", false},
      {R"([{"ok":true}])", "天气接口返回格式异常", false},
      {"not json", "天气接口返回格式异常", false},
      {R"({"ok":true})", "缺少温度数据", false},
      {R"({"ok":false})", "未能获取实时天气", true},
      {R"({"ok":false,"message":""})", "", true},
      {R"({"ok":false,"message":"城市不存在"})", "城市不存在", true},
  };
  for (const Row& row : rows) {
    auto parsed = parse_weather_response(row.body);
    ASSERT_TRUE(std::holds_alternative<WeatherFailure>(parsed)) << row.body;
    EXPECT_EQ(std::get<WeatherFailure>(parsed).text, row.text) << row.body;
    EXPECT_EQ(std::get<WeatherFailure>(parsed).refusal, row.refusal) << row.body;
  }
}

TEST(WeatherCache, ServesFor900SecondsAndClearsAtTwelveKeys) {
  WeatherState state;
  FakeClock clock;
  WeatherReport report;
  store_weather_cache(state, "__ip__", report, clock.now());
  clock.advance(std::chrono::milliseconds(899'999));
  EXPECT_TRUE(read_weather_cache(state, "__ip__", clock.now()));
  // The age is now exactly 900'000 ms, so the limit itself is already too old.
  clock.advance(std::chrono::milliseconds(1));
  EXPECT_FALSE(read_weather_cache(state, "__ip__", clock.now()));
  EXPECT_TRUE(read_weather_cache(state, "__ip__", clock.now() - std::chrono::hours(1))) << "a later stored moment is age 0";
  // Eleven new keys join `__ip__`. That entry is out of date but still counts, since reading does
  // not remove it.
  for (int i = 1; i < 12; ++i) store_weather_cache(state, "city" + std::to_string(i), report, clock.now());
  ASSERT_EQ(state.cache.size(), 12u);
  // A new key on a full cache empties it first, so just this entry is left.
  store_weather_cache(state, "thirteenth", report, clock.now());
  EXPECT_EQ(state.cache.size(), 1u);
  EXPECT_TRUE(read_weather_cache(state, "thirteenth", clock.now()));
}

// Runs the real client pair against two local servers, one for each base address. The certificate
// is made once for the suite, while servers, cache and clock are new for each test, so no test
// sees another's requests or entries.
class WeatherServers : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A proxy set on the machine could draw the loopback requests away from these servers.
    for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) unsetenv(name);
    dir_ = new testing::TempDir("pawvella-weather");
    certificate_ = new testing::TestCertificate(testing::make_test_certificate(dir_->path()));
  }
  static void TearDownTestSuite() {
    // Released in reverse order, since the certificate was made in that folder.
    delete certificate_;
    delete dir_;
  }
  void SetUp() override {
    first_ = std::make_unique<LoopbackHttpsServer>(*certificate_);
    second_ = std::make_unique<LoopbackHttpsServer>(*certificate_);
  }
  // The base addresses are read now, so a client must be made after any server it should reach has
  // been replaced.
  std::unique_ptr<ApiClient> client(std::string second_base = {}) {
    ApiConfig config;
    config.primary_base = first_->base();
    config.secondary_base = second_base.empty() ? second_->base() : second_base;
    // The servers show a certificate made for the test, which the client accepts only with this
    // extra authority.
    config.extra_ca_file = certificate_->cert_file.string();
    return std::make_unique<ApiClient>(config);
  }
  static std::string closed_base() { return "https://127.0.0.1:" + std::to_string(testing::closed_loopback_port()); }
  // The clock is the fake one, so cached entries age only when a test advances it. Network limits
  // still run in real time.
  std::variant<WeatherReport, std::string> fetch(const ApiClient& api, std::optional<std::string> city, bool force) {
    return fetch_weather(state_, api, clock_, std::move(city), force);
  }

  static inline testing::TempDir* dir_ = nullptr;
  static inline testing::TestCertificate* certificate_ = nullptr;
  std::unique_ptr<LoopbackHttpsServer> first_, second_;
  WeatherState state_;
  FakeClock clock_;
};

TEST_F(WeatherServers, ARefusalWith404Or422EndsAtOnceOtherwiseEveryAttemptIsMade) {
  for (int status : {404, 422}) {
    first_->set_script([status](const SeenRequest&) { return reply(status, R"({"ok":false})"); });
    auto api = client();
    EXPECT_EQ(std::get<std::string>(fetch(*api, "北京", false)), "未能获取实时天气");
  }
  // One request for each status: the first refusal was not cached, and neither was tried again on
  // the second base.
  EXPECT_EQ(first_->requests().size(), 2u);
  EXPECT_TRUE(second_->requests().empty());
  EXPECT_EQ(first_->requests()[0].path, "/v1/weather?city=%E5%8C%97%E4%BA%AC");

  // A new server starts with an empty request list, so the count below covers this part only.
  first_ = std::make_unique<LoopbackHttpsServer>(*certificate_);
  first_->set_script([](const SeenRequest&) { return reply(500, R"({"ok":false})"); });
  auto api = client(closed_base());
  // The attempts on the closed port get no answer at all, yet the text returned is the one from
  // the refusal.
  EXPECT_EQ(std::get<std::string>(fetch(*api, std::nullopt, false)), "未能获取实时天气");
  EXPECT_EQ(first_->requests().size(), 2u) << "both clients tried the first base";
  EXPECT_EQ(first_->requests()[0].path, "/v1/weather");
  EXPECT_FALSE(first_->requests()[0].has_header("authorization"));
}

TEST_F(WeatherServers, AnUnreadableAnswerMovesOnAndAnyStatusWithAGoodBodyCounts) {
  // The status is fine but the temperature is not a whole number, so this answer is dropped and
  // the second base is asked.
  first_->set_script([](const SeenRequest&) { return reply(200, R"({"ok":true,"tempC":21.5})"); });
  second_->set_script([](const SeenRequest&) { return reply(503, R"({"ok":true,"tempC":4,"city":"上海"})"); });
  auto api = client();
  // The blanks are trimmed before the name becomes a cache key, so this call and the next one
  // share an entry.
  auto fetched = fetch(*api, " 上海 ", false);
  ASSERT_TRUE(std::holds_alternative<WeatherReport>(fetched)) << std::get<std::string>(fetched);
  EXPECT_EQ(std::get<WeatherReport>(fetched).temp_c, 4);

  EXPECT_TRUE(std::holds_alternative<WeatherReport>(fetch(*api, "上海", false)));
  EXPECT_EQ(second_->requests().size(), 1u) << "the second call came from the cache";
  clock_.advance(std::chrono::seconds(100));
  EXPECT_TRUE(std::holds_alternative<WeatherReport>(fetch(*api, "上海", true)));
  EXPECT_EQ(second_->requests().size(), 2u) << "force asks again";
  // Now 950 s after the first answer but 850 s after the forced one. Had the entry kept its first
  // time, it would be past 900 s and the server would be asked a third time.
  clock_.advance(std::chrono::seconds(850));
  EXPECT_TRUE(std::holds_alternative<WeatherReport>(fetch(*api, "上海", false)))
      << "the forced answer replaced the entry, so it is still fresh";
  EXPECT_EQ(second_->requests().size(), 2u);
}

TEST_F(WeatherServers, EachAttemptIsBoundedBySixSeconds) {
  // Twice the limit for one attempt, so an answer from the first server can only come too late.
  // Being static, it needs no capture in the script.
  static constexpr auto kStall = std::chrono::milliseconds(12000);
  first_->set_script([](const SeenRequest&) {
    ScriptedReply slow = reply(200, R"({"ok":true,"tempC":1})");
    slow.delay_before = kStall;
    return slow;
  });
  const auto started = std::chrono::steady_clock::now();
  // Written on the server's thread and read here, hence atomic. It stays 0 if the second server is
  // never asked, and the lower bound below then fails.
  std::atomic<std::chrono::steady_clock::rep> second_asked{0};
  second_->set_script([&](const SeenRequest&) {
    second_asked.store((std::chrono::steady_clock::now() - started).count());
    return reply(200, R"({"ok":true,"tempC":2})");
  });
  auto api = client();
  auto fetched = fetch(*api, std::nullopt, false);
  const auto spent = std::chrono::steady_clock::now() - started;
  ASSERT_TRUE(std::holds_alternative<WeatherReport>(fetched));
  EXPECT_EQ(std::get<WeatherReport>(fetched).temp_c, 2);
  // The first attempt ends at its limit; the second is asked then, whatever its own handshake takes.
  const auto first_attempt = std::chrono::steady_clock::duration(second_asked.load());
  // The lower bound shows that the first attempt really used its time and was not given up early.
  EXPECT_GE(first_attempt, std::chrono::milliseconds(5900));
  EXPECT_LT(first_attempt, std::chrono::milliseconds(7500)) << "slack for a loaded machine's handshake";
  EXPECT_LT(spent, kStall) << "done before the stalled answer would come";
}

TEST_F(WeatherServers, NoUsableClientGivesTheConnectionText) {
  ApiConfig config;
  config.primary_base = first_->base();
  config.secondary_base = second_->base();
  // Fails the check for every setup, so neither client can be used. The user gets the general text
  // and not this inner reason.
  config.build_check = [](ClientSetup) { return std::optional<std::string>("no TLS"); };
  ApiClient api(config);
  EXPECT_EQ(std::get<std::string>(fetch(api, std::nullopt, false)), "暂时无法连接天气服务，请检查网络或稍后重试");
  // The failure comes before any connection is made.
  EXPECT_TRUE(first_->requests().empty());
}

}  // namespace
}  // namespace pawvella
