#include "account/leaderboard_cmds.h"

#include <algorithm>
#include <chrono>

#include <sodium.h>

#include "util/json_strict.h"

namespace pawvella {
namespace {

using namespace std::chrono_literals;

constexpr size_t kMaxIdBytes = 48;
constexpr uint32_t kDefaultLimit = 50;

std::string trimmed_lower(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n\f\v");
  std::string out = text.substr(first, last - first + 1);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool is_board_id(const std::string& id) {
  if (id.size() > kMaxIdBytes) return false;
  for (char c : id) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-')) return false;
  }
  return true;
}

// The session token when somebody is signed in; wiped by the caller once sent.
std::optional<std::string> session_token_of(const AccountManager& manager) {
  auto copy = manager.current_session_token("");
  auto* session = std::get_if<PersistedAccountSession>(&copy);
  if (!session) return std::nullopt;
  std::optional<std::string> token = session->session_token;
  sodium_memzero(session->session_token.data(), session->session_token.size());
  return token;
}

void wipe(std::optional<std::string>& token) {
  if (token) sodium_memzero(token->data(), token->size());
}

bool ok_is_true(const nlohmann::json& body) {
  return body.is_object() && body.contains("ok") && body.at("ok").is_boolean() && body.at("ok").get<bool>();
}

nlohmann::ordered_json in_server_order(const std::string& text, const nlohmann::json& parsed) {
  StrictJsonLimits limits;
  limits.allow_duplicate_keys = true;
  auto ordered = parse_ordered_json_strict(text, limits);
  if (auto* value = std::get_if<nlohmann::ordered_json>(&ordered)) return std::move(*value);
  return nlohmann::ordered_json(parsed);
}

}  // namespace

uint32_t leaderboard_limit(const LeaderboardQuery& query) {
  return std::clamp<uint32_t>(query.limit.value_or(kDefaultLimit), 1, kDefaultLimit);
}

std::variant<std::string, LeaderboardQueryError> build_leaderboard_query(const LeaderboardQuery& query) {
  const std::string game = trimmed_lower(query.game);
  const std::string board = trimmed_lower(query.board);
  if (game.empty() || board.empty() || !is_board_id(game) || !is_board_id(board)) {
    return LeaderboardQueryError{kLeaderboardParamsText};
  }
  const std::string period = query.period && trimmed_lower(*query.period) == "weekly" ? "weekly" : "all";
  const uint32_t limit = leaderboard_limit(query);
  std::string path = "/v1/leaderboard/top?game=" + game + "&board=" + board + "&period=" + period +
                     "&limit=" + std::to_string(limit);
  struct Extra {
    const std::optional<std::string>& value;
    const char* key;
    const char* error;
  };
  for (const Extra& extra : {Extra{query.track, "track", kLeaderboardTrackText},
                             Extra{query.difficulty, "difficulty", kLeaderboardDifficultyText}}) {
    if (!extra.value) continue;
    const std::string value = trimmed_lower(*extra.value);
    if (value.empty()) continue;
    if (!is_board_id(value)) return LeaderboardQueryError{extra.error};
    path += std::string("&") + extra.key + "=" + value;
  }
  return path;
}

CommandOutcome simple_ok_reply(uint16_t status, const std::string& body_text, const nlohmann::json& body,
                               const char* fallback) {
  if (status <= 399 && ok_is_true(body)) return CommandOutcome::ok_ordered(in_server_order(body_text, body));
  if (body.is_object() && body.contains("message") && body.at("message").is_string()) {
    return CommandOutcome::error(body.at("message").get<std::string>());
  }
  return CommandOutcome::error(fallback);
}

CommandOutcome leaderboard_fetch(const ApiClient& client, const AccountManager& manager, const LeaderboardQuery& query) {
  auto built = build_leaderboard_query(query);
  if (auto* error = std::get_if<LeaderboardQueryError>(&built)) return CommandOutcome::error(error->text);
  ApiRequest request;
  request.method = HttpMethod::kGet;
  request.path = std::get<std::string>(built);
  request.session_token = session_token_of(manager);
  request.timeout = 7s;
  const bool authenticated = request.session_token.has_value();
  const uint32_t limit = leaderboard_limit(query);
  auto result = client.request(request);
  wipe(request.session_token);
  if (auto* error = std::get_if<std::string>(&result)) return CommandOutcome::error(std::move(*error));
  const auto& response = std::get<ApiResponse>(result);
  if (!(response.status <= 399 && ok_is_true(response.reply)))
    return simple_ok_reply(response.status, response.text, response.reply, kLeaderboardFetchFailedText);
  auto body = in_server_order(response.text, response.reply);
  // The page gets at most the rows it asked for, however many the server sent.
  if (auto entries = body.find("entries"); entries != body.end() && entries->is_array() && entries->size() > limit)
    entries->erase(entries->begin() + limit, entries->end());
  body["authenticated"] = authenticated;
  return CommandOutcome::ok_ordered(std::move(body));
}

CommandOutcome leaderboard_submit(const ApiClient& client, const AccountManager& manager,
                                  const nlohmann::ordered_json& payload) {
  ApiRequest request;
  request.session_token = session_token_of(manager);
  if (!request.session_token) {
    return CommandOutcome::ok_ordered(
        nlohmann::ordered_json{{"ok", false}, {"skipped", "unauthenticated"}, {"accepted", 0}});
  }
  request.method = HttpMethod::kPost;
  request.path = "/v1/leaderboard/submit";
  request.body_text = std::make_shared<const std::string>(payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  request.timeout = 7s;
  auto result = client.request(request);
  wipe(request.session_token);
  if (auto* error = std::get_if<std::string>(&result)) return CommandOutcome::error(std::move(*error));
  const auto& response = std::get<ApiResponse>(result);
  return simple_ok_reply(response.status, response.text, response.reply, kLeaderboardSubmitFailedText);
}

CommandOutcome leaderboard_set_privacy(const ApiClient& client, const AccountManager& manager, bool opt_out) {
  ApiRequest request;
  request.method = HttpMethod::kPatch;
  request.path = "/v1/leaderboard/privacy";
  request.body = nlohmann::json{{"opt_out", opt_out}};
  request.timeout = 7s;
  auto result = account_authed_request(client, manager, std::move(request), kSignedOutLeaderboardText);
  if (auto* error = std::get_if<std::string>(&result)) return CommandOutcome::error(std::move(*error));
  const auto& response = std::get<AuthedResponse>(result);
  return simple_ok_reply(response.status, response.text, response.reply, kLeaderboardPrivacyFailedText);
}

}  // namespace pawvella
