#include "account/sync/sync_context.h"

#include <chrono>

namespace pawvella {

uint64_t SyncContext::now_milliseconds() const {
  if (now_ms) return now_ms();
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  return ms > 0 ? static_cast<uint64_t>(ms) : 0;
}

namespace sync {

ApiRequest sync_request(HttpMethod method, std::string path, const std::string& token,
                        std::function<bool(const nlohmann::json&)> fits, std::chrono::milliseconds timeout,
                        bool strict_keys) {
  ApiRequest request;
  request.method = method;
  request.path = std::move(path);
  request.session_token = token;
  request.fits = std::move(fits);
  request.timeout = timeout;
  request.reject_duplicate_keys = strict_keys;
  return request;
}

std::optional<std::string> state_text(const nlohmann::json& value) {
  try {
    return value.dump();
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

nlohmann::ordered_json event_payload(const nlohmann::json& value) {
  return nlohmann::ordered_json::parse(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace sync
}  // namespace pawvella
