/*
 * Reads the whole cloud library, then brings the local skin store and keyboard store in line with
 * its pinned items. The page walk has to succeed before either store is touched, because both
 * phases remove local copies by what the library lists. Each phase removes first, then notes the
 * versions still held, and gives install_missing its own install step. A Run carries the token,
 * the user id and the counters through both phases. An item that cannot be fetched or stored is
 * passed over, while a session change noticed after a download ends the run.
 */
#include "account/market/library_sync.h"

#include <functional>
#include <iterator>
#include <mutex>
#include <optional>

#include "account/market/market_requests.h"
#include "skins/keyboard_package.h"
#include "skins/keyboard_store.h"
#include "skins/skin_package.h"
#include "skins/skin_store.h"
#include "skins/skin_sync_ops.h"

namespace pawvella {
namespace {

using namespace std::chrono_literals;

constexpr auto kPackageTimeout = 25s;
constexpr int kLibraryWalks = 3;             // walks begun again when the library changes under one
constexpr size_t kLibraryMaxPages = 2'000;   // 400,000 entries at 200 a page

// The first two are prefixes of log lines, completed with the item id; aborted is returned as the
// outcome of the whole run.
struct PhaseTexts {
  const char* download_failed;
  const char* install_failed;
  const char* aborted;
};
constexpr PhaseTexts kSkinPhase{"[tovalynx] sync_cloud_skins: download failed for ",
                                "[tovalynx] sync_cloud_skins: install failed for ", kLibrarySkinAbortedText};
constexpr PhaseTexts kKeyboardPhase{"[tovalynx] sync_cloud_skins: kb download failed for ",
                                    "[tovalynx] sync_cloud_skins: kb install failed for ", kLibraryWorkAbortedText};

// Stores one package text for its item; the failure text when it was not stored.
using Install = std::function<std::optional<std::string>(const std::string& text, const CloudMarketSkinItem& item)>;

// Holds the context by reference, so a Run must not outlive it. The two counters add up skins and
// keyboards together.
struct Run {
  const MarketContext& context;
  std::string token;
  std::string user_id;
  uint64_t synced = 0;
  uint64_t removed = 0;
};

// Downloads and installs the selected items one after another; the abort text when the session changed.
std::optional<std::string> install_missing(Run& run, const std::vector<CloudMarketSkinItem>& items,
                                           const std::map<std::string, uint32_t>& installed, const PhaseTexts& texts,
                                           const Install& install) {
  for (const CloudMarketSkinItem& item : items) {
    // This is the same test collect_pinned_item_ids makes, so whatever is downloaded here is also
    // in the set of ids the removal step was told to keep.
    if (!item.pinned_desktop || !is_library_id(item.id)) continue;
    // A held copy of the same or a newer version is left alone: held 3 against a listed 3 or 2 is
    // skipped, held 2 against 3 is fetched.
    if (auto held = installed.find(item.id); held != installed.end() && held->second >= item.skin_version) continue;
    auto sent = market::get_package(run.context, run.token, item.id, kPackageTimeout);
    // A failed download costs only this item. It stays missing or outdated locally, so a later run
    // selects it again.
    if (std::holds_alternative<std::string>(sent)) {
      run.context.write_error_line(std::string(texts.download_failed) + item.id + "\n");
      continue;
    }
    // The login can change while the download is waiting, and the install would store the copy
    // under run.user_id. Items installed earlier in the loop stay.
    if (!run.context.manager.is_session_current(run.token)) return std::string(texts.aborted);
    const auto& answer = std::get<market::Answer<CloudMarketPackageApiResp>>(sent);
    // A refused answer, or one without an envelope, is skipped without a log line and does not
    // count as synced.
    if (!answer.accepted() || !answer.record.envelope) continue;
    auto text = market_package_text(answer.record);
    std::optional<std::string> failure;
    if (auto* problem = std::get_if<PackageTextError>(&text))
      failure = problem->text;
    else
      failure = install(std::get<std::string>(text), item);
    if (failure)
      run.context.write_error_line(std::string(texts.install_failed) + item.id + ": " + *failure + "\n");
    else
      ++run.synced;
  }
  return std::nullopt;
}

// A verified package naming another work or version is refused before the store keeps it under the wrong
// market id (it would be removed and fetched again every run).
bool names_other_work(const std::optional<std::string>& market_id, uint32_t version, const CloudMarketSkinItem& item) {
  // market_id is optional: a package that carries no id compares unequal to every item id and so
  // counts as another work.
  return market_id != item.id || version != item.skin_version;
}

std::optional<std::string> skin_phase(Run& run, CustomSkinStore& skins, const std::vector<CloudMarketSkinItem>& items) {
  // This assigns the counter where keyboard_phase adds to it, so the skin phase has to run first.
  run.removed = remove_unpinned_market_skins(skins, run.user_id, pinned_item_id_set(items));
  // Listed after the removal, so only copies that are still in the store can spare a download.
  std::map<std::string, uint32_t> installed;
  for (const auto& [market_id, entry] : list_market_skin_entries(skins, run.user_id))
    installed.emplace(market_id, entry.skin_version);
  const Install install = [&](const std::string& text, const CloudMarketSkinItem& item) -> std::optional<std::string> {
    auto parsed = parse_skin_package(text, skins.public_key_hex());
    if (auto* problem = std::get_if<std::string>(&parsed)) return *problem;
    const auto& package = std::get<VerifiedSkinPackage>(parsed);
    if (package.is_marketplace && names_other_work(package.payload.marketplace_skin_id, package.payload.skin_version, item))
      return std::string(kPackageMismatchText);
    auto stored = install_market_skin(skins, text, run.user_id);
    if (auto* problem = std::get_if<std::string>(&stored)) return *problem;
    return std::nullopt;
  };
  if (auto aborted = install_missing(run, items, installed, kSkinPhase, install)) return aborted;
  // Both counters hold skins alone at this point, as the keyboards come second. The tray event
  // depends on a change, while the update event below is sent even when nothing changed.
  if (run.synced > 0 || run.removed > 0) run.context.events.tray();
  emit_custom_skins_updated(skins, run.context.events);
  return std::nullopt;
}

// Follows the steps of skin_phase on the keyboard store, but sends no tray event.
std::optional<std::string> keyboard_phase(Run& run, CustomKeyboardStore& keyboards,
                                          const std::vector<CloudMarketSkinItem>& items) {
  run.removed += reconcile_market_keyboards(keyboards, run.user_id, pinned_item_id_set(items));
  std::map<std::string, uint32_t> installed;
  for (const auto& [market_id, entry] : installed_keyboard_ids(keyboards, run.user_id))
    installed.emplace(market_id, entry.keyboard_version);
  const Install install = [&](const std::string& text, const CloudMarketSkinItem& item) -> std::optional<std::string> {
    auto parsed = parse_keyboard_package(text, keyboards.public_key_hex());
    if (auto* problem = std::get_if<std::string>(&parsed)) return *problem;
    const auto& package = std::get<ParsedKeyboardPackage>(parsed);
    if (package.schema_version == 3 &&
        names_other_work(package.payload.marketplace_id, package.payload.keyboard_version, item))
      return std::string(kPackageMismatchText);
    auto stored = install_keyboard_for_session(keyboards, text, run.user_id);
    if (auto* problem = std::get_if<std::string>(&stored)) return *problem;
    return std::nullopt;
  };
  if (auto aborted = install_missing(run, items, installed, kKeyboardPhase, install)) return aborted;
  emit_custom_keyboards_changed(keyboards, run.context.events);
  return std::nullopt;
}

// Walks the library page by page from the first. Only a walk that reached the last page without the library
// changing on the way, whose entries add up to the total the server gave, is the whole library: anything
// less is an error, so no copy is removed for what a page did not list.
std::variant<CloudMarketLibraryApiResp, std::string> fetch_whole_library(const MarketContext& context,
                                                                        const std::string& token) {
  // Holds the text of the latest interruption and is returned once three walks in a row were cut
  // short.
  std::string changed_text;
  for (int walk = 0; walk < kLibraryWalks; ++walk) {
    CloudMarketLibraryApiResp whole;
    std::optional<std::string> after;
    bool restart = false;
    for (size_t page = 0;; ++page) {
      auto sent = market::get_library_page(context, token, after);
      if (auto* error = std::get_if<std::string>(&sent)) return std::move(*error);
      auto& answer = std::get<market::Answer<CloudMarketLibraryApiResp>>(sent);
      CloudMarketLibraryApiResp& part = answer.record;
      // The server reports that the library changed under the cursor. The pages gathered so far
      // are dropped and the next walk starts from the first page with an empty result.
      if (answer.status == 409 && part.code == std::optional<std::string>("library_changed")) {
        changed_text = market::refusal_text(part.message, kLibraryFetchFailedText);
        restart = true;
        break;
      }
      if (!answer.accepted()) return market::refusal_text(part.message, kLibraryFetchFailedText);
      if (page == 0) {
        // The first page's lists start the result, and its total and revision become the values
        // that the later pages are measured against.
        static_cast<LibraryLists&>(whole) = std::move(part);
        whole.ok = true;
        whole.total = part.total;
        whole.revision = part.revision;
      } else {
        // A different revision means that this page shows another state of the library than the
        // first one, and joining the two could miss or repeat entries.
        if (part.revision != whole.revision) {
          changed_text = kLibraryFetchFailedText;
          restart = true;
          break;
        }
        // The count before the append shows whether the page brought anything. A further page
        // without entries is an error, so empty pages cannot keep the walk going.
        const size_t before = whole.items.size() + whole.keyboards.size();
        std::move(part.items.begin(), part.items.end(), std::back_inserter(whole.items));
        std::move(part.keyboards.begin(), part.keyboards.end(), std::back_inserter(whole.keyboards));
        if (whole.items.size() + whole.keyboards.size() == before) return std::string(kLibraryIncompleteText);
      }
      // With a total of 250 and 200 entries a page, held is 200 and then 250, which passes.
      // Reaching 260 fails at once, and 240 on the last page fails the equality test. When the
      // server gives no total, both tests are skipped.
      const uint64_t held = whole.items.size() + whole.keyboards.size();
      if (whole.total && held > *whole.total) return std::string(kLibraryIncompleteText);
      if (!part.has_more) {
        if (whole.total && held != *whole.total) return std::string(kLibraryIncompleteText);
        return whole;
      }
      // A page that promises more has to bring a valid cursor. The limit counts pages already
      // read: if the 2,000th still promises another, the walk fails instead of returning a partial
      // library.
      if (!part.next_after || !market::is_library_cursor(*part.next_after) || page + 1 >= kLibraryMaxPages)
        return std::string(kLibraryIncompleteText);
      after = std::move(part.next_after);
    }
    if (!restart) break;
  }
  return changed_text;
}

void resolve_covers(std::vector<CloudMarketSkinItem>& items, const std::string& base) {
  for (auto& item : items) item.cover_url = resolve_market_asset_url(item.cover_url, base);
}

}  // namespace

// Adds to the set without clearing it, so ids from several lists can be gathered in one; an id
// listed twice is kept once.
void collect_pinned_item_ids(const std::vector<CloudMarketSkinItem>& items, std::set<std::string>& into) {
  for (const auto& item : items)
    if (item.pinned_desktop && is_library_id(item.id)) into.insert(item.id);
}

std::set<std::string> pinned_item_id_set(const std::vector<CloudMarketSkinItem>& items) {
  std::set<std::string> ids;
  collect_pinned_item_ids(items, ids);
  return ids;
}

LibraryResult sync_cloud_skins(const MarketContext& context) {
  auto session = context.manager.current_session_token(kSignedOutText);
  if (auto* error = std::get_if<std::string>(&session)) return std::move(*error);
  auto& snapshot = std::get<PersistedAccountSession>(session);
  Run run{context, std::move(snapshot.session_token), snapshot.user.id};

  auto walked = fetch_whole_library(context, run.token);
  if (auto* error = std::get_if<std::string>(&walked)) return std::move(*error);
  // The walk can take many requests, and the phases begin with removals, before install_missing
  // makes its own check. This test keeps a session change during the walk from reaching the
  // stores.
  if (!context.manager.is_session_current(run.token)) return std::string(kLibrarySessionCancelledText);

  CloudMarketLibraryApiResp& answer = std::get<CloudMarketLibraryApiResp>(walked);
  // A null store skips its phase, yet its items are still returned in the reply.
  if (context.skins) {
    if (auto aborted = skin_phase(run, *context.skins, answer.items)) return std::move(*aborted);
  }
  if (context.keyboards) {
    if (auto aborted = keyboard_phase(run, *context.keyboards, answer.keyboards)) return std::move(*aborted);
  }
  const std::string& base = context.client.primary_base();
  resolve_covers(answer.items, base);
  resolve_covers(answer.keyboards, base);
  CloudLibraryReply reply;
  // This moves the lists out of answer, so the covers have to be resolved and both phases finished
  // before it.
  static_cast<LibraryLists&>(reply) = std::move(answer);
  reply.synced_count = run.synced;
  reply.removed_count = run.removed;
  return reply;
}

// For callers that do not hold the library lock; toggle_cloud_skin_pin holds it already and calls
// sync_cloud_skins directly.
LibraryResult sync_cloud_skins_task(const MarketContext& context) {
  std::lock_guard held(context.manager.library_lock());
  return sync_cloud_skins(context);
}

}  // namespace pawvella
