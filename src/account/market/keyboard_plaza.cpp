/*
 * Builds and sends the plaza's feed request, and carries one keyboard from its cloud acquisition
 * to the local store. The feed works with or without a session, while acquiring stops when there
 * is none. Acquiring runs in a fixed order under the library lock: acquire, a desktop slot if the
 * server did not give one, package download, install, change event. The session is checked again
 * after the acquire and after the download, so that a package fetched for one login is not
 * installed after a switch to another.
 */
#include "account/market/keyboard_plaza.h"

#include <algorithm>
#include <mutex>

#include "account/market/market_requests.h"
#include "skins/keyboard_package.h"
#include "skins/keyboard_store.h"
#include "util/utf8_text.h"

namespace pawvella {
namespace {

using namespace std::chrono_literals;

constexpr auto kKeyboardPackageTimeout = 30s;

// The word is trimmed and ASCII-lowercased before the match, so "Latest" gives "latest". A missing
// or unknown word gives "hot", so the result is one of four fixed words and can go into the path
// without encoding.
std::string canonical_sort(const std::optional<std::string>& sort) {
  if (!sort) return "hot";
  std::string word(trim_unicode(*sort));
  std::transform(word.begin(), word.end(), word.begin(),
                 [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c); });
  for (const char* known : {"featured", "latest", "free"})
    if (word == known) return word;
  return "hot";
}

// Works on bytes, not characters: a three-byte UTF-8 character becomes nine output characters, and
// a space becomes %20 rather than a plus sign.
std::string percent_encoded(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  // The byte has to be unsigned: 0xE9 then gives the indexes 14 and 9 and the output %E9, while a
  // negative char would index before the start of kHex.
  for (const unsigned char c : text) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~';
    if (plain) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    }
  }
  return out;
}

// The order of the tests picks the text. A missing slot comes first because nothing was installed
// then, and ownership comes before the price so that a work already owned is not reported as paid
// for again.
std::string acquired_message(bool pinned, const MarketAcquireApiResp& answer) {
  if (!pinned) return kAcquiredSlotFullText;
  if (answer.already_owned) return kAcquiredOwnedText;
  if (answer.price_stars > 0) return "已消耗 ✦ " + std::to_string(answer.price_stars) + " 兑换并安装到本地键盘！";
  return kAcquiredFreeText;
}

// Stores the package of `work_id`; the store's record of the copy, or the failure text.
std::variant<nlohmann::ordered_json, std::string> install_keyboard(const MarketContext& context, const std::string& text,
                                                                   const std::string& work_id,
                                                                   const std::string& user_id) {
  if (!context.keyboards) return std::string(kKeyboardStoreMissingText);
  // The parse serves the checks made here; the store is handed the original text, not the parsed
  // package.
  auto parsed = parse_keyboard_package(text, context.keyboards->public_key_hex());
  if (auto* problem = std::get_if<std::string>(&parsed)) return *problem;
  const auto& package = std::get<ParsedKeyboardPackage>(parsed);
  // Kept under another market id it would be removed by the next library sync.
  if (package.schema_version == 3 && package.payload.marketplace_id != work_id) return std::string(kKeyboardWrongWorkText);
  return install_keyboard_for_session(*context.keyboards, text, user_id);
}

}  // namespace

std::string build_keyboard_feed_path(const std::optional<std::string>& sort, const std::optional<std::string>& q,
                                     std::optional<uint32_t> page) {
  // Page 0 becomes 1 and page 80 becomes 50. list_market_keyboards repeats this clamp for
  // has_more, so the two have to change together.
  const uint32_t number = std::clamp<uint32_t>(page.value_or(1), 1, kFeedMaxPage);
  std::string path = "/v1/market/skins?kind=keyboard&sort=" + canonical_sort(sort) + "&page=" + std::to_string(number) +
                     "&limit=" + std::to_string(market::kFeedPageSize);
  if (q) {
    const std::string_view search = trim_unicode(*q);
    // The search is cut to 48 characters before it is encoded, so the cut cannot fall inside a
    // percent group. A search that is blank after trimming adds no parameter.
    if (!search.empty()) path += "&q=" + percent_encoded(take_scalars(search, kFeedSearchChars));
  }
  return path;
}

std::variant<MarketKeyboardPage, std::string> list_market_keyboards(const MarketContext& context,
                                                                    const std::optional<std::string>& sort,
                                                                    const std::optional<std::string>& q,
                                                                    std::optional<uint32_t> page) {
  std::optional<std::string> token;
  // A failed session lookup is no error here: token stays unset and the feed is requested without
  // it.
  auto session = context.manager.current_session_token("");
  if (auto* signed_in = std::get_if<PersistedAccountSession>(&session)) token = std::move(signed_in->session_token);
  // Tells whether the request was made with a token, not what the server thought of it.
  const bool authenticated = token.has_value();
  auto sent = market::get_feed(context, token, build_keyboard_feed_path(sort, q, page));
  if (auto* error = std::get_if<std::string>(&sent)) return std::move(*error);
  auto& answer = std::get<market::Answer<MarketKeyboardFeedApiResp>>(sent);
  if (!answer.accepted()) return market::refusal_text(answer.record.message, kFeedFailedText);
  MarketKeyboardPage out;
  out.items = std::move(answer.record.items);
  for (auto& item : out.items) item.cover_url = resolve_market_asset_url(item.cover_url, context.client.primary_base());
  out.total = answer.record.total;
  // The page number shown is the server's, with 0 raised to 1, whereas has_more below is limited
  // by the page that was asked for.
  out.page = std::max<uint32_t>(answer.record.page, 1);
  // No page follows the last one this command can ask for.
  out.has_more = answer.record.has_more && std::clamp<uint32_t>(page.value_or(1), 1, kFeedMaxPage) < kFeedMaxPage;
  out.authenticated = authenticated;
  return out;
}

std::variant<MarketAcquireReply, std::string> acquire_market_keyboard(const MarketContext& context,
                                                                      std::string_view skin_id) {
  // This trimmed copy is what gets checked, sent in each request and compared with the id inside
  // the package.
  const std::string id(trim_unicode(skin_id));
  if (!is_library_id(id)) return std::string(kWorkIdInvalidText);
  // Held until the return, so a library sync or pin change that takes the same lock cannot run
  // between the slot request and the install.
  std::lock_guard held(context.manager.library_lock());
  auto session = context.manager.current_session_token(kAcquireSignedOutText);
  if (auto* error = std::get_if<std::string>(&session)) return std::move(*error);
  // snapshot and token refer into session, which therefore has to stay in place and unmoved until
  // the return.
  const auto& snapshot = std::get<PersistedAccountSession>(session);
  const std::string& token = snapshot.session_token;

  auto acquired = market::post_acquire(context, token, id);
  if (auto* error = std::get_if<std::string>(&acquired)) return std::move(*error);
  const MarketAcquireApiResp answer = std::get<market::Answer<MarketAcquireApiResp>>(acquired).record;
  if (!std::get<market::Answer<MarketAcquireApiResp>>(acquired).accepted())
    return market::refusal_text(answer.message, kAcquireFailedText);
  // The server has accepted the acquire by now. A changed session ends the remaining steps but
  // does not undo it.
  if (!context.manager.is_session_current(token)) return std::string(kAcquireSessionChangedText);

  MarketAcquireReply reply;
  reply.already_owned = answer.already_owned;
  reply.price_stars = answer.price_stars;
  reply.balance_stars = answer.balance_stars;
  // An absent flag counts as not pinned, so the slot is then asked for explicitly.
  reply.pinned_desktop = answer.auto_pinned_desktop.value_or(false);
  if (!reply.pinned_desktop) {
    // A refused or failed slot request is no failure: the work stays in the cloud library.
    auto slot = market::patch_pin(context, token, id, true);
    // If the request itself failed, slot holds a text and pinned_desktop stays false; the reply
    // then carries the slot-full message and no keyboard.
    if (auto* pinned = std::get_if<market::Answer<SimpleMarketOkResp>>(&slot)) reply.pinned_desktop = pinned->accepted();
  }
  // Without a slot nothing is installed, since the library sync removes local market copies that
  // are not pinned.
  if (reply.pinned_desktop) {
    auto sent = market::get_package(context, token, id, kKeyboardPackageTimeout);
    if (auto* error = std::get_if<std::string>(&sent)) return std::move(*error);
    const auto& package = std::get<market::Answer<CloudMarketPackageApiResp>>(sent);
    if (!package.accepted()) return std::string(kPackageRefusedText);
    if (!context.manager.is_session_current(token)) return std::string(kInstallSessionChangedText);
    // asset_kind is optional, so a package that names no kind is refused just like one of another
    // kind.
    if (package.record.asset_kind != std::optional<std::string>("keyboard")) return std::string(kNotKeyboardText);
    auto text = market_package_text(package.record);
    if (auto* problem = std::get_if<PackageTextError>(&text)) return std::move(problem->text);
    auto stored = install_keyboard(context, std::get<std::string>(text), id, snapshot.user.id);
    if (auto* problem = std::get_if<std::string>(&stored)) return std::move(*problem);
    reply.keyboard = std::move(std::get<nlohmann::ordered_json>(stored));
    // The store pointer can be dereferenced here because install_keyboard answers a null store
    // with a text, which has already ended the function.
    emit_custom_keyboards_changed(*context.keyboards, context.events);
  }
  reply.message = acquired_message(reply.pinned_desktop, answer);
  return reply;
}

}  // namespace pawvella
