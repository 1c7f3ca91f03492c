// Routes are registered from the tables of the route files; a body reaches a route only as a JSON object.
#include "http/api_server.h"

#include <algorithm>
#include <httplib.h>

#include <memory>

#include "crypto.h"
#include "skins/package_codec.h"
#include "util/json_strict.h"
#include "util/log.h"

namespace pawvella::server {

namespace {

constexpr size_t kMaxTokenBytes = 256;
constexpr const char* kJsonType = "application/json; charset=utf-8";

std::string escape_regex(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (std::string_view(".^$|()[]{}*+?\\").find(c) != std::string_view::npos) out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

std::string route_pattern(const std::string& prefix, const std::string& path) {
  std::string pattern = escape_regex(prefix + path);
  const std::string marker = escape_regex("{id}");
  if (const auto at = pattern.find(marker); at != std::string::npos) pattern.replace(at, marker.size(), "([^/]+)");
  return pattern;
}

// The token of an "Authorization: Bearer <token>" header; empty when there is none.
std::string bearer_token(const httplib::Request& req) {
  const std::string header = req.get_header_value("Authorization");
  constexpr std::string_view kScheme = "bearer ";
  if (header.size() <= kScheme.size()) return {};
  for (size_t i = 0; i < kScheme.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(header[i])) != kScheme[i]) return {};
  }
  std::string token = header.substr(kScheme.size());
  while (!token.empty() && token.back() == ' ') token.pop_back();
  return token.size() <= kMaxTokenBytes ? token : std::string();
}

// A refusal sent before the request's body is read. The body stays unread, so the connection must not
// carry another request: the provider writes the whole reply and then reports a failure, which makes the
// library close the connection.
void refuse_unread(httplib::Response& res, int status, const std::string& message) {
  auto text = std::make_shared<std::string>(Json{{"ok", false}, {"message", message}}.dump(-1, ' ', false));
  res.status = status;
  res.set_header("Connection", "close");
  res.set_content_provider(text->size(), kJsonType, [text](size_t, size_t, httplib::DataSink& sink) {
    sink.write(text->data(), text->size());
    return false;
  });
}

// cpp-httplib 0.11 reads a chunked or compressed body whole, without the payload limit. The app sends
// neither, so such requests are refused before their body is read.
bool refuse_unbounded_body(const httplib::Request& req, httplib::Response& res) {
  if (req.has_header("Transfer-Encoding")) {
    refuse_unread(res, 411, "请求内容须注明长度");
    return true;
  }
  if (const std::string coding = req.get_header_value("Content-Encoding"); !coding.empty() && coding != "identity") {
    refuse_unread(res, 415, "不支持压缩的请求内容");
    return true;
  }
  return false;
}

Reply signed_out() { return Reply{401, Json{{"ok", false}, {"authenticated", false}, {"message", kSessionExpired}}}; }

std::string error_message(int status) {
  switch (status) {
    case 404:
      return "接口不存在";
    case 405:
      return "请求方法不支持";
    case 413:
      return "请求内容过大";
    default:
      return status < 500 ? kBadRequest : kServerFault;
  }
}

Reply dispatch(ServerContext& ctx, const Route& route, const httplib::Request& req) {
  Call call{ctx, Json(nullptr), std::nullopt, {}, req.remote_addr, {}};
  if (req.matches.size() > 1) call.path_id = req.matches[1].str();
  if (const std::string token = bearer_token(req); !token.empty()) call.token_hash = packages::sha256_hex(token);
  if (route.signed_in) {
    if (call.token_hash.empty()) return signed_out();
    auto session = ctx.store->session_by_token_hash(call.token_hash);
    if (!session || !equal_secret(session->token_hash, call.token_hash)) return signed_out();
    (void)ctx.store->touch_session(session->session_id, call.now_s());
    call.session = std::move(session);
  }
  if (route.body == BodyKind::kObject) {
    StrictJsonLimits limits;
    limits.max_bytes = ctx.config.body_limit;
    auto parsed = parse_json_strict(req.body, limits);
    auto* json = std::get_if<nlohmann::json>(&parsed);
    if (!json || !json->is_object()) return refuse(400, kBadBody);
    call.body = std::move(*json);
  }
  return route.handle(call);
}

}  // namespace

ApiServer::ApiServer(ServerContext& ctx) : ctx_(ctx) {}
ApiServer::~ApiServer() = default;

std::string ApiServer::bind() {
  const ServerConfig& c = ctx_.config;
  server_ = std::make_unique<httplib::SSLServer>(c.tls_cert.c_str(), c.tls_key.c_str());
  if (!server_->is_valid()) return "cannot load the TLS certificate " + c.tls_cert + " or key " + c.tls_key;
  const size_t threads = c.threads;
  server_->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  server_->set_payload_max_length(c.body_limit);
  server_->set_read_timeout(15);
  server_->set_write_timeout(30);
  server_->set_keep_alive_max_count(100);
  // Replies go out in more than one write; without this, delayed ACKs stall each exchange by ~40 ms.
  server_->set_tcp_nodelay(true);
  server_->set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
    if (!res.body.empty() || res.content_provider_) return httplib::Server::HandlerResponse::Unhandled;
    res.set_content(Json{{"ok", false}, {"message", error_message(res.status)}}.dump(-1, ' ', false), kJsonType);
    return httplib::Server::HandlerResponse::Handled;
  }));
  // A request with neither Content-Length nor Transfer-Encoding has an empty body (RFC 9112 6.3), but
  // cpp-httplib 0.11 reads such a POST or DELETE until the client closes, which never comes. The header
  // is filled in before the body is read; the request object itself is not const.
  server_->set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
    if (refuse_unbounded_body(req, res)) return httplib::Server::HandlerResponse::Handled;
    if (!req.has_header("Content-Length")) {
      const_cast<httplib::Request&>(req).headers.emplace("Content-Length", "0");
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  add_routes();
  port_ = c.listen_port == 0
              ? server_->bind_to_any_port(c.listen_host)
              : (server_->bind_to_port(c.listen_host, static_cast<int>(c.listen_port)) ? static_cast<int>(c.listen_port)
                                                                                       : -1);
  if (port_ <= 0) return "cannot listen on " + c.listen_host + " port " + std::to_string(c.listen_port);
  return {};
}

std::vector<Route> all_routes() {
  std::vector<Route> routes = auth_routes();
  for (auto* more : {&sync_routes, &skin_routes}) {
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

void ApiServer::add_routes() {
  const std::vector<Route> routes = all_routes();
  std::vector<std::string> prefixes{""};
  if (!ctx_.config.route_prefix.empty()) prefixes.push_back(ctx_.config.route_prefix);
  for (const std::string& prefix : prefixes) {
    for (const Route& route : routes) {
      const std::string pattern = route_pattern(prefix, route.path);
      auto handler = [this, route](const httplib::Request& req, httplib::Response& res) {
        Reply reply;
        try {
          reply = dispatch(ctx_, route, req);
        } catch (const std::exception& e) {
          log_line(std::string("route ") + route.path + " failed: " + e.what());
          reply = refuse(500, kServerFault);
        }
        res.status = reply.status;
        res.set_content(reply.body.dump(-1, ' ', false, Json::error_handler_t::replace), kJsonType);
      };
      const std::string_view method = route.method;
      if (method == "GET") server_->Get(pattern, handler);
      if (method == "POST") server_->Post(pattern, handler);
      if (method == "PUT") server_->Put(pattern, handler);
      if (method == "PATCH") server_->Patch(pattern, handler);
      if (method == "DELETE") server_->Delete(pattern, handler);
    }
  }
}

bool ApiServer::run() { return server_ && server_->listen_after_bind(); }

void ApiServer::stop() {
  if (server_) server_->stop();
}

}  // namespace pawvella::server
