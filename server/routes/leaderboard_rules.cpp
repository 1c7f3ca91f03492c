/*
 * Turns a leaderboard submit into ScoreWrite records, or into the message of the first check that
 * fails, and names boards and weeks. read_submit checks the body, then read_entry finds the
 * entry's board through find_board, cleans the title and meta, holds the score under that board's
 * ceiling and picks the weekly value. Nothing is stored here: the caller gets the writes and
 * passes in the week label they carry. board_key uses find_board too, so lookups and submits build
 * the same keys. week_key and next_week_start both rest on monday_of, so a week's label and its
 * end agree.
 */
#include "routes/leaderboard_rules.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "routes/score_ceilings.h"
#include "sync/sync_logic.h"
#include "validate.h"

namespace pawvella::server {

namespace {

using Json = nlohmann::json;

// Added to Unix seconds before dividing into days, so that days change at midnight UTC+8.
constexpr int64_t kUtc8 = 8 * 3600;
constexpr size_t kMaxEntries = 30;
constexpr size_t kMaxMetaBytes = 1024;
constexpr size_t kMaxSpeciesChars = 32;
constexpr uint64_t kMaxRunStars = 3;
constexpr const char* kBadScore = "排行榜分数无效";
constexpr std::array<std::pair<const char*, const char*>, 5> kFixedBoards = {{{"fishing", "collection"},
                                                                          {"fishing", "manual_catches"},
                                                                          {"restaurant", "endless"},
                                                                          {"restaurant", "campaign"},
                                                                          {"rhythm", "overall"}}};

// Trimming and lower-casing come before the comparison with the board tables, so " Fishing " finds
// "fishing".
std::string normal(std::string_view text) { return lower_ascii(std::string(trim_white(text))); }

// Days since 1970-01-01 as a civil date.
void civil(int64_t days, int64_t& y, unsigned& m, unsigned& d) {
  // Moves day 0 to 1 March of year 0. With years starting in March the leap day is the last day of
  // a year and shifts no month after it.
  days += 719468;
  // An era is 400 years, always 146097 days. Taking off 146096 first makes the division round down
  // for negative days, so doe stays within 0 to 146096.
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto doe = static_cast<unsigned>(days - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0. Day 306 of such a year gives (5 * 306 + 2) / 153 = 10, then d =
  // 306 - 306 + 1 = 1 and m = 10 - 9 = 1, which is 1 January.
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  // January and February belong to the March-based year before, so the civil year is one higher.
  y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2 ? 1 : 0);
}
// The inverse of civil, with the same March-based years and 400-year eras; week_key relies on the
// two agreeing.
int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2 ? 1 : 0;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}
// Days since the epoch of the Monday that starts the week of `now` in UTC+8.
int64_t monday_of(uint64_t now) {
  // Whole days since the epoch on the UTC+8 calendar, where 16:00 UTC already counts as the next
  // day.
  const int64_t days = (static_cast<int64_t>(now) + kUtc8) / 86'400;
  return days - (days + 3) % 7;  // 1970-01-01 was a Thursday
}

// Reads a count from 0 to max, with max itself allowed. A missing key counts as 0, while null, a
// negative number, a fraction such as 5.0 or text gives none.
std::optional<uint64_t> whole(const Json& entry, const char* key, uint64_t max) {
  const auto it = entry.find(key);
  if (it == entry.end()) return 0;
  if (!it->is_number_unsigned() && !(it->is_number_integer() && it->get<int64_t>() >= 0)) return std::nullopt;
  const uint64_t value = it->get<uint64_t>();
  return value <= max ? std::optional(value) : std::nullopt;
}

// A missing key or null reads as empty text. Another type, broken UTF-8 or more than max_chars
// characters gives none, so callers can tell "not sent" from "refused".
std::optional<std::string> text(const Json& entry, const char* key, size_t max_chars) {
  const auto it = entry.find(key);
  if (it == entry.end() || it->is_null()) return std::string();
  if (!it->is_string()) return std::nullopt;
  const std::string& s = it->get_ref<const std::string&>();
  if (!is_valid_utf8(s) || count_chars(s) > max_chars) return std::nullopt;
  return s;
}

// A text shown to every player beside a name: nothing in it may hide or turn the text around it, control
// characters go, and what is left keeps within its length. None when it cannot be shown.
std::optional<std::string> shown_text(const std::string& sent, size_t max_chars) {
  if (has_invisible_marks(sent)) return std::nullopt;
  std::string cleaned = clean_label(sent);
  if (count_chars(cleaned) > max_chars) return std::nullopt;
  return cleaned;
}

// Cleans every text in a meta value in place; false when one cannot be shown.
bool clean_meta_texts(Json& value) {
  if (value.is_string()) {
    auto cleaned = shown_text(value.get_ref<const std::string&>(), kMaxMetaTextChars);
    if (!cleaned) return false;
    value = std::move(*cleaned);
    return true;
  }
  if (value.is_structured()) {
    for (Json& inner : value) {
      if (!clean_meta_texts(inner)) return false;
    }
  }
  // Numbers, booleans and null hold no text and pass as they are.
  return true;
}

// The same for a stored meta, dropping what cannot be shown instead of refusing it.
void strip_meta_texts(Json& value) {
  if (value.is_string()) {
    value = cut_chars(strip_hidden(value.get_ref<const std::string&>()), kMaxMetaTextChars);
  } else if (value.is_structured()) {
    for (Json& inner : value) strip_meta_texts(inner);
  }
}

// A board found by find_board: its normalised names, the key it is stored under and the highest
// score a submit may claim.
struct Board {
  std::string game;
  std::string board;
  std::string key;
  uint64_t ceiling = kMaxCounter;  // of the score
};

std::optional<Board> find_board(std::string_view game_text, std::string_view board_text, std::string_view track_text,
                                std::string_view difficulty_text) {
  Board b{normal(game_text), normal(board_text), {}, kMaxCounter};
  for (const auto& [g, name] : kFixedBoards) {
    if (b.game != g || b.board != name) continue;
    // Boards without a line of their own below keep kMaxCounter as their ceiling.
    b.key = b.game + ":" + b.board;
    if (b.key == "fishing:collection") b.ceiling = kFishingCollectionCeiling;
    if (b.key == "restaurant:campaign") b.ceiling = campaign_ceiling();
    if (b.key == "rhythm:overall") b.ceiling = rhythm_overall_ceiling();
    return b;
  }
  if (b.game != "rhythm" || b.board != "chart") return std::nullopt;
  const std::string track = normal(track_text);
  const std::string difficulty = normal(difficulty_text);
  // The chart table decides which charts exist: a track and difficulty without a ceiling there
  // make no board, so a client cannot invent keys.
  const auto ceiling = chart_ceiling(track, difficulty);
  if (!ceiling) return std::nullopt;
  b.key = "rhythm:chart:" + track + ":" + difficulty;
  b.ceiling = *ceiling;
  return b;
}

std::variant<ScoreWrite, std::string> read_entry(const Json& e, bool include_weekly, const std::string& week,
                                                 const std::string& species) {
  if (!e.is_object()) return std::string("排行榜成绩格式不正确");
  // A field that is missing or no string reads as empty, and an empty game or board matches no
  // board.
  const auto str = [&](const char* key) {
    const auto it = e.find(key);
    return it != e.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  const auto board = find_board(str("game"), str("board"), str("track"), str("difficulty"));
  if (!board) return std::string("排行榜参数无效");
  // No length limit yet: shown_text counts the characters after cleaning, so what cleaning removes
  // does not use up the title's length.
  const auto sent_title = text(e, "title_label", SIZE_MAX);
  const auto title = sent_title ? shown_text(*sent_title, kMaxTitleChars) : std::nullopt;
  if (!title) return std::string("称号名称过长或格式不正确");
  const auto meta_it = e.find("meta");
  Json meta = Json::object();
  if (meta_it != e.end() && !meta_it->is_null()) {
    if (!meta_it->is_object()) return std::string("排行榜成绩格式不正确");
    meta = *meta_it;
    if (!clean_meta_texts(meta)) return std::string("排行榜成绩附加信息格式不正确");
  }
  // Measured in bytes as compact text after cleaning, which is the form that is stored. The
  // replace handler writes a substitute for broken UTF-8 where dump would otherwise throw.
  std::string meta_text = meta.dump(-1, ' ', false, Json::error_handler_t::replace);
  if (meta_text.size() > kMaxMetaBytes) return std::string("排行榜成绩附加信息过大");
  const auto score = whole(e, "score", board->ceiling);
  if (!score) return std::string(kBadScore);
  // A count in the meta is below its game's ceiling, or the entry is refused.
  bool meta_possible = true;
  // Notes a failed count in meta_possible and goes on with 0; the check after the board branches
  // then refuses the entry. A count that is not sent is no failure.
  const auto meta_number = [&](const char* name, uint64_t ceiling = kMaxCounter) -> uint64_t {
    const auto v = whole(meta, name, ceiling);
    meta_possible = meta_possible && v.has_value();
    return v.value_or(0);
  };
  ScoreWrite w;
  w.board_key = board->key;
  w.score = *score;
  w.pet_species = species;
  w.title_label = *title;
  w.weekly = include_weekly;
  w.week_key = week;
  // The weekly value unless a board's branch below replaces it; chart boards have no branch and
  // keep the score.
  w.weekly_value = w.score;
  if (w.board_key == "fishing:manual_catches") {
    // Only a submit that adds to the week carries a delta the server reads.
    const uint64_t step = include_weekly ? kCatchesPerSubmit : kMaxCounter;
    const auto delta = whole(e, "weekly_delta", step);
    const auto legendary = whole(e, "weekly_legendary_delta", step);
    // In a weekly submit the legendary catches are part of the catches: 3 catches with 4 legendary
    // are refused. The legendary count is only checked and goes into no write.
    if (!delta || !legendary || (include_weekly && *legendary > *delta)) return std::string(kBadScore);
    w.weekly_rule = ScoreWrite::kAdd;
    w.weekly_value = *delta;
  } else if (w.board_key == "restaurant:campaign") {
    const auto delta = whole(e, "weekly_delta", include_weekly ? stage_run_ceiling() : kMaxCounter);
    // The stars of a run are checked to be 0 to 3 but not kept.
    if (!delta || !whole(e, "weekly_run_stars", kMaxRunStars)) return std::string(kBadScore);
    meta_number("totalStars", kCampaignStarsCeiling);
    meta_number("clearedStages", kClearedStagesCeiling);
    meta_number("totalScore", board->ceiling);
    w.weekly_rule = ScoreWrite::kAdd;
    w.weekly_value = *delta;
  } else if (w.board_key == "restaurant:endless") {
    const auto run = whole(e, "run_score", kMaxCounter);
    const auto combo = whole(e, "run_combo", kMaxCounter);
    // A combo counts dishes served in the same run.
    if (!run || !combo || *combo > *run) return std::string(kBadScore);
    // The best combo may not exceed the best score: with a score of 40, a maxCombo of 41 refuses
    // the entry.
    w.tiebreak = meta_number("maxCombo", w.score);  // equal dish counts rank by the combo
    w.weekly_value = *run;
    w.weekly_tiebreak = *combo;
    // A run of 0, also what a missing run_score reads as, leaves this entry out of the week even
    // when the submit asked for weekly scores.
    if (w.weekly_value == 0) w.weekly = false;
  } else if (w.board_key == "rhythm:overall") {
    meta_number("clearedCharts", kClearedChartsCeiling);
    meta_number("totalScore", board->ceiling);
  } else if (w.board_key == "fishing:collection") {
    meta_number("normalCount", 100);
    meta_number("shinyCount", 100);
    meta_number("giantCount", 200);
  }
  if (!meta_possible) return std::string(kBadScore);
  w.meta = std::move(meta_text);
  return w;
}

}  // namespace

// Changes only A to Z; the bytes of multi-byte UTF-8 characters lie outside that range and stay
// whole.
std::string lower_ascii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::optional<std::string> board_key(std::string_view game, std::string_view board, std::string_view track,
                                     std::string_view difficulty) {
  auto found = find_board(game, board, track, difficulty);
  if (!found) return std::nullopt;
  return std::move(found->key);
}

std::vector<std::string> known_board_keys() {
  std::vector<std::string> keys;
  for (const auto& [game, board] : kFixedBoards) keys.push_back(std::string(game) + ":" + board);
  // The chart table's texts are used as written, so they must be trimmed and lower case to equal
  // the keys find_board builds.
  for (const ChartCeiling& c : kChartCeilings) {
    keys.push_back("rhythm:chart:" + std::string(c.track) + ":" + std::string(c.difficulty));
  }
  return keys;
}

std::string shown_title(std::string_view stored) { return cut_chars(strip_hidden(stored), kMaxTitleChars); }

nlohmann::json shown_meta(const std::string& stored) {
  // With exceptions off, broken JSON gives a discarded value, which is no object and so reads as
  // an empty one.
  Json meta = Json::parse(stored, nullptr, false);
  if (!meta.is_object()) return Json::object();
  strip_meta_texts(meta);
  return meta;
}

std::string week_key(uint64_t now) {
  const int64_t thursday = monday_of(now) + 3;  // the ISO year is the year of the week's Thursday
  int64_t y = 0;
  unsigned m = 0;
  unsigned d = 0;
  civil(thursday, y, m, d);
  // Counts whole weeks from 1 January to the Thursday. If 1 January is a Friday, its week's
  // Thursday is 31 December of the year before; in a year of 365 days that is day 364 from 0, and
  // 364 / 7 + 1 gives week 53 of the old year.
  const int64_t week = (thursday - days_from_civil(y, 1, 1)) / 7 + 1;
  char out[32];
  std::snprintf(out, sizeof out, "%04lld-W%02lld", static_cast<long long>(y), static_cast<long long>(week));
  return out;
}

// At exactly Monday 00:00 this gives the Monday after, never `now` itself. For now = 0 the Monday
// is day -3, so the result is 4 * 86400 - 28800 = 316800.
uint64_t next_week_start(uint64_t now) { return static_cast<uint64_t>((monday_of(now) + 7) * 86'400 - kUtc8); }

// All or nothing: the first entry that fails refuses the whole submit. Writes keep the order of
// the entries, and two entries for one board give two writes.
std::variant<std::vector<ScoreWrite>, std::string> read_submit(const Json& body, const std::string& week) {
  const auto entries = body.find("entries");
  if (entries == body.end() || !entries->is_array() || entries->empty()) return std::string("没有可提交的成绩");
  if (entries->size() > kMaxEntries) return std::string("一次提交的成绩过多");
  const auto weekly = body.find("include_weekly");
  if (weekly != body.end() && !weekly->is_boolean() && !weekly->is_null()) return std::string("请求参数不正确");
  // Absent and null both mean no weekly scores; another type has been refused above.
  const bool include_weekly = weekly != body.end() && weekly->is_boolean() && weekly->get<bool>();
  auto species = text(body, "pet_species", kMaxSpeciesChars);
  if (!species) return std::string("请求参数不正确");
  if (species->empty()) species = "cat";
  std::vector<ScoreWrite> writes;
  for (const Json& e : *entries) {
    auto w = read_entry(e, include_weekly, week, *species);
    if (auto* problem = std::get_if<std::string>(&w)) return *problem;
    writes.push_back(std::move(std::get<ScoreWrite>(w)));
  }
  return writes;
}

}  // namespace pawvella::server
