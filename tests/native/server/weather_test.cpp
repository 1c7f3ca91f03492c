// Weather over HTTPS, read by the app's own reader: from a fixture and from a loopback upstream, by city
// and by the caller's address, with the cache, refusals and the per-address limit, and what lookups waiting
// on a slow upstream leave to everyone else.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include <httplib.h>

#include "api_helpers.h"
#include "loopback_https_server.h"
#include "weather/weather_report.h"

namespace pawvella::testing {
namespace {

constexpr const char* kFixture = R"({
  "上海": {"city": "上海", "region": "上海", "country": "中国", "temperature": 21.6, "apparent_temperature": 19.4,
           "relative_humidity": 63, "wind_speed_kmh": 11.5, "weather_code": 3, "is_day": true, "time": 1766800000},
  "杭州": {"city": "杭州", "temperature": -2.4, "weather_code": 71, "is_day": 0},
  "北京": {"city": "北京", "temperature": 5, "weather_code": 0, "is_day": false}
})";

std::filesystem::path write(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

std::variant<WeatherReport, WeatherFailure> read(const HttpReply& reply) { return parse_weather_response(reply.raw); }

TEST(Weather, FixtureAnswersReadAsTheAppReadsThem) {
  TempDir dir;
  const auto fixture = write(dir.path() / "fixture.json", kFixture);
  const auto places = write(dir.path() / "places.json", R"({"127.0.0.1": "杭州"})");
  ServerProcess server(dir.path(), {"--weather-fixture", fixture.string(), "--weather-places", places.string()});

  const HttpReply shanghai = server.send("GET", "/v1/weather?city=%E4%B8%8A%E6%B5%B7");
  ASSERT_EQ(shanghai.status, 200) << shanghai.raw;
  auto report = read(shanghai);
  ASSERT_TRUE(std::holds_alternative<WeatherReport>(report)) << std::get<WeatherFailure>(report).text;
  const auto& r = std::get<WeatherReport>(report);
  EXPECT_EQ(r.source, "city");
  EXPECT_EQ(r.city, "上海");
  EXPECT_EQ(r.country, "中国");
  EXPECT_EQ(r.temp_c, 22);
  EXPECT_EQ(r.feels_like_c, 19);
  EXPECT_EQ(r.humidity, 63);
  EXPECT_EQ(r.wind_kmh, 12);
  EXPECT_EQ(r.weather_code, 3);
  EXPECT_EQ(r.icon, "cloudy");
  EXPECT_EQ(r.condition, "阴");
  EXPECT_EQ(r.updated_at, 1766800000);

  // No city: the place of the caller's address, else the default place.
  const auto by_address = read(server.send("GET", "/v1/weather"));
  ASSERT_TRUE(std::holds_alternative<WeatherReport>(by_address));
  EXPECT_EQ(std::get<WeatherReport>(by_address).source, "ip");
  EXPECT_EQ(std::get<WeatherReport>(by_address).city, "杭州");
  EXPECT_EQ(std::get<WeatherReport>(by_address).icon, "snow");
  EXPECT_EQ(std::get<WeatherReport>(by_address).temp_c, -2);
  EXPECT_FALSE(std::get<WeatherReport>(by_address).is_day);
  server.set_client_address("127.0.0.3");
  const auto fallback = read(server.send("GET", "/v1/weather?city="));
  ASSERT_TRUE(std::holds_alternative<WeatherReport>(fallback));
  EXPECT_EQ(std::get<WeatherReport>(fallback).city, "北京");
  EXPECT_EQ(std::get<WeatherReport>(fallback).icon, "clear_night");

  const HttpReply unknown = server.send("GET", "/v1/weather?city=Atlantis");
  EXPECT_EQ(unknown.status, 404);
  const auto refused = read(unknown);
  ASSERT_TRUE(std::holds_alternative<WeatherFailure>(refused));
  EXPECT_TRUE(std::get<WeatherFailure>(refused).refusal);
  EXPECT_EQ(std::get<WeatherFailure>(refused).text, "未找到该城市");
  for (const std::string& bad : {std::string("a%01b"), std::string(65, 'x')}) {
    EXPECT_EQ(server.send("GET", "/v1/weather?city=" + bad).status, 422) << bad;
  }
}

TEST(Weather, UpstreamIsAskedOncePerPlaceAndItsFailuresMapToRefusals) {
  TempDir dir;
  TempDir upstream_dir;
  const TestCertificate upstream_cert = make_test_certificate(upstream_dir.path());
  LoopbackHttpsServer upstream(upstream_cert);
  upstream.set_script([](const SeenRequest& request) {
    if (request.path.find("place=%E5%8E%A6%E9%97%A8") != std::string::npos) {
      return ScriptedReply{200, R"({"city":"厦门","temperature":28.5,"apparent_temperature":31.2,"weather_code":95,"is_day":1})"};
    }
    if (request.path.find("place=broken") != std::string::npos) return ScriptedReply{500, "{}"};
    if (request.path.find("place=garbled") != std::string::npos) return ScriptedReply{200, R"({"temperature":"hot"})"};
    if (request.path.find("place=slow") != std::string::npos) {
      ScriptedReply late;
      late.body = R"({"city":"slow","temperature":1,"weather_code":3})";
      late.delay_before = std::chrono::milliseconds(800);
      return late;
    }
    return ScriptedReply{404, "{}"};
  });
  ServerProcess server(dir.path(), {"--weather-upstream", upstream.base() + "/observe", "--weather-upstream-ca",
                                    upstream_cert.cert_file.string(), "--weather-per-ip", "7", "--weather-per-ip-window",
                                    kWindowPastTheTest});

  for (int i = 0; i < 2; ++i) {
    const HttpReply xiamen = server.send("GET", "/v1/weather?city=%E5%8E%A6%E9%97%A8");
    ASSERT_EQ(xiamen.status, 200) << xiamen.raw;
    const auto report = read(xiamen);
    ASSERT_TRUE(std::holds_alternative<WeatherReport>(report));
    EXPECT_EQ(std::get<WeatherReport>(report).temp_c, 29);  // rounded half away from zero
    EXPECT_EQ(std::get<WeatherReport>(report).feels_like_c, 31);
    EXPECT_EQ(std::get<WeatherReport>(report).icon, "thunder");
  }
  EXPECT_EQ(upstream.requests().size(), 1u) << "the second answer should come from the cache";
  EXPECT_EQ(server.send("GET", "/v1/weather?city=nowhere").status, 404);
  EXPECT_EQ(server.send("GET", "/v1/weather?city=broken").status, 503);
  EXPECT_EQ(server.send("GET", "/v1/weather?city=garbled").status, 503);
  EXPECT_EQ(server.send("GET", "/v1/weather?city=nowhere").status, 404);
  EXPECT_EQ(server.send("GET", "/v1/weather?city=broken").status, 503);
  const HttpReply limited = server.send("GET", "/v1/weather?city=nowhere");
  EXPECT_EQ(limited.status, 429);
  EXPECT_EQ(limited.headers.count("Retry-After"), 1u);
  // Failures are kept for a while too, and askers of one place at once share one lookup.
  const auto asked = [&](const std::string& place) {
    size_t n = 0;
    for (const SeenRequest& r : upstream.requests()) n += r.path.find("place=" + place) != std::string::npos;
    return n;
  };
  EXPECT_EQ(asked("nowhere"), 1u);
  EXPECT_EQ(asked("broken"), 1u);
  std::vector<std::thread> together;
  std::atomic<int> answered{0};
  for (int i = 0; i < 6; ++i) {
    together.emplace_back([&, i] {
      httplib::SSLClient http("127.0.0.1", server.port());
      keep_alive_to(http, server);
      http.set_interface("127.0.8." + std::to_string(i + 1));
      const auto r = http.Get("/v1/weather?city=slow");
      answered += r && r->status == 200;
    });
  }
  for (auto& t : together) t.join();
  EXPECT_EQ(answered.load(), 6);
  EXPECT_EQ(asked("slow"), 1u);
}

// An upstream that holds every lookup of a "hang-" place until released, and answers the others (404) at
// once.
class HeldUpstream {
 public:
  explicit HeldUpstream(LoopbackHttpsServer& upstream) {
    upstream.set_script([this](const SeenRequest& request) {
      if (request.path.find("place=hang-") != std::string::npos) {
        std::unique_lock lock(mutex_);
        ++held_;
        changed_.notify_all();
        // Bounded, so a test that failed before releasing still ends.
        changed_.wait_for(lock, std::chrono::seconds(30), [this] { return released_; });
      }
      return ScriptedReply{404, "{}"};
    });
  }
  ~HeldUpstream() { release(); }
  // True once `n` lookups are held.
  bool wait_held(size_t n) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return held_ >= n; });
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t held_ = 0;
  bool released_ = false;
};

// Askers each on a thread of its own, from the addresses given, each with the status it was answered (0:
// none within 180 s: the queued ones may wait for several rounds of held lookups).
class Askers {
 public:
  void ask(const ServerProcess& server, const std::string& address, const std::string& place) {
    std::lock_guard lock(mutex_);
    const size_t slot = statuses_.size();
    statuses_.push_back(-1);
    threads_.emplace_back([this, &server, address, place, slot] {
      httplib::SSLClient http("127.0.0.1", server.port());
      keep_alive_to(http, server);
      http.set_interface(address);
      http.set_read_timeout(180);
      const auto r = http.Get(("/v1/weather?city=" + place).c_str());
      std::lock_guard done(mutex_);
      statuses_[slot] = r ? r->status : 0;
    });
  }
  std::vector<int> join() {
    for (auto& t : threads_) t.join();
    threads_.clear();
    return statuses_;
  }
  ~Askers() { (void)join(); }

 private:
  std::mutex mutex_;
  std::vector<int> statuses_;
  std::vector<std::thread> threads_;
};

// Every weather thread waiting on the upstream and the weather queue full: an asker past its limit still
// gets the limit's refusal at once, a signed-in /me is answered, and the lookups waiting get the upstream's
// answer once it comes.
TEST(Weather, LookupsWaitingOnTheUpstreamHoldNothingElse) {
  TempDir dir;
  TempDir upstream_dir;
  const TestCertificate upstream_cert = make_test_certificate(upstream_dir.path());
  LoopbackHttpsServer upstream(upstream_cert);
  HeldUpstream held(upstream);
  constexpr int kLimit = 8;
  ServerProcess server(dir.path(), {"--code-cooldown", "0", "--weather-upstream", upstream.base() + "/observe",
                                    "--weather-upstream-ca", upstream_cert.cert_file.string(), "--weather-per-ip",
                                    std::to_string(kLimit), "--weather-per-ip-window", kWindowPastTheTest});
  const std::string token = sign_in(server, "rain@example.com");
  // One address uses up its share with lookups answered at once.
  for (int i = 0; i < kLimit; ++i) {
    EXPECT_EQ(server.send_from("127.0.31.1", "GET", "/v1/weather?city=nowhere-" + std::to_string(i)).status, 404);
  }

  Askers waiting;
  // As many lookups as the weather lane has threads, each held by the upstream.
  for (int n = 0; n < 4; ++n) waiting.ask(server, "127.0.32." + std::to_string(n + 1), "hang-" + std::to_string(n));
  ASSERT_TRUE(held.wait_held(4));
  const auto past_limit = [&] {
    httplib::SSLClient http("127.0.0.1", server.port());
    keep_alive_to(http, server);
    http.set_interface("127.0.31.1");
    // Waiting behind the lookups would bring their answer, not the limit's.
    http.set_read_timeout(30);
    return http.Get("/v1/weather?city=nowhere-late");
  };
  auto refused = past_limit();
  ASSERT_TRUE(refused) << "the asker past its limit waited behind the lookups";
  EXPECT_EQ(refused->status, 429);
  EXPECT_EQ(refused->get_header_value("Connection"), "close");
  EXPECT_FALSE(refused->get_header_value("Retry-After").empty());
  const Json body = Json::parse(refused->body, nullptr, false);
  EXPECT_EQ(pick(body, "/message"), "操作过于频繁，请稍后再试") << refused->body;
  EXPECT_TRUE(pick(body, "/cooldown_seconds").is_number_unsigned()) << refused->body;

  // The queue fills behind them: askers from eight more addresses, then probes from more until one is
  // turned away because the queue is full.
  for (int n = 0; n < 64; ++n) {
    waiting.ask(server, "127.0.33." + std::to_string(n % 8 + 1), "hang-q" + std::to_string(n));
  }
  // Rounds of probes at once, each from an address of its own, until one is turned away: the queue drains
  // only as held lookups give up, far slower than a round fills it. A probe that found a place waits until
  // its time-out; one turned away is answered at once.
  std::mutex busy_mutex;
  std::string busy_body;
  bool full = false;
  for (int round = 0; round < 6 && !full; ++round) {
    std::vector<std::thread> probes;
    for (int i = 0; i < 16; ++i) {
      probes.emplace_back([&, n = round * 16 + i] {
        httplib::SSLClient http("127.0.0.1", server.port());
        keep_alive_to(http, server);
        http.set_interface("127.0.34." + std::to_string(n + 1));
        http.set_read_timeout(10);
        const auto r = http.Get(("/v1/weather?city=hang-p" + std::to_string(n)).c_str());
        std::lock_guard lock(busy_mutex);
        if (r && r->status == 429 && !full) {
          full = true;
          busy_body = r->body;
        }
      });
    }
    for (auto& t : probes) t.join();
  }
  ASSERT_TRUE(full) << "the weather queue never filled";
  EXPECT_EQ(pick(Json::parse(busy_body, nullptr, false), "/message"), "服务器繁忙，请稍后重试") << busy_body;
  refused = past_limit();
  ASSERT_TRUE(refused);
  EXPECT_EQ(pick(Json::parse(refused->body, nullptr, false), "/message"), "操作过于频繁，请稍后再试")
      << "a full queue should not hide the limit's refusal";

  const HttpReply me = server.send("GET", "/v1/auth/me", {}, token);
  EXPECT_EQ(me.status, 200) << me.raw;

  held.release();
  // Each lookup that waited is answered: with the upstream's answer, or as unavailable when the upstream
  // held it past the lookup's own 5 s (a queue-filler that came after a probe took the last place was
  // turned away).
  const std::vector<int> statuses = waiting.join();
  for (size_t i = 0; i < statuses.size(); ++i) {
    EXPECT_TRUE(statuses[i] == 404 || statuses[i] == 503 || (i >= 4 && statuses[i] == 429))
        << "asker " << i << ": " << statuses[i];
  }
}

TEST(Weather, WithoutAProviderTheRouteSaysSo) {
  TempDir dir;
  ServerProcess server(dir.path());
  const HttpReply r = server.send("GET", "/v1/weather");
  EXPECT_EQ(r.status, 503);
  EXPECT_EQ(r.body["ok"], false);
}

}  // namespace
}  // namespace pawvella::testing
