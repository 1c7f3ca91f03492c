// The weather of a named city, or of the caller's place, for everyone, limited per address.
#include "http/request_head.h"
#include "routes/route_helpers.h"
#include "weather/weather_provider.h"

namespace pawvella::server {

namespace {

Reply weather_route(Call& call) {
  if (!call.ctx.weather) return refuse(503, "天气服务未开启");
  if (auto refusal = throttle_client(call, "weather-ip", call.ctx.config.weather_per_ip)) return *refusal;
  auto answer = call.ctx.weather->answer(query_param(call.query, "city").value_or(""), call.remote, call.now_s());
  return Reply{answer.status, std::move(answer.body)};
}

}  // namespace

// The lookups wait for the upstream on threads of their own.
std::vector<Route> weather_routes() {
  return {{"GET", "/v1/weather", false, BodyKind::kNone, weather_route, Lane::kWeather}};
}

}  // namespace pawvella::server
