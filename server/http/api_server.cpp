// Routes come from the tables of the route files; a request's head picks its route, its body limit and its
// lane before any body byte is read, and a body reaches a route only as a JSON object within its budget.
#include "http/api_server.h"

#include <openssl/ssl.h>

#include <algorithm>

#include "account/merge/progress_json.h"
#include "crypto.h"
#include "routes/route_helpers.h"
#include "skins/package_codec.h"
#include "skins/skin_package.h"
#include "util/json_strict.h"
#include "util/log.h"

namespace pawvella::server {

namespace {

constexpr size_t kMaxTokenBytes = 256;
// Sign-in, profile and session bodies: a few short fields.
constexpr uint64_t kSmallBodyBytes = 8 * 1024;
constexpr size_t kSmallBodyValues = 64;
constexpr size_t kSmallBodyDepth = 4;
// A leaderboard submit: up to 30 entries with a small meta object each.
constexpr uint64_t kScoresBodyBytes = 64 * 1024;
constexpr size_t kScoresBodyValues = 4096;
constexpr size_t kScoresBodyDepth = 5;
// A skin upload: one base64 text of a package.
constexpr uint64_t kSkinBodyBytes = (kMaxSkinFileBytes + 2) / 3 * 4 + 1024;
constexpr size_t kSkinBodyValues = 8;
// Weather lookups wait for the upstream: a few threads, and a short queue past which askers are turned away.
constexpr size_t kWeatherThreads = 4;
constexpr size_t kWeatherQueue = 64;
// Feed and board reads past the market lane's threads wait in a queue this long, then are turned away; their
// threads yield the processor to every other request's.
constexpr size_t kMarketQueue = 64;
constexpr int kMarketNice = 10;
// After a request whose body or reply was at least this large, free memory goes back to the system.
constexpr size_t kReleaseAfterBytes = 256 * 1024;

// The token of an "Authorization: Bearer <token>" header; empty when there is none.
std::string bearer_token(const RequestHead& head) {
  const std::string_view header = head.header("authorization").value_or("");
  constexpr std::string_view kScheme = "bearer ";
  if (header.size() <= kScheme.size()) return {};
  for (size_t i = 0; i < kScheme.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(header[i])) != kScheme[i]) return {};
  }
  std::string token(header.substr(kScheme.size()));
  while (!token.empty() && token.back() == ' ') token.pop_back();
  return token.size() <= kMaxTokenBytes ? token : std::string();
}

// The session of a token, seen now; none for an unknown token or a session unseen for longer than the
// idle limit, which ends there.
std::optional<Session> live_session(ServerContext& ctx, const std::string& token_hash, uint64_t now) {
  if (token_hash.empty()) return std::nullopt;
  auto session = ctx.store->session_by_token_hash(token_hash);
  if (!session || !equal_secret(session->token_hash, token_hash)) return std::nullopt;
  const uint64_t idle = ctx.config.session_idle_days * 86'400;
  if (idle > 0 && now > session->last_seen_at && now - session->last_seen_at > idle) {
    (void)ctx.store->delete_session(session->session_id);
    return std::nullopt;
  }
  (void)ctx.store->touch_session(session->session_id, now);
  return session;
}

Reply signed_out() { return Reply{401, Json{{"ok", false}, {"authenticated", false}, {"message", kSessionExpired}}}; }

std::string error_message(int status) {
  switch (status) {
    case 404:
      return "接口不存在";
    case 405:
      return "请求方法不支持";
    case 408:
      return "请求超时，请重试";
    case 411:
      return "请求内容须注明长度";
    case 413:
      return "请求内容过大";
    case 415:
      return "不支持压缩的请求内容";
    case 429:
    case 503:
      return "服务器繁忙，请稍后重试";
    default:
      return status < 500 ? kBadRequest : kServerFault;
  }
}

std::string error_json(int status) {
  return Json{{"ok", false}, {"message", error_message(status)}}.dump(-1, ' ', false);
}

struct BodyRules {
  uint64_t bytes = 0;
  StrictJsonLimits parse;
};

BodyRules body_rules(BodyKind kind, const ServerConfig& config) {
  BodyRules rules;
  switch (kind) {
    case BodyKind::kNone:
    case BodyKind::kSmall:
      rules.bytes = kSmallBodyBytes;
      rules.parse.max_values = kSmallBodyValues;
      rules.parse.max_depth = kSmallBodyDepth;
      break;
    case BodyKind::kScores:
      rules.bytes = kScoresBodyBytes;
      rules.parse.max_values = kScoresBodyValues;
      rules.parse.max_depth = kScoresBodyDepth;
      break;
    case BodyKind::kSync:
      rules.bytes = config.body_limit;
      rules.parse.max_values = config.sync_values;
      // The pushed records sit one level below the body.
      rules.parse.max_depth = merge::kProgressMaxDepth + 1;
      break;
    case BodyKind::kSkin:
      rules.bytes = kSkinBodyBytes;
      rules.parse.max_values = kSkinBodyValues;
      rules.parse.max_depth = 2;
      break;
  }
  rules.parse.max_bytes = static_cast<size_t>(rules.bytes);
  return rules;
}

// The route's path matched against a request path (prefix already taken off); the {id} segment, decoded,
// in `id`.
bool path_matches(std::string_view pattern, std::string_view path, std::string& id) {
  const size_t marker = pattern.find("{id}");
  if (marker == std::string_view::npos) return pattern == path;
  if (path.substr(0, marker) != pattern.substr(0, marker)) return false;
  const std::string_view tail = pattern.substr(marker + 4);
  if (path.size() < marker + tail.size() || path.substr(path.size() - tail.size()) != tail) return false;
  const std::string_view segment = path.substr(marker, path.size() - tail.size() - marker);
  if (segment.empty() || segment.find('/') != std::string_view::npos) return false;
  auto decoded = decode_path_segment(segment);
  if (!decoded) return false;
  id = std::move(*decoded);
  return true;
}

std::string token_hash_of(const RequestHead& head) {
  const std::string token = bearer_token(head);
  return token.empty() ? std::string() : packages::sha256_hex(token);
}

// `checked` holds the session already found from the head, when the route checked it before the body.
Reply dispatch(ServerContext& ctx, const Route& route, const RequestHead& head, std::string&& body_text,
               const std::string& remote, std::string path_id, std::optional<Session> checked) {
  Call call{ctx, Json(nullptr), std::nullopt, std::move(path_id), remote, token_hash_of(head), head.query};
  if (checked) {
    call.session = std::move(checked);
  } else if (route.signed_in || (route.optional_session && !call.token_hash.empty())) {
    call.session = live_session(ctx, call.token_hash, call.now_s());
    if (route.signed_in && !call.session) return signed_out();
  }
  if (route.body != BodyKind::kNone) {
    const BodyRules rules = body_rules(route.body, ctx.config);
    auto parsed = parse_json_strict(body_text, rules.parse);
    // The text is not needed once parsed; a large one goes back before the route runs.
    std::string().swap(body_text);
    auto* json = std::get_if<nlohmann::json>(&parsed);
    if (!json || !json->is_object()) return refuse(400, kBadBody);
    call.body = std::move(*json);
  }
  return route.handle(call);
}

}  // namespace

ServeLimits serve_limits(const ServerConfig& c) {
  ServeLimits limits;
  limits.max_connections = c.max_connections;
  limits.per_address = c.connections_per_address;
  limits.per_address_rate = c.new_connections_per_address;
  limits.reserve = std::max<size_t>(1, c.max_connections / 8);
  limits.head_timeout = std::chrono::seconds(c.head_timeout);
  limits.request_timeout = std::chrono::seconds(c.request_timeout);
  limits.idle_timeout = std::chrono::seconds(c.idle_timeout);
  limits.large_body_memory = c.large_body_memory;
  return limits;
}

std::vector<Route> all_routes() {
  std::vector<Route> routes = auth_routes();
  for (auto* more : {&sync_routes, &skin_routes, &market_routes, &leaderboard_routes, &weather_routes}) {
    for (Route& r : more()) routes.push_back(std::move(r));
  }
  return routes;
}

std::string routes_help_text() {
  std::string out = "\nRoutes (also under the route prefix; * needs a signed-in session):\n";
  for (const Route& route : all_routes()) {
    std::string method = route.method;
    method.resize(std::max<size_t>(method.size() + 1, 7), ' ');
    out += std::string("  ") + (route.signed_in ? "* " : "  ") + method + route.path + "\n";
  }
  return out;
}

ApiServer::ApiServer(ServerContext& ctx) : ctx_(ctx) {}

ApiServer::~ApiServer() {
  if (events_) events_->stop();
  for (auto* lane : {&general_, &passwords_, &records_, &weather_, &market_}) {
    if (*lane) (*lane)->stop();
  }
}

std::string ApiServer::bind() {
  const ServerConfig& c = ctx_.config;
  auto tls = make_tls_context(c.tls_cert, c.tls_key);
  if (auto* error = std::get_if<std::string>(&tls)) return *error;
  tls_ = std::move(std::get<TlsContext>(tls));
  routes_ = all_routes();
  if (!ctx_.work_memory) ctx_.work_memory = std::make_unique<MemoryBudget>(static_cast<size_t>(c.work_memory));
  general_ = std::make_unique<WorkLane>("api", c.threads, 0);
  passwords_ = std::make_unique<WorkLane>("api-password", kConcurrentHashes, c.login_queue);
  records_ = std::make_unique<WorkLane>("api-sync", c.sync_threads, 0);
  weather_ = std::make_unique<WorkLane>("api-weather", kWeatherThreads, kWeatherQueue);
  market_ = std::make_unique<WorkLane>("api-market", c.market_threads, kMarketQueue, kMarketNice);
  // In the order of the Lane values.
  events_ = std::make_unique<EventServer>(
      serve_limits(c), [this](const RequestHead& head, const std::string& remote) { return admit(head, remote); },
      std::vector<WorkLane*>{general_.get(), passwords_.get(), records_.get(), weather_.get(), market_.get()}, error_json,
      c.io_threads, ctx_.work_memory.get());
  auto bound = events_->listen(tls_.get(), c.listen_host, static_cast<uint16_t>(c.listen_port));
  if (auto* error = std::get_if<std::string>(&bound)) return *error;
  port_ = std::get<int>(bound);
  return {};
}

Admission ApiServer::admit(const RequestHead& head, const std::string& remote) const {
  std::string_view path = head.path;
  const std::string& prefix = ctx_.config.route_prefix;
  if (!prefix.empty() && path.size() > prefix.size() && path.substr(0, prefix.size()) == prefix &&
      path[prefix.size()] == '/') {
    path.remove_prefix(prefix.size());
  }
  for (const Route& route : routes_) {
    std::string id;
    if (head.method != route.method || !path_matches(route.path, path, id)) continue;
    if (route.gate) {
      if (auto refused = route.gate(ctx_, remote)) {
        Admission none;
        none.refusal = HttpResponse{refused->status, refused->body.dump(), refused->retry_after};
        return none;
      }
    }
    Admission a;
    const BodyRules rules = body_rules(route.body, ctx_.config);
    a.body_limit = rules.bytes;
    if (route.body != BodyKind::kNone) {
      a.max_values = rules.parse.max_values;
      a.max_depth = rules.parse.max_depth;
    }
    a.lane = static_cast<size_t>(route.lane);
    // The session found from the head, for a route that checks it before a large body is read.
    auto checked = std::make_shared<std::optional<Session>>();
    if (route.signed_in) {
      a.precheck = [this, checked](const RequestHead& h) -> std::optional<HttpResponse> {
        try {
          *checked = live_session(ctx_, token_hash_of(h), ctx_.now_ms() / 1000);
        } catch (const std::exception& e) {
          log_line(std::string("session check failed: ") + e.what());
          return HttpResponse{500, error_json(500)};
        }
        if (*checked) return std::nullopt;
        const Reply out = signed_out();
        return HttpResponse{out.status, out.body.dump()};
      };
    }
    a.run = [this, &route, id = std::move(id), checked](const RequestHead& h, std::string&& body,
                                                       const std::string& remote) {
      const size_t body_bytes = body.size();
      Reply reply;
      try {
        reply = dispatch(ctx_, route, h, std::move(body), remote, id, std::move(*checked));
      } catch (const std::exception& e) {
        log_line(std::string("route ") + route.path + " failed: " + e.what());
        reply = refuse(500, kServerFault);
      }
      HttpResponse response{reply.status, std::move(reply.text), reply.retry_after, false, std::move(reply.hold)};
      if (response.body.empty()) response.body = reply.body.dump(-1, ' ', false, Json::error_handler_t::replace);
      reply = Reply{};
      if (body_bytes >= kReleaseAfterBytes || response.body.size() >= kReleaseAfterBytes) release_free_memory();
      return response;
    };
    return a;
  }
  Admission none;
  none.refusal = HttpResponse{404, error_json(404)};
  return none;
}

bool ApiServer::run() {
  if (!events_) return false;
  events_->run();
  // Requests already handed to a lane finish before the lanes go.
  for (auto* lane : {&general_, &passwords_, &records_, &weather_, &market_}) (*lane)->stop();
  return true;
}

void ApiServer::stop() {
  if (events_) events_->stop();
}

}  // namespace pawvella::server
