// The minigame leaderboards: the top of a board with the caller's standing, score submits and the
// caller's choice to hide from the boards.
#include <algorithm>
#include <array>
#include <charconv>

#include "http/request_head.h"
#include "routes/leaderboard_rules.h"
#include "routes/route_helpers.h"
#include "skins/package_codec.h"
#include "validate.h"

namespace pawvella::server {

namespace {

constexpr const char* kBadBoard = "排行榜参数无效";
// Both the default when no limit is given and the ceiling for one that is.
constexpr uint64_t kMaxTopLimit = 50;

// Serves signed-in and signed-out callers alike. The board query gets the caller's account id, or
// an empty one, and returns the top rows and the caller's own standing together.
Reply top_route(Call& call) {
  // A missing parameter reads as empty text, which leaves it to board_key to accept or refuse the
  // combination.
  const auto param = [&](const char* name) { return query_param(call.query, name).value_or(""); };
  const auto key = board_key(param("game"), param("board"), param("track"), param("difficulty"));
  if (!key) return refuse(422, kBadBoard);
  // Any period other than "weekly", in any letter case, means the all-time board; an unknown word
  // is not refused.
  const bool weekly = lower_ascii(std::string(trim_white(param("period")))) == "weekly";
  uint64_t limit = kMaxTopLimit;
  if (const auto text = query_param(call.query, "limit"); text && !text->empty()) {
    const auto [ptr, ec] = std::from_chars(text->data(), text->data() + text->size(), limit);
    // Text that is not all digits is refused, but a number too large for uint64_t is not:
    // from_chars still consumes all its digits, and the limit becomes 50. In-range values are
    // clamped, so 0 gives 1 and 200 gives 50.
    if (ptr != text->data() + text->size() || (ec != std::errc() && ec != std::errc::result_out_of_range)) {
      return refuse(422, kBadBoard);
    }
    if (ec == std::errc::result_out_of_range) limit = kMaxTopLimit;
    limit = std::clamp<uint64_t>(limit, 1, kMaxTopLimit);
  }
  // Read once, so that the week's key and the next reset time in the reply belong to the same week
  // even when the request falls on the boundary.
  const uint64_t now = call.now_s();
  const std::string period_key = weekly ? week_key(now) : "all";
  const std::string me_id = call.session ? call.session->account_id : std::string();
  const auto view = call.ctx.store->board(*key, period_key, limit, me_id);
  if (!view) return refuse(500, kServerFault);

  Json entries = Json::array();
  uint64_t rank = 0;
  for (const BoardRow& row : view->top) {
    // Ranks are positions in the returned order, starting at 1, so two rows with equal scores
    // still get different ranks.
    entries.push_back(Json{{"rank", ++rank},
                           {"display_name", public_name(row.display_name, row.short_uid, true)},
                           {"avatar_color", row.avatar_color},
                           {"pet_species", row.pet_species},
                           {"title_label", shown_title(row.title_label)},
                           {"score", row.score},
                           {"meta", shown_meta(row.meta)},
                           {"is_me", !me_id.empty() && row.account_id == me_id}});
  }
  // The object has the same fields for every caller. Signed out, the defaults stay, so a client
  // can read them without testing for their presence.
  Json me{{"authenticated", call.session.has_value()},
          {"opt_out", view->me_opt_out},
          {"display_name", ""},
          {"avatar_color", ""},
          {"rank", nullptr},
          {"score", 0},
          {"meta", nullptr},
          {"pet_species", ""},
          {"title_label", ""}};
  // Name and colour come from the account, not the board row, so a caller without a score still
  // sees them.
  if (call.session) {
    if (const auto account = call.ctx.store->account_by_id(me_id)) {
      me["display_name"] = public_name(account->display_name, account->short_uid, true);
      me["avatar_color"] = account->avatar_color;
    }
  }
  if (view->me) {
    me["score"] = view->me->score;
    me["pet_species"] = view->me->pet_species;
    me["title_label"] = shown_title(view->me->title_label);
    // A caller can have a score but no rank; the score is then shown while rank and meta stay
    // null.
    if (view->me_rank) {
      me["rank"] = *view->me_rank;
      me["meta"] = shown_meta(view->me->meta);
    }
  }
  return Reply{200, Json{{"ok", true},
                         {"authenticated", call.session.has_value()},
                         {"board_key", *key},
                         {"period", weekly ? "weekly" : "all"},
                         {"period_key", period_key},
                         {"next_reset_at", weekly ? Json(next_week_start(now)) : Json(nullptr)},
                         {"total_players", view->total},
                         {"entries", std::move(entries)},
                         {"me", std::move(me)}}};
}

Reply submit_route(Call& call) {
  const uint64_t now = call.now_s();
  // Comes before the body is examined, so a caller over the limit costs no parsing of scores.
  if (auto refusal = throttle(call, "lb-submit:" + call.session->account_id, call.ctx.config.submits_per_account)) {
    return *refusal;
  }
  // Takes the current week's key from the same week_key that top_route uses to look up the weekly
  // board; the two must agree for a score to appear there.
  auto writes = read_submit(call.body, week_key(now));
  if (auto* problem = std::get_if<std::string>(&writes)) return refuse(422, *problem);
  // Depends on the body alone, not on the time, so a submit sent again unchanged carries the same
  // key. The account is passed to the store separately.
  const std::string key = packages::sha256_hex("submit\n" + call.body.dump());
  const auto accepted =
      call.ctx.store->submit_scores(call.session->account_id, key, now, std::get<std::vector<ScoreWrite>>(writes));
  if (!accepted) return refuse(500, kServerFault);
  return Reply{200, Json{{"ok", true}, {"accepted", *accepted}}};
}

Reply privacy_route(Call& call) {
  // A missing field reads as null, so it is refused just like a value of the wrong type and never
  // taken as false.
  const Json flag = call.body.value("opt_out", Json());
  if (!flag.is_boolean()) return refuse(422, kBadRequest);
  const bool opt_out = flag.get<bool>();
  if (!call.ctx.store->set_board_opt_out(call.session->account_id, opt_out)) return refuse(500, kServerFault);
  return Reply{200, Json{{"ok", true}, {"opt_out", opt_out}}};
}

}  // namespace

// Submit and privacy dereference call.session without a test and so depend on the true in their
// third field. The top route has false there, which is why top_route checks for a session itself.
std::vector<Route> leaderboard_routes() {
  // clang-format off
  return {
    {"GET", "/v1/leaderboard/top", false, BodyKind::kNone, top_route, Lane::kMarket, true},
    {"POST", "/v1/leaderboard/submit", true, BodyKind::kScores, submit_route},
    {"PATCH", "/v1/leaderboard/privacy", true, BodyKind::kSmall, privacy_route},
  };
  // clang-format on
}

}  // namespace pawvella::server
