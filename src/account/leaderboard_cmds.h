// The leaderboard commands: read the top of a board, submit a page's payload unchanged, and leave or
// rejoin the boards. The server ranks; these only carry the calls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "account/account_manager.h"
#include "account/api_client.h"
#include "commands/command_outcome.h"

namespace pawvella {

inline constexpr const char* kLeaderboardParamsText = "排行榜参数无效";
inline constexpr const char* kLeaderboardTrackText = "曲目参数无效";
inline constexpr const char* kLeaderboardDifficultyText = "难度参数无效";
inline constexpr const char* kLeaderboardFetchFailedText = "拉取排行榜失败，请稍后重试";
inline constexpr const char* kLeaderboardSubmitFailedText = "上传排行榜成绩失败";
inline constexpr const char* kLeaderboardPrivacyFailedText = "更新排行隐私设置失败";

struct LeaderboardQuery {
  std::string game;
  std::string board;
  std::optional<std::string> period;
  std::optional<std::string> track;
  std::optional<std::string> difficulty;
  std::optional<uint32_t> limit;
};

struct LeaderboardQueryError {
  std::string text;
};

// The number of rows asked for: 50 when not given, within 1 to 50.
uint32_t leaderboard_limit(const LeaderboardQuery& query);
// The path of the top-list request, or the text of the parameter that failed its check.
std::variant<std::string, LeaderboardQueryError> build_leaderboard_query(const LeaderboardQuery& query);

// An answer judged as the leaderboard calls judge them: accepted below 400 with `ok` true (the body, in
// the server's key order), else the body's `message` text, else the fallback.
CommandOutcome simple_ok_reply(uint16_t status, const std::string& body_text, const nlohmann::json& body,
                               const char* fallback);

CommandOutcome leaderboard_fetch(const ApiClient& client, const AccountManager& manager, const LeaderboardQuery& query);
CommandOutcome leaderboard_submit(const ApiClient& client, const AccountManager& manager,
                                  const nlohmann::ordered_json& payload);
CommandOutcome leaderboard_set_privacy(const ApiClient& client, const AccountManager& manager, bool opt_out);

}  // namespace pawvella
