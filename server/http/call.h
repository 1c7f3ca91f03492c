// One request as the route bodies see it, and the reply they give; free of the HTTP library.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "config.h"
#include "http/memory_budget.h"
#include "mailer.h"
#include "store/store.h"
#include "sync/record_sizes.h"

namespace pawvella::server {

using Json = nlohmann::json;

// Argon2id takes 64 MiB per hash: at most this many run at once, each in a helper process.
inline constexpr size_t kConcurrentHashes = 4;

// What every route shares.
class WeatherService;
class PasswordWorkers;

struct ServerContext {
  ServerConfig config;
  Store* store = nullptr;
  Mailer* mailer = nullptr;
  std::string pepper;
  std::string skin_public_key;
  // Checked when no account or password exists, so every refusal costs the same time.
  std::string dummy_password_hash;
  std::function<uint64_t()> now_ms;
  WeatherService* weather = nullptr;
  PasswordWorkers* passwords = nullptr;
  // What requests that read large stored records may take at once (made by the server from the configuration).
  std::unique_ptr<MemoryBudget> work_memory;
  std::unique_ptr<RecordSizes> record_sizes = std::make_unique<RecordSizes>();
};

struct Call {
  ServerContext& ctx;
  Json body;                       // an object, or null for a route without a body
  std::optional<Session> session;  // set on routes that need a signed-in caller
  std::string path_id;             // the {id} of a path, when the route has one
  std::string remote;              // the client's address
  std::string token_hash;          // SHA-256 of the bearer token sent, empty when none was
  std::string query;               // the request's query text, escapes kept
  [[nodiscard]] uint64_t now_s() const { return ctx.now_ms() / 1000; }
};

struct Reply {
  int status = 200;
  Json body;
  uint64_t retry_after = 0;  // seconds, sent as Retry-After when above 0
  std::string text{};            // the body as text already, when set (instead of `body`)
  std::shared_ptr<void> hold{};  // kept until the reply is sent: its share of work memory
};

[[nodiscard]] inline Reply refuse(int status, const std::string& message) {
  return Reply{status, Json{{"ok", false}, {"message", message}}};
}

// What body a route takes: none (ignored), or a JSON object of one of four sizes.
enum class BodyKind { kNone, kSmall, kScores, kSync, kSkin };

// Where a route runs: password hashing has its own few threads and a short queue, so a flood of sign-ins
// never holds the threads that serve everything else; requests that read large records wait for work
// memory on threads of their own; weather lookups wait for the upstream on theirs; market and board
// reads, open to everyone, scan on a few threads of theirs and are turned away past a short queue.
enum class Lane { kGeneral = 0, kPassword = 1, kRecords = 2, kWeather = 3, kMarket = 4 };

struct Route {
  const char* method;
  const char* path;  // from "/v1"; "{id}" marks one path segment
  bool signed_in;
  BodyKind body;
  std::function<Reply(Call&)> handle;
  Lane lane = Lane::kGeneral;
  // A route open to everyone that still sets `session` when a valid token came; a bad one reads as none.
  bool optional_session = false;
  // Checked with the client's address as soon as the head is in, on the thread that reads it, before the
  // request takes a place in its lane: a refusal here holds no lane thread, no queue place and no store
  // connection (the connection ends with it). In memory only, and quick.
  std::function<std::optional<Reply>(ServerContext&, const std::string& remote)> gate{};
};

[[nodiscard]] std::vector<Route> auth_routes();
[[nodiscard]] std::vector<Route> sync_routes();
[[nodiscard]] std::vector<Route> skin_routes();
[[nodiscard]] std::vector<Route> market_routes();
[[nodiscard]] std::vector<Route> leaderboard_routes();
[[nodiscard]] std::vector<Route> weather_routes();

inline const char* const kBadRequest = "请求参数不正确";
inline const char* const kBadBody = "请求内容不是有效的 JSON 对象";
inline const char* const kSessionExpired = "登录状态已过期，请重新登录";
inline const char* const kServerFault = "服务器繁忙，请稍后重试";

}  // namespace pawvella::server
