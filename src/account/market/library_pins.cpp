/*
 * Changes one pin on the server and, once that is accepted, runs the whole library sync, whose
 * result becomes the reply.
 */
#include "account/market/library_pins.h"

#include <mutex>

#include "account/market/market_requests.h"
#include "util/utf8_text.h"

namespace pawvella {

LibraryResult toggle_cloud_skin_pin(const MarketContext& context, std::string_view skin_id, bool pinned) {
  const std::string id(trim_unicode(skin_id));
  if (!is_library_id(id)) return std::string(kSkinIdInvalidText);
  std::lock_guard held(context.manager.library_lock());
  auto session = context.manager.current_session_token(kSignedOutText);
  if (auto* error = std::get_if<std::string>(&session)) return std::move(*error);
  auto sent = market::patch_pin(context, std::get<PersistedAccountSession>(session).session_token, id, pinned);
  if (auto* error = std::get_if<std::string>(&sent)) return std::move(*error);
  const auto& answer = std::get<market::Answer<SimpleMarketOkResp>>(sent);
  if (!answer.accepted()) return market::refusal_text(answer.record.message, kPinChangeFailedText);
  // The plain sync is called because the library lock is already held here. If it fails, its text
  // is returned although the pin has changed on the server.
  return sync_cloud_skins(context);
}

}  // namespace pawvella
