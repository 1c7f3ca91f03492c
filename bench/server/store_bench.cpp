// The two stores side by side in one run: pawvella-server on SQLite and on a private PostgreSQL cluster,
// each taking sync pushes (an account per client) and then market acquisitions (every client buys every
// priced work) at 1, 10, 50 and 100 concurrent clients over kept-alive HTTPS. Reports the rates, each as a
// ratio to that store's best and PostgreSQL's as a ratio to SQLite's, against the goals: each store at 100
// clients at least 0.8 x its best, and PostgreSQL at 50 clients at least 2 x at 1. After each store's run the
// sales counts and balances must add up, and PostgreSQL's backend connections must never pass the pool size;
// the benchmark fails when they do not.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <latch>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "db_peek.h"
#include "market_helpers.h"
#include "pg_cluster.h"

namespace {

using namespace pawvella::testing;
using Clock = std::chrono::steady_clock;

constexpr int kLevels[] = {1, 10, 50, 100};
constexpr int kPushesPerClient = 2000;  // divided among the clients of a level, at least 20 each
constexpr int kWorks = 60;              // priced works, every one bought by every client
constexpr uint64_t kPrice = 1;
constexpr uint64_t kEarned = 100;
constexpr size_t kPool = 16;

struct Client {
  int device = 0;
  std::string token;
};

struct Rates {
  std::map<int, double> pushes;    // per second, by client count
  std::map<int, double> acquires;
  long long most_connections = 0;  // PostgreSQL backends of the server seen at once
};

// Runs `work` for every client at once (each on its own kept-alive connection); the operations per second,
// or a negative figure when one failed.
template <typename Work>
double at_once(const ServerProcess& server, const std::vector<Client>& clients, int ops_each, Work work) {
  std::atomic<bool> failed{false};
  std::latch ready(static_cast<std::ptrdiff_t>(clients.size()) + 1);
  std::vector<std::thread> threads;
  for (const Client& c : clients) {
    threads.emplace_back([&, c] {
      httplib::SSLClient http("127.0.0.1", server.port());
      keep_alive_to(http, server);
      http.set_read_timeout(60);
      const httplib::Headers headers{{"Authorization", "Bearer " + c.token}};
      ready.arrive_and_wait();
      for (int i = 0; i < ops_each && !failed; ++i) {
        if (!work(http, headers, c, i)) failed = true;
      }
    });
  }
  ready.arrive_and_wait();
  const auto start = Clock::now();
  for (auto& t : threads) t.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return failed ? -1 : static_cast<double>(clients.size()) * ops_each / seconds;
}

bool check(bool ok, const std::string& what) {
  if (!ok) std::fprintf(stderr, "store_bench: %s\n", what.c_str());
  return ok;
}

// One store's run; false when a request failed or the totals do not add up.
// `dbname` names PostgreSQL's database; empty on SQLite.
bool run_store(const std::string& name, const std::string& database, const std::string& dbname, Rates& rates) {
  TempDir dir;
  ServerProcess server(dir.path(),
                       {"--code-cooldown", "0", "--codes-per-ip", "1000000", "--verifies-per-ip", "1000000",
                        "--codes-per-email", "1000", "--threads", "128", "--database-pool", std::to_string(kPool),
                        "--connections-per-address", "1000", "--new-connections-per-address", "100000",
                        "--skin-public-key", test_public_key_hex()},
                       database);
  for (int w = 0; w < kWorks; ++w) {
    const std::string id = "work-" + std::to_string(w);
    const ExitResult r = publish(server, "skin", id, market_package("skin", id, 1), {"--price", std::to_string(kPrice)});
    if (!check(r.status == 0, "publishing " + id + ": " + r.error_text)) return false;
  }
  const bool postgres = !dbname.empty();
  std::atomic<bool> watching{postgres};
  std::thread watcher;
  if (postgres) {
    watcher = std::thread([&] {
      while (watching) {
        rates.most_connections =
            std::max(rates.most_connections,
                     db_number(database, "SELECT COUNT(*) FROM pg_stat_activity WHERE datname = '" + dbname +
                                             "' AND application_name = 'pawvella-server'"));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
  }
  int next_device = 1;
  int accounts = 0;
  std::map<int, int> pushes_of;  // pushes per account, by level
  bool ok = true;
  for (const int level : kLevels) {
    std::vector<Client> clients;
    for (int c = 0; c < level; ++c) {
      const int device_n = next_device++;
      const std::string token = sign_in(server, "b" + std::to_string(device_n) + "@example.com", device_n);
      if (!check(!token.empty(), "signing in")) return false;
      const HttpReply earned = server.send_json(
          "POST", "/v1/sync/push", push_body(device_n, "earn", shop_of(kEarned, kEarned, 1000), kEarned, 0, 1000),
          token);
      if (!check(earned.status == 200, "earning: " + earned.raw)) return false;
      clients.push_back(Client{device_n, token});
    }
    accounts += level;
    const int pushes = std::max(20, kPushesPerClient / level);
    pushes_of[level] = pushes;
    rates.pushes[level] = at_once(server, clients, pushes, [](httplib::SSLClient& http, const httplib::Headers& h,
                                                              const Client& c, int i) {
      const uint64_t n = static_cast<uint64_t>(i) + 1;
      const Json body = push_body(c.device, "p" + std::to_string(i), shop_of(kEarned + n, kEarned + n, 1000 + 10 * n),
                                  1, 0, 10);
      const auto result = http.Post("/v1/sync/push", h, body.dump(), "application/json");
      return result && result->status == 200;
    });
    // Every client buys every work, each starting at another one.
    rates.acquires[level] = at_once(server, clients, kWorks, [](httplib::SSLClient& http, const httplib::Headers& h,
                                                                const Client& c, int i) {
      const std::string id = "work-" + std::to_string((c.device + i) % kWorks);
      const auto result = http.Post(("/v1/market/skins/" + id + "/acquire").c_str(), h, "{}", "application/json");
      if (!result || result->status != 200) return false;
      const Json reply = Json::parse(result->body, nullptr, false);
      return reply.is_object() && reply.value("already_owned", true) == false;
    });
    ok = check(rates.pushes[level] > 0 && rates.acquires[level] > 0, name + ": a request failed at " +
                                                                         std::to_string(level) + " clients") && ok;
  }
  watching = false;
  if (watcher.joinable()) watcher.join();

  // Every sale counted, every charge in the spent total, every push's star in the lifetime total.
  const std::string n = std::to_string(accounts);
  ok = check(db_number(database, "SELECT COUNT(*) FROM works WHERE sales_count = " + n) == kWorks,
             name + ": sales counts do not add up") && ok;
  ok = check(db_number(database, "SELECT COUNT(*) FROM progress WHERE spent_stars = " + std::to_string(kWorks * kPrice)) ==
                 accounts,
             name + ": spent totals do not add up") && ok;
  long long lifetime_expected = 0;
  for (const auto& [level, pushes] : pushes_of) lifetime_expected += static_cast<long long>(level) * (kEarned + pushes);
  ok = check(db_number(database, "SELECT SUM(lifetime_stars) FROM progress") == lifetime_expected,
             name + ": lifetime totals do not add up") && ok;
  if (postgres) {
    ok = check(rates.most_connections <= static_cast<long long>(kPool),
               "PostgreSQL backends passed the pool: " + std::to_string(rates.most_connections)) && ok;
  }
  return ok;
}

double best_of(const std::map<int, double>& rates) {
  double best = 0;
  for (const auto& [level, rate] : rates) best = std::max(best, rate);
  return best;
}

void report(const char* what, const std::map<int, double>& sqlite, const std::map<int, double>& postgres) {
  std::printf("\n%s per second\n", what);
  std::printf("%8s %10s %8s %10s %8s %10s\n", "clients", "SQLite", "of best", "PostgreSQL", "of best", "PG/SQLite");
  for (const int level : kLevels) {
    std::printf("%8d %10.0f %7.2fx %10.0f %7.2fx %9.2fx\n", level, sqlite.at(level), sqlite.at(level) / best_of(sqlite),
                postgres.at(level), postgres.at(level) / best_of(postgres), postgres.at(level) / sqlite.at(level));
  }
  const auto goal = [](bool met) { return met ? "met" : "MISSED"; };
  std::printf("goal: SQLite at 100 >= 0.8 x its best: %s; PostgreSQL at 100 >= 0.8 x its best: %s; "
              "PostgreSQL at 50 >= 2 x at 1 (%.2fx): %s\n",
              goal(sqlite.at(100) >= 0.8 * best_of(sqlite)), goal(postgres.at(100) >= 0.8 * best_of(postgres)),
              postgres.at(50) / postgres.at(1), goal(postgres.at(50) >= 2 * postgres.at(1)));
}

}  // namespace

int main() {
  setenv("PAWVELLA_SOURCE_DIR", PAWVELLA_SOURCE_DIR_DEFAULT, 0);
  setenv("PAWVELLA_BINARY_DIR", PAWVELLA_BINARY_DIR_DEFAULT, 0);
  // Durable as a deployment would run it; commits not waiting for the disk, as SQLite's WAL with
  // synchronous=NORMAL does not either.
  PgCluster cluster(PgClusterOptions{true, 200});
  Rates sqlite;
  Rates postgres;
  TempDir sqlite_dir;
  bool ok = run_store("SQLite", (sqlite_dir.path() / "bench.db").string(), "", sqlite);
  const std::string dbname = cluster.create_database();
  ok = run_store("PostgreSQL", cluster.setting(dbname), dbname, postgres) && ok;
  if (!ok) return 1;
  std::printf("pawvella-server on loopback over HTTPS: SQLite (WAL) against PostgreSQL (pool of %zu)\n", kPool);
  report("sync pushes, an account per client", sqlite.pushes, postgres.pushes);
  report("acquisitions, every client buying every priced work", sqlite.acquires, postgres.acquires);
  std::printf("\nPostgreSQL backends at once: at most %lld (pool %zu); sales counts and balances add up on both\n",
              postgres.most_connections, kPool);
  return 0;
}
