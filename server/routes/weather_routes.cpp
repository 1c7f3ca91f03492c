// The weather of a named city, or of the caller's place, for everyone, limited per address.
#include "http/client_address.h"
#include "http/request_head.h"
#include "routes/route_helpers.h"
#include "weather/weather_provider.h"

namespace pawvella::server {

namespace {

Reply weather_route(Call& call) {
  if (!call.ctx.weather) return refuse(503, "天气服务未开启");
  auto answer = call.ctx.weather->answer(query_param(call.query, "city").value_or(""), call.remote, call.now_s());
  return Reply{answer.status, std::move(answer.body)};
}

}  // namespace

// The lookups wait for the upstream on threads of their own. The askers of each address are counted in
// memory before they reach them, so one past its limit is turned away at once: it waits behind no lookup
// and writes nothing to the store.
std::vector<Route> weather_routes() {
  auto askers = std::make_shared<AddressWindows>();
  Route weather{"GET", "/v1/weather", false, BodyKind::kNone, weather_route, Lane::kWeather};
  weather.gate = [askers](ServerContext& ctx, const std::string& remote) -> std::optional<Reply> {
    // Without a provider the route says so.
    if (!ctx.weather) return std::nullopt;
    const RateLimit& limit = ctx.config.weather_per_ip;
    const uint64_t now = ctx.now_ms() / 1000;
    if (askers->hit(remote, limit.limit, limit.window, now)) return std::nullopt;
    return limit_refusal(limit, now);
  };
  return {std::move(weather)};
}

}  // namespace pawvella::server
