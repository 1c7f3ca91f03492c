#include "routes/leaderboard_rules.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "sync/sync_logic.h"
#include "validate.h"

namespace pawvella::server {

namespace {

using Json = nlohmann::json;

constexpr int64_t kUtc8 = 8 * 3600;
constexpr size_t kMaxEntries = 30;
constexpr size_t kMaxTitleChars = 32;
constexpr size_t kMaxMetaBytes = 1024;
constexpr size_t kMaxSpeciesChars = 32;
// Score caps from the games' own formulas: 100 species at 10, 25 and 20 points; three stars on 20 stages.
constexpr uint64_t kMaxCollection = 100 * 10 + 100 * 25 + 100 * 20;
constexpr uint64_t kMaxCampaignStars = 60;
constexpr uint64_t kMaxRunStars = 3;
constexpr std::array<const char*, 3> kDifficulties = {"chill", "groove", "fever"};

bool is_board_word(std::string_view text) {
  return !text.empty() && text.size() <= 48 && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

std::string normal(std::string_view text) { return lower_ascii(std::string(trim_white(text))); }

// Days since 1970-01-01 as a civil date.
void civil(int64_t days, int64_t& y, unsigned& m, unsigned& d) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto doe = static_cast<unsigned>(days - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2 ? 1 : 0);
}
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
  const int64_t days = (static_cast<int64_t>(now) + kUtc8) / 86'400;
  return days - (days + 3) % 7;  // 1970-01-01 was a Thursday
}

std::optional<uint64_t> whole(const Json& entry, const char* key, uint64_t max) {
  const auto it = entry.find(key);
  if (it == entry.end()) return 0;
  if (!it->is_number_unsigned() && !(it->is_number_integer() && it->get<int64_t>() >= 0)) return std::nullopt;
  const uint64_t value = it->get<uint64_t>();
  return value <= max ? std::optional(value) : std::nullopt;
}

std::optional<std::string> text(const Json& entry, const char* key, size_t max_chars) {
  const auto it = entry.find(key);
  if (it == entry.end() || it->is_null()) return std::string();
  if (!it->is_string()) return std::nullopt;
  const std::string& s = it->get_ref<const std::string&>();
  if (!is_valid_utf8(s) || count_chars(s) > max_chars) return std::nullopt;
  return s;
}

std::variant<ScoreWrite, std::string> read_entry(const Json& e, bool include_weekly, const std::string& week,
                                                 const std::string& species) {
  if (!e.is_object()) return std::string("排行榜成绩格式不正确");
  const auto str = [&](const char* key) {
    const auto it = e.find(key);
    return it != e.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  const auto key = board_key(str("game"), str("board"), str("track"), str("difficulty"));
  if (!key) return std::string("排行榜参数无效");
  const auto title = text(e, "title_label", kMaxTitleChars);
  // Shown to every player beside a name: nothing in it may hide or turn the text around it.
  if (!title || has_invisible_marks(*title)) return std::string("称号名称过长或格式不正确");
  const auto meta = e.find("meta");
  std::string meta_text = "{}";
  if (meta != e.end() && !meta->is_null()) {
    if (!meta->is_object()) return std::string("排行榜成绩格式不正确");
    meta_text = meta->dump(-1, ' ', false, Json::error_handler_t::replace);
    if (meta_text.size() > kMaxMetaBytes) return std::string("排行榜成绩附加信息过大");
  }
  const bool collection = *key == "fishing:collection";
  const auto score = whole(e, "score", collection ? kMaxCollection : kMaxCounter);
  if (!score) return std::string("排行榜分数无效");
  ScoreWrite w;
  w.board_key = *key;
  w.score = *score;
  w.meta = std::move(meta_text);
  w.pet_species = species;
  w.title_label = *title;
  w.weekly = include_weekly;
  w.week_key = week;
  w.weekly_value = w.score;
  const auto meta_number = [&](const char* name) -> uint64_t {
    if (meta == e.end() || !meta->is_object()) return 0;
    const auto v = whole(*meta, name, kMaxCounter);
    return v.value_or(0);
  };
  if (*key == "fishing:manual_catches") {
    const auto delta = whole(e, "weekly_delta", kMaxCounter);
    if (!delta || !whole(e, "weekly_legendary_delta", kMaxCounter)) return std::string("排行榜分数无效");
    w.weekly_rule = ScoreWrite::kAdd;
    w.weekly_value = *delta;
  } else if (*key == "restaurant:campaign") {
    const auto delta = whole(e, "weekly_delta", kMaxCounter);
    if (!delta || !whole(e, "weekly_run_stars", kMaxRunStars) || meta_number("totalStars") > kMaxCampaignStars) {
      return std::string("排行榜分数无效");
    }
    w.weekly_rule = ScoreWrite::kAdd;
    w.weekly_value = *delta;
  } else if (*key == "restaurant:endless") {
    const auto run = whole(e, "run_score", kMaxCounter);
    const auto combo = whole(e, "run_combo", kMaxCounter);
    if (!run || !combo) return std::string("排行榜分数无效");
    // Equal dish counts rank by the combo.
    w.tiebreak = meta_number("maxCombo");
    w.weekly_value = *run;
    w.weekly_tiebreak = *combo;
    if (w.weekly_value == 0) w.weekly = false;
  }
  return w;
}

}  // namespace

std::string lower_ascii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::optional<std::string> board_key(std::string_view game_text, std::string_view board_text,
                                     std::string_view track_text, std::string_view difficulty_text) {
  const std::string game = normal(game_text);
  const std::string board = normal(board_text);
  static const std::array<std::pair<const char*, const char*>, 5> kBoards = {{{"fishing", "collection"},
                                                                              {"fishing", "manual_catches"},
                                                                              {"restaurant", "endless"},
                                                                              {"restaurant", "campaign"},
                                                                              {"rhythm", "overall"}}};
  for (const auto& [g, b] : kBoards) {
    if (game == g && board == b) return game + ":" + board;
  }
  if (game != "rhythm" || board != "chart") return std::nullopt;
  const std::string track = normal(track_text);
  const std::string difficulty = normal(difficulty_text);
  if (!is_board_word(track) ||
      std::find(kDifficulties.begin(), kDifficulties.end(), difficulty) == kDifficulties.end()) {
    return std::nullopt;
  }
  return "rhythm:chart:" + track + ":" + difficulty;
}

std::string week_key(uint64_t now) {
  const int64_t thursday = monday_of(now) + 3;  // the ISO year is the year of the week's Thursday
  int64_t y = 0;
  unsigned m = 0;
  unsigned d = 0;
  civil(thursday, y, m, d);
  const int64_t week = (thursday - days_from_civil(y, 1, 1)) / 7 + 1;
  char out[24];
  std::snprintf(out, sizeof out, "%04lld-W%02lld", static_cast<long long>(y), static_cast<long long>(week));
  return out;
}

uint64_t next_week_start(uint64_t now) { return static_cast<uint64_t>((monday_of(now) + 7) * 86'400 - kUtc8); }

std::variant<std::vector<ScoreWrite>, std::string> read_submit(const Json& body, const std::string& week) {
  const auto entries = body.find("entries");
  if (entries == body.end() || !entries->is_array() || entries->empty()) return std::string("没有可提交的成绩");
  if (entries->size() > kMaxEntries) return std::string("一次提交的成绩过多");
  const auto weekly = body.find("include_weekly");
  if (weekly != body.end() && !weekly->is_boolean() && !weekly->is_null()) return std::string("请求参数不正确");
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
