// The leaderboards' rules: board names, the week in UTC+8 and the checks and writes of a submit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "store/store.h"

namespace pawvella::server {

[[nodiscard]] std::string lower_ascii(std::string text);

// The longest title shown beside a name, and the longest text in a score's meta, in characters.
inline constexpr size_t kMaxTitleChars = 32;
inline constexpr size_t kMaxMetaTextChars = 8;

// "game:board", or "rhythm:chart:track:difficulty"; none for a board that does not exist. The texts are
// trimmed and lower-cased first; track and difficulty count only on a chart board.
[[nodiscard]] std::optional<std::string> board_key(std::string_view game, std::string_view board,
                                                   std::string_view track, std::string_view difficulty);

// Every board there is: the fixed ones and one per rhythm chart.
[[nodiscard]] std::vector<std::string> known_board_keys();

// A stored title and meta as players see them: hidden characters removed and cut to their limits, also for
// rows stored before those rules held. A meta that is not an object reads as an empty one.
[[nodiscard]] std::string shown_title(std::string_view stored);
[[nodiscard]] nlohmann::json shown_meta(const std::string& stored);

// The ISO week of `now` (Unix seconds) in UTC+8, as "2026-W51"; weeks start on Monday 00:00 UTC+8.
[[nodiscard]] std::string week_key(uint64_t now);
// Unix seconds of the next Monday 00:00 UTC+8 after `now`.
[[nodiscard]] uint64_t next_week_start(uint64_t now);

// The checked writes of a submit body, or the reason it is refused.
[[nodiscard]] std::variant<std::vector<ScoreWrite>, std::string> read_submit(const nlohmann::json& body,
                                                                             const std::string& week);

}  // namespace pawvella::server
