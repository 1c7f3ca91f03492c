// pawvella-server on loopback, on SQLite and on a private PostgreSQL cluster, with a market of 100,000
// keyboards, a board of 200,000 players and one account whose library holds all 100,000 works. Measures a
// signed-in /me (kept-alive, one request every 2 ms) with 16 anonymous feed readers and with 16 anonymous
// board readers, baseline and loaded interleaved in 60 short rounds of the same run (the readers pause for
// the baseline), and reports the 99th percentiles against the goal: loaded at most 2 x unloaded. Beside them
// the machine's own floor: /me beside four busy threads that are not the server's, interleaved the same way.
// Then single figures: a feed page, a deep feed page, signed-in board reads, the library unpaged and paged.
// An argument runs only the store whose name contains it ("SQLite", "PostgreSQL"); options after it go to
// the server.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "api_helpers.h"
#include "db_peek.h"
#include "me_timing.h"
#include "pg_cluster.h"

namespace {

using namespace pawvella::testing;
using namespace std::chrono_literals;
using Clock = BenchClock;

constexpr int kWorks = 100'000;
constexpr int kPlayers = 200'000;
constexpr int kReaders = 16;
// Baseline and loaded alternate often, so both see the same background on a shared machine.
constexpr int kRounds = 60;
constexpr int kSamplesPerRound = 50;
constexpr auto kPace = 2ms;
constexpr auto kRoundTime = 20s;  // a round of samples ends early past this

// A series 0..n-1 as a subquery both stores read.
std::string series(int n) {
  return "(WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(n - 1) +
         ") SELECT i FROM n) AS s";
}

bool seed(const ServerProcess& server, const std::string& me_id, const std::string& week) {
  const std::string& db = server.database();
  const bool postgres = db.starts_with("postgres:");
  bool ok = true;
  const auto run = [&](const std::string& sql) {
    bool fine = false;
    db_rows(db, sql, &fine);
    if (!fine) std::fprintf(stderr, "seeding failed: %s\n", sql.substr(0, 120).c_str());
    ok = ok && fine;
  };
  // PostgreSQL's row triggers would count 400,000 rows one by one in one transaction: they are off while
  // the rows go in, and the counts are made once at the end.
  if (postgres) {
    for (const char* table : {"works", "lb_entries", "library"}) run(std::string("ALTER TABLE ") + table + " DISABLE TRIGGER USER");
  }
  run("INSERT INTO works(id, slug, kind, name, description, species, author_id, price_stars, allow_remix, "
      "skin_version, cover_url, is_featured, likes_count, sales_count, created_at, published, envelope) "
      "SELECT 'w' || i, 'w' || i, 'keyboard', 'Keyboard ' || i, 'A keyboard for the bench', '', NULL, "
      "(i % 7) * 10, 0, 1, '', CASE WHEN i % 50 = 0 THEN 1 ELSE 0 END, i % 13, i % 101, 1700000000 + i, 1, '{}' "
      "FROM " + series(kWorks));
  run("INSERT INTO accounts(id, short_uid, email, display_name, avatar_color, password_hash, created_at) "
      "SELECT 'p' || i, 'b' || i, 'p' || i || '@bench.example', CASE WHEN i % 2 = 0 THEN 'Player ' || i ELSE '' END, "
      "'#112233', NULL, 1700000000 FROM " + series(kPlayers));
  for (const std::string& period : {std::string("all"), week}) {
    run("INSERT INTO lb_entries(board_key, period_key, account_id, score, tiebreak, meta, pet_species, title_label, "
        "achieved_at) SELECT 'fishing:collection', '" + period + "', 'p' || i, (i * 7919) % 7500, 0, "
        "'{\"normalCount\":10}', 'cat', '', 1700000000 + i FROM " + series(kPlayers));
  }
  run("INSERT INTO library(account_id, work_id, kind, source, price_paid, pinned, acquired_at) SELECT '" + me_id +
      "', 'w' || i, 'keyboard', 'acquired', 0, CASE WHEN i < 5 THEN 1 ELSE 0 END, 1700000000 + i FROM " + series(kWorks));
  if (postgres) {
    run("DELETE FROM feed_counts");
    run("INSERT INTO feed_counts SELECT kind, (price_stars = 0)::int, COUNT(*) FROM works WHERE published = 1 "
        "GROUP BY kind, (price_stars = 0)::int");
    run("DELETE FROM board_counts");
    run("INSERT INTO board_counts SELECT board_key, period_key, COUNT(*) FROM lb_entries WHERE hidden = 0 "
        "GROUP BY board_key, period_key");
    run("INSERT INTO library_state SELECT account_id, 1, COUNT(*) FROM library GROUP BY account_id "
        "ON CONFLICT(account_id) DO UPDATE SET revision = excluded.revision, entries = excluded.entries");
    for (const char* table : {"works", "lb_entries", "library"}) run(std::string("ALTER TABLE ") + table + " ENABLE TRIGGER USER");
    run("ANALYZE");
  }
  return ok;
}

// Readers that run while `active` is set, until `stop`; each on its own kept-alive connection and address.
class Readers {
 public:
  Readers(const ServerProcess& server, std::function<std::string(int, int)> path) {
    for (int n = 0; n < kReaders; ++n) {
      threads_.emplace_back([this, &server, path, n] {
        // The readers' own work (their TLS, their loops) would be done on their machines: here it gets only
        // the CPU time that the server and the measuring client leave.
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
        auto http = client_of(server, "127.0.2." + std::to_string(n + 1));
        for (int i = 0; !stop_; ++i) {
          if (!active_) {
            std::this_thread::sleep_for(1ms);
            continue;
          }
          const auto r = http->Get(path(n, i).c_str());
          if (!r) {
            http = client_of(server, "127.0.2." + std::to_string(n + 1));
          } else {
            ++done_;
            if (r->status != 200) ++refused_;
          }
        }
      });
    }
  }
  ~Readers() {
    stop_ = true;
    for (auto& t : threads_) t.join();
  }
  void set_active(bool on) { active_ = on; }
  [[nodiscard]] long done() const { return done_; }
  [[nodiscard]] long refused() const { return refused_; }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<bool> active_{false};
  std::atomic<long> done_{0};
  std::atomic<long> refused_{0};
  std::vector<std::thread> threads_;
};

void interleaved(const char* name, const ServerProcess& server, const std::string& token,
                 std::function<std::string(int, int)> path) {
  Readers readers(server, std::move(path));
  auto http = client_of(server, "127.0.1.1");
  std::vector<double> base;
  std::vector<double> loaded;
  bool failed = false;
  long requests = 0;
  double loaded_ms = 0;
  for (int round = 0; round < kRounds && !failed; ++round) {
    readers.set_active(false);
    std::this_thread::sleep_for(50ms);  // the readers' requests in flight end
    auto b = me_round(*http, token, kSamplesPerRound, kPace, kRoundTime);
    readers.set_active(true);
    std::this_thread::sleep_for(100ms);  // the load builds up
    const long before = readers.done();
    const auto started = Clock::now();
    auto l = me_round(*http, token, kSamplesPerRound, kPace, kRoundTime);
    loaded_ms += ms_since(started);
    requests += readers.done() - before;
    failed = b.empty() || l.empty();
    base.insert(base.end(), b.begin(), b.end());
    loaded.insert(loaded.end(), l.begin(), l.end());
  }
  readers.set_active(false);
  if (failed) {
    std::printf("  %-44s failed\n", name);
    return;
  }
  const double base_p99 = percentile(base, 0.99);
  const double p99 = percentile(loaded, 0.99);
  std::printf("  %-44s unloaded p50 %6.2f p99 %6.2f ms | loaded p50 %6.2f p99 %7.2f ms | ratio %5.2fx %s\n", name,
              percentile(base, 0.5), base_p99, percentile(loaded, 0.5), p99, p99 / base_p99,
              p99 <= 2 * base_p99 ? "(within 2x)" : "(OVER 2x)");
  std::printf("  %-44s readers: %.0f requests/s while loaded, %ld refused in all\n", "",
              static_cast<double>(requests) / (loaded_ms / 1000), readers.refused());
}

// Latencies of `count` requests of a path, one after another.
std::vector<double> timings(const ServerProcess& server, const std::string& path, const std::string& token, int count,
                            size_t* bytes = nullptr) {
  auto http = client_of(server, "127.0.3.1");
  httplib::Headers headers;
  if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
  std::vector<double> out;
  for (int i = 0; i < count; ++i) {
    const auto started = Clock::now();
    const auto r = http->Get(path.c_str(), headers);
    if (!r || r->status != 200) {
      std::fprintf(stderr, "%s: %d\n", path.c_str(), r ? r->status : 0);
      return {};
    }
    out.push_back(ms_since(started));
    if (bytes) *bytes = r->body.size();
  }
  return out;
}

void single(const char* name, const std::vector<double>& t, size_t bytes = 0) {
  std::printf("  %-44s p50 %8.2f ms  p99 %8.2f ms", name, percentile(t, 0.5), percentile(t, 0.99));
  if (bytes) std::printf("  %zu bytes", bytes);
  std::printf("\n");
}

// Walks the library page by page; the time, pages and entries, or entries -1 when the server does not page.
void library_walk(const ServerProcess& server, const std::string& token) {
  auto http = client_of(server, "127.0.3.2");
  const httplib::Headers headers{{"Authorization", "Bearer " + token}};
  std::string after;
  long entries = 0;
  int pages = 0;
  std::vector<double> page_ms;
  const auto started = Clock::now();
  for (;;) {
    const std::string path = "/v1/market/library?limit=200" + (after.empty() ? "" : "&after=" + after);
    const auto t = Clock::now();
    const auto r = http->Get(path.c_str(), headers);
    page_ms.push_back(ms_since(t));
    if (!r || r->status != 200) {
      std::printf("  %-44s failed (%d)\n", "library paged by 200", r ? r->status : 0);
      return;
    }
    const Json body = Json::parse(r->body, nullptr, false);
    ++pages;
    entries += static_cast<long>(body.value("items", Json::array()).size() + body.value("keyboards", Json::array()).size());
    if (!body.contains("next_after")) {
      std::printf("  %-44s not paged: one reply of %ld entries\n", "library paged by 200", entries);
      return;
    }
    if (!body.value("has_more", false)) break;
    after = body["next_after"].get<std::string>();
  }
  std::printf("  %-44s %d pages, %ld entries, %.2f s in all, a page p50 %.2f ms p99 %.2f ms\n", "library paged by 200",
              pages, entries, ms_since(started) / 1000, percentile(page_ms, 0.5), percentile(page_ms, 0.99));
}

// The floor of this machine: /me beside work that is not the server's (as many busy threads as the market
// lane has, at its priority), interleaved the same way.
void floor_case(const ServerProcess& server, const std::string& token, int threads) {
  std::atomic<bool> stop{false};
  std::atomic<bool> busy{false};
  std::vector<std::thread> burners;
  for (int n = 0; n < threads; ++n) {
    burners.emplace_back([&] {
      setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
      volatile uint64_t x = 0;
      while (!stop) {
        if (!busy) {
          std::this_thread::sleep_for(1ms);
          continue;
        }
        for (int i = 0; i < 100000; ++i) x = x * 6364136223846793005ull + 1;
      }
    });
  }
  auto http = client_of(server, "127.0.1.2");
  std::vector<double> base;
  std::vector<double> loaded;
  for (int round = 0; round < kRounds; ++round) {
    busy = false;
    std::this_thread::sleep_for(50ms);
    auto b = me_round(*http, token, kSamplesPerRound, kPace, kRoundTime);
    busy = true;
    std::this_thread::sleep_for(100ms);
    auto l = me_round(*http, token, kSamplesPerRound, kPace, kRoundTime);
    base.insert(base.end(), b.begin(), b.end());
    loaded.insert(loaded.end(), l.begin(), l.end());
  }
  stop = true;
  for (auto& t : burners) t.join();
  std::printf("  %-44s unloaded p50 %6.2f p99 %6.2f ms | loaded p50 %6.2f p99 %7.2f ms | ratio %5.2fx\n",
              ("/me, " + std::to_string(threads) + " busy threads outside the server").c_str(), percentile(base, 0.5),
              percentile(base, 0.99), percentile(loaded, 0.5), percentile(loaded, 0.99),
              percentile(loaded, 0.99) / percentile(base, 0.99));
}

void reader_cases(const ServerProcess& server, const std::string& token) {
  static const char* const kSorts[] = {"hot", "featured", "latest", "free"};
  interleaved("/me, 16 anonymous feed readers", server, token, [](int n, int i) {
    return "/v1/market/skins?kind=keyboard&sort=" + std::string(kSorts[(n + i) % 4]) +
           "&page=" + std::to_string(1 + (n * 7 + i * 3) % 50) + "&limit=24";
  });
  interleaved("/me, 16 anonymous board readers", server, token, [](int n, int i) {
    return std::string("/v1/leaderboard/top?game=fishing&board=collection&limit=50&period=") +
           ((n + i) % 2 ? "all" : "weekly");
  });
}

// Options given after the store's name go to the server (--market-threads 2, ...).
std::vector<std::string> g_extra;

std::vector<std::string> with_extra(std::vector<std::string> args) {
  args.insert(args.end(), g_extra.begin(), g_extra.end());
  return args;
}

bool run_store(const char* name, const std::string& database) {
  TempDir dir;
  ServerProcess server(dir.path(), with_extra({"--code-cooldown", "0", "--threads", "64", "--database-pool", "16"}),
                       database);
  const std::string token = sign_in(server, "me@example.com", 1);
  const std::string middle_token = sign_in(server, "middle@example.com", 2);
  if (token.empty() || middle_token.empty()) return false;
  const std::string me_id = pick(server.send("GET", "/v1/auth/me", {}, token).body, "/user/id");
  const std::string week = pick(server.send("GET", "/v1/leaderboard/top?game=fishing&board=collection&period=weekly",
                                            {}, {}).body, "/period_key");
  std::printf("%s: seeding %d works, %d players, a library of %d...\n", name, kWorks, kPlayers, kWorks);
  const auto seeding = Clock::now();
  if (!seed(server, me_id, week)) return false;
  // A signed-in player in the middle of both boards.
  const Json middle = {{"pet_species", "cat"},
                       {"include_weekly", false},
                       {"entries", {{{"game", "fishing"}, {"board", "collection"}, {"score", 3750}, {"meta", Json::object()}}}}};
  if (server.send_json("POST", "/v1/leaderboard/submit", middle, middle_token).status != 200) return false;
  std::printf("%s: seeded in %.1f s\n", name, ms_since(seeding) / 1000);
  reader_cases(server, token);
  floor_case(server, token, 4);
  size_t bytes = 0;
  auto t = timings(server, "/v1/market/skins?kind=keyboard&sort=hot&page=1&limit=24", {}, 20, &bytes);
  single("feed page 1 (hot), anonymous", t, bytes);
  t = timings(server, "/v1/market/skins?kind=keyboard&sort=latest&page=4000&limit=24", {}, 20, &bytes);
  single("feed page 4000 (latest), anonymous", t, bytes);
  t = timings(server, "/v1/leaderboard/top?game=fishing&board=collection&period=all&limit=50", middle_token, 20, &bytes);
  single("board, signed in, rank in the middle", t, bytes);
  t = timings(server, "/v1/leaderboard/top?game=fishing&board=collection&period=weekly&limit=50", middle_token, 20, &bytes);
  single("weekly board, signed in, not on it", t, bytes);
  t = timings(server, "/v1/market/library", token, 3, &bytes);
  single("library of 100,000 unpaged", t, bytes);
  library_walk(server, token);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IOLBF, 0);
  const std::string only = argc > 1 ? argv[1] : "";
  for (int i = 2; i < argc; ++i) g_extra.emplace_back(argv[i]);
  setenv("PAWVELLA_SOURCE_DIR", PAWVELLA_SOURCE_DIR_DEFAULT, 0);
  setenv("PAWVELLA_BINARY_DIR", PAWVELLA_BINARY_DIR_DEFAULT, 0);
  bool ok = true;
  if (std::string("SQLite").find(only) != std::string::npos) {
    TempDir dir;
    ok = run_store("SQLite", (dir.path() / "bench.db").string()) && ok;
  }
  if (std::string("PostgreSQL").find(only) != std::string::npos) {
    // Durable as a deployment would run it.
    PgCluster cluster(PgClusterOptions{true, 200});
    ok = run_store("PostgreSQL", cluster.setting(cluster.create_database())) && ok;
  }
  return ok ? 0 : 1;
}
