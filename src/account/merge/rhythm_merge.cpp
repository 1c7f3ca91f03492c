/*
 * Merges two copies of a rhythm game record: chart results take the best of both sides, unlock
 * lists are joined, and settings follow the newer copy, with a separate rule for each when the
 * times are equal. merge_rhythm_game_state chooses the usable copies and also decides whether the
 * local audio offset stays. In merge_rhythm_game_state_objects the charts come first, since
 * ChartFigures collects from them what opens further stages, and the stage set must be final
 * before selectedStageId is checked. The read functions turn missing or malformed settings into
 * defaults, so the later comparisons see only valid values.
 */
#include "account/merge/rhythm_merge.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "account/merge/progress_json.h"

namespace pawvella::merge {
namespace {

constexpr size_t kMaxCharts = 64;
constexpr uint64_t kTrackCount = 8;
constexpr size_t kTrackIdMaxBytes = 40;
constexpr size_t kShapedIdMaxBytes = 48;
constexpr double kMaxAccuracy = 100;
// Counts different tracks with a clear, whatever their difficulty, whereas the next limit counts
// single charts.
constexpr size_t kRooftopTracks = 4;
constexpr size_t kNeonRankedCharts = 6;
constexpr int64_t kMaxAudioOffsetMs = 250;
constexpr uint64_t kDailyStarCap = 60;
constexpr uint64_t kMinVersion = 1;
constexpr uint64_t kMaxVersion = 100;

// These defaults replace unreadable values and are also passed to pick_tied_preference when both
// copies have the same time.
constexpr std::string_view kDefaultTrack = "vinyl_morning";
constexpr std::string_view kDefaultDifficulty = "chill";
constexpr std::string_view kDefaultStage = "vinyl_club";
constexpr std::string_view kDefaultNoteStyle = "auto";

constexpr std::array<std::string_view, 3> kStages = {"vinyl_club", "sunny_rooftop", "cyber_neon"};
constexpr std::array<std::string_view, 3> kDifficulties = {"chill", "groove", "fever"};
constexpr std::array<std::string_view, 3> kNoteStyles = {"auto", "bars", "arrows"};
constexpr std::array<std::string_view, 8> kSpecies = {"cat",   "spider",  "frog",       "capybara",
                                                      "corgi", "hamster", "chinchilla", "sheep"};
// Must stay in ascending order, because read_scroll_speed keeps the earlier entry when two are
// equally near.
constexpr std::array<double, 6> kScrollSpeeds = {0.8, 1, 1.25, 1.5, 1.75, 2};
constexpr std::array<std::string_view, 4> kDefaultKeybinds = {"KeyD", "KeyF", "KeyJ", "KeyK"};
constexpr std::array<std::string_view, 15> kPunctuationKeys = {
    "Minus",  "Equal", "BracketLeft", "BracketRight", "Backslash", "Semicolon", "Quote",     "Comma",
    "Period", "Slash", "Backquote",   "ArrowLeft",    "ArrowDown", "ArrowUp",   "ArrowRight"};
constexpr std::array<std::string_view, 6> kCounters = {"totalPlays",  "totalNotesHit", "totalPerfects",
                                                       "totalFevers", "maxComboEver",  "totalStarsFromRhythm"};

const Json kEmpty = Json::object();

template <size_t N>
bool is_one_of(const std::array<std::string_view, N>& list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Unknown text ranks 0, below "C", so merge_chart can tell it from a real rank.
int rank_value(std::string_view rank) {
  if (rank == "C") return 1;
  if (rank == "B") return 2;
  if (rank == "A") return 3;
  if (rank == "S") return 4;
  if (rank == "S+") return 5;
  return 0;
}

// Accepts "KeyD", "Digit5", "Numpad0" and the listed names, each matched in full. "KeyB" and
// "KeyM" are refused, and "NumpadEnter" fails on its length.
bool is_lane_key(std::string_view key) {
  if (key.size() == 4 && key.substr(0, 3) == "Key")
    return key[3] >= 'A' && key[3] <= 'Z' && key[3] != 'B' && key[3] != 'M';
  for (const std::string_view prefix : {"Digit", "Numpad"})
    if (key.size() == prefix.size() + 1 && key.substr(0, prefix.size()) == prefix)
      return key.back() >= '0' && key.back() <= '9';
  return is_one_of(kPunctuationKeys, key);
}

std::vector<std::string> default_keybinds() { return {kDefaultKeybinds.begin(), kDefaultKeybinds.end()}; }

// All or nothing: a wrong length, an unknown key or a repeated key gives back the four defaults,
// so a result never mixes stored and default keys and always has four different ones.
std::vector<std::string> read_keybinds(const Json& record) {
  const Json* value = find_member(record, "keybinds");
  if (!value || !value->is_array() || value->size() != kDefaultKeybinds.size()) return default_keybinds();
  std::vector<std::string> keys;
  for (const Json& item : *value) {
    if (!item.is_string()) return default_keybinds();
    std::string key = item.get<std::string>();
    if (!is_lane_key(key) || std::find(keys.begin(), keys.end(), key) != keys.end()) return default_keybinds();
    keys.push_back(std::move(key));
  }
  return keys;
}

// Gives the keys in lane order as one text for comparing. Accepted key names contain no comma, so
// different lists cannot give the same text.
std::string joined(const std::vector<std::string>& keys) {
  std::string text;
  for (const std::string& key : keys) text += (text.empty() ? "" : ",") + key;
  return text;
}

double read_scroll_speed(const Json& record) {
  const auto number = read_finite_number(record, "scrollSpeedMult");
  if (!number) return 1;
  const double d = *number;
  // Distances within rounding noise count as equal, and equal distance keeps the smaller speed.
  constexpr double kSameDistance = 1e-9;
  // Values outside the list end at its edges: 0.1 gives 0.8 and 9 gives 2. Between entries, 1.1
  // gives 1, and 1.625, halfway between 1.5 and 1.75, stays at 1.5.
  double best = kScrollSpeeds.front();
  for (const double speed : kScrollSpeeds)
    if (std::fabs(d - speed) < std::fabs(d - best) - kSameDistance) best = speed;
  return best;
}

int64_t read_audio_offset(const Json& record) {
  const auto number = read_finite_number(record, "audioOffsetMs");
  if (!number) return 0;
  // Snaps to steps of 5: 137 gives 135 and 138 gives 140. The wide clamp comes first so that a
  // huge number still fits the integer cast below, which then limits it to 250 either way.
  const double snapped = std::round(std::clamp(*number, -1e6, 1e6) / 5) * 5;
  return std::clamp(static_cast<int64_t>(snapped), -kMaxAudioOffsetMs, kMaxAudioOffsetMs);
}

// The allowed values are passed in as a set because the valid stages are known only once the merge
// has worked them out.
std::string read_choice(const Json& record, std::string_view key, const std::set<std::string>& allowed,
                        std::string_view fallback) {
  const Json* value = find_member(record, key);
  if (value && value->is_string() && allowed.count(value->get<std::string>())) return value->get<std::string>();
  return std::string(fallback);
}

template <size_t N>
std::set<std::string> as_set(const std::array<std::string_view, N>& list) {
  return {list.begin(), list.end()};
}

// Tests only the form of the id and not a list of known tracks, so a well-formed id of an
// unfamiliar track is kept.
std::string read_track(const Json& record) {
  auto id = read_shaped_id(find_member(record, "lastTrackId"), kTrackIdMaxBytes);
  return id ? *id : std::string(kDefaultTrack);
}

// Totals over the merged charts. Tracks are held as a set, so clearing one track at three
// difficulties counts once, while ranked_charts would count each such chart that has an S or S+.
struct ChartFigures {
  std::set<std::string> cleared_tracks;
  size_t ranked_charts = 0;
};

// Takes the best of each field separately, so accuracy, combo and score may come from different
// sides. The figures are updated here too, so each chart must be merged exactly once.
Json merge_chart(const ChartRecordKey& key, const Json& l, const Json& c, ChartFigures& figures) {
  const uint64_t score = std::max(read_counter_field(l, "bestScore"), read_counter_field(c, "bestScore"));
  uint64_t clears = std::max(read_counter_field(l, "clears"), read_counter_field(c, "clears"));
  // A score proves at least one clear, so a chart with a score and clears 0 still counts as
  // cleared.
  if (score > 0) clears = std::max<uint64_t>(clears, 1);

  const auto rank_text = [](const Json& side) {
    const Json* value = find_member(side, "bestRank");
    return value && value->is_string() ? value->get<std::string>() : std::string("C");
  };
  const std::string l_rank = rank_text(l);
  const std::string c_rank = rank_text(c);
  // The cloud rank wins only if strictly higher. Local "A" against an unknown cloud text stays
  // "A", an unknown local against "B" gives "B", and two unknown texts give "C".
  std::string rank = rank_value(c_rank) > rank_value(l_rank) ? c_rank : (rank_value(l_rank) > 0 ? l_rank : "C");

  const double accuracy = std::min(kMaxAccuracy, std::max(read_non_negative_number(find_member(l, "bestAccuracy")),
                                                          read_non_negative_number(find_member(c, "bestAccuracy"))));
  const bool ap = read_flag(l, "ap") || read_flag(c, "ap");
  // An ap result also counts as fc, but not the reverse; the claim flags below build on both
  // merged values.
  const bool fc = read_flag(l, "fc") || read_flag(c, "fc") || ap;
  const bool ranked_s = rank == "S" || rank == "S+";
  const uint64_t l_score = read_counter_field(l, "bestScore");
  const uint64_t c_score = read_counter_field(c, "bestScore");
  const uint64_t l_at = read_counter_field(l, "bestAt");
  const uint64_t c_at = read_counter_field(c, "bestAt");

  Json chart = Json::object();
  chart["trackId"] = key.track_id;
  chart["difficulty"] = key.difficulty;
  chart["bestScore"] = score;
  chart["clears"] = clears;
  chart["bestAccuracy"] = round_decimals(accuracy, 1);
  chart["bestCombo"] = std::max(read_counter_field(l, "bestCombo"), read_counter_field(c, "bestCombo"));
  chart["ap"] = ap;
  chart["fc"] = fc;
  chart["firstClearClaimed"] = read_flag(l, "firstClearClaimed") || read_flag(c, "firstClearClaimed") || clears > 0;
  chart["firstSClaimed"] = read_flag(l, "firstSClaimed") || read_flag(c, "firstSClaimed") || ranked_s;
  chart["firstFcClaimed"] = read_flag(l, "firstFcClaimed") || read_flag(c, "firstFcClaimed") || fc;
  chart["firstApClaimed"] = read_flag(l, "firstApClaimed") || read_flag(c, "firstApClaimed") || ap;
  // The time belongs to the score that was kept: local 900 at time 50 against cloud 800 at time 70
  // gives 50, although 70 is later. Equal scores take the later time.
  chart["bestAt"] = l_score > c_score ? l_at : c_score > l_score ? c_at : std::max(l_at, c_at);
  chart["bestRank"] = rank;
  // An S rank without any clear or score does not help to open a stage.
  if (clears > 0) {
    figures.cleared_tracks.insert(key.track_id);
    if (ranked_s) ++figures.ranked_charts;
  }
  return chart;
}

Json merge_charts(const Json& local, const Json& cloud, ChartFigures& figures) {
  const Json* l_map = find_object(local, "chartRecords");
  const Json* c_map = find_object(cloud, "chartRecords");
  // Keys from both sides in sorted order, so the limit below does not depend on which copy holds a
  // chart.
  std::set<std::string> keys;
  for (const Json* map : {l_map, c_map})
    if (map)
      for (const auto& [key, value] : map->items())
        if (value.is_object() && parse_chart_record_key(key)) keys.insert(key);
  Json charts = Json::object();
  for (const std::string& key : keys) {
    // Charts past the limit are neither stored nor counted in the figures, so the stages opened
    // always match the charts kept.
    if (charts.size() == kMaxCharts) break;
    const Json* l = l_map ? find_object(*l_map, key) : nullptr;
    const Json* c = c_map ? find_object(*c_map, key) : nullptr;
    // The parse result can be dereferenced unchecked, because only keys that parsed were put into
    // the set.
    charts[key] = merge_chart(*parse_chart_record_key(key), l ? *l : kEmpty, c ? *c : kEmpty, figures);
  }
  return charts;
}

Json string_set(const std::set<std::string>& values) { return Json(values); }

}  // namespace

Json merge_rhythm_game_state_objects(const Json& local, const Json& cloud, bool keep_local_audio_offset) {
  const uint64_t l_u = read_counter_field(local, "updatedAt");
  const uint64_t c_u = read_counter_field(cloud, "updatedAt");
  const bool tied = l_u == c_u;
  const bool cloud_newer = l_u < c_u;
  // On a tie this returns the local value, so each setting that needs another tie rule tests tied
  // first.
  const auto pick = [&](const auto& l, const auto& c) { return cloud_newer ? c : l; };

  Json out = Json::object();
  ChartFigures figures;
  out["chartRecords"] = merge_charts(local, cloud, figures);

  // The default stage is always unlocked, which keeps the fallback for selectedStageId valid.
  std::set<std::string> stages{std::string(kDefaultStage)};
  std::set<std::string> achievements;
  std::set<std::string> species;
  for (const Json* side : {&local, &cloud}) {
    for (const std::string& item : text_items(find_member(*side, "unlockedStageIds")))
      if (is_one_of(kStages, item)) stages.insert(item);
    for (const std::string& item : text_items(find_member(*side, "speciesPlayed")))
      if (is_one_of(kSpecies, item)) species.insert(item);
    const Json* list = find_member(*side, "unlockedAchievements");
    if (list && list->is_array())
      for (const Json& item : *list)
        if (auto id = read_shaped_id(&item, kShapedIdMaxBytes)) achievements.insert(std::move(*id));
  }
  // Four cleared tracks spread over both copies are enough, even if neither copy reached four by
  // itself. The same holds for the six ranked charts.
  if (figures.cleared_tracks.size() >= kRooftopTracks) stages.insert("sunny_rooftop");
  if (figures.ranked_charts >= kNeonRankedCharts) stages.insert("cyber_neon");
  out["unlockedStageIds"] = string_set(stages);
  out["unlockedAchievements"] = string_set(achievements);
  out["speciesPlayed"] = string_set(species);

  const auto tied_or_newer = [&](const std::string& l, const std::string& c, std::string_view fallback) {
    return tied ? pick_tied_preference(l, c, fallback) : pick(l, c);
  };
  out["lastTrackId"] = tied_or_newer(read_track(local), read_track(cloud), kDefaultTrack);
  const auto difficulties = as_set(kDifficulties);
  out["lastDifficulty"] =
      tied_or_newer(read_choice(local, "lastDifficulty", difficulties, kDefaultDifficulty),
                    read_choice(cloud, "lastDifficulty", difficulties, kDefaultDifficulty), kDefaultDifficulty);
  // Uses the merged stages, so a selection stands if either side, or the merged charts, opened
  // that stage.
  out["selectedStageId"] = tied_or_newer(read_choice(local, "selectedStageId", stages, kDefaultStage),
                                         read_choice(cloud, "selectedStageId", stages, kDefaultStage), kDefaultStage);
  const auto styles = as_set(kNoteStyles);
  out["noteStyle"] = tied_or_newer(read_choice(local, "noteStyle", styles, kDefaultNoteStyle),
                                   read_choice(cloud, "noteStyle", styles, kDefaultNoteStyle), kDefaultNoteStyle);

  const auto l_keys = read_keybinds(local);
  const auto c_keys = read_keybinds(cloud);
  if (tied) {
    const std::string lj = joined(l_keys);
    const std::string cj = joined(c_keys);
    const std::string dj = joined(default_keybinds());
    // A customised layout beats the default one. If both are customised, the smaller joined text
    // wins, so the answer does not change when the two copies swap places: "KeyA,KeyS,KeyK,KeyL"
    // beats "KeyS,KeyD,KeyJ,KeyK" from either side.
    out["keybinds"] = lj == cj ? l_keys : lj == dj ? c_keys : cj == dj ? l_keys : (cj < lj ? c_keys : l_keys);
  } else {
    out["keybinds"] = pick(l_keys, c_keys);
  }

  const double l_speed = read_scroll_speed(local);
  const double c_speed = read_scroll_speed(cloud);
  // The larger speed settles a tie, which again does not depend on the order of the copies.
  out["scrollSpeedMult"] = tied ? std::max(l_speed, c_speed) : pick(l_speed, c_speed);

  const auto hit_sfx = [](const Json& side) {
    const Json* value = find_member(side, "hitSfxEnabled");
    // A missing or non-boolean value counts as on, so on a tie the sound is off only if both sides
    // turned it off.
    return value && value->is_boolean() ? value->get<bool>() : true;
  };
  out["hitSfxEnabled"] = tied ? (hit_sfx(local) || hit_sfx(cloud)) : pick(hit_sfx(local), hit_sfx(cloud));

  const int64_t l_offset = read_audio_offset(local);
  const int64_t c_offset = read_audio_offset(cloud);
  // The flag goes before any time comparison, so even a newer cloud copy cannot replace the local
  // offset. Without the flag, a tie takes the larger number: -20 and 15 give 15.
  out["audioOffsetMs"] = keep_local_audio_offset ? l_offset
                         : tied                  ? std::max(l_offset, c_offset)
                                                 : pick(l_offset, c_offset);

  out["equippedTitleId"] = merge_equipped_title(local, cloud, tied, cloud_newer);

  put_daily_counter(out, merge_daily_counter(local, cloud, "dailyStarDate", "dailyStarsEarned", kDailyStarCap),
                    "dailyStarDate", "dailyStarsEarned");
  out["version"] = std::clamp(std::max(read_counter_field(local, "version"), read_counter_field(cloud, "version")),
                              kMinVersion, kMaxVersion);
  put_larger_counts(out, local, cloud, kCounters);
  out["updatedAt"] = std::max(l_u, c_u);
  return out;
}

std::optional<Json> merge_rhythm_game_state(const std::optional<Json>& local, const Json& cloud) {
  const Json* l = usable_copy(local);
  // Without a usable cloud copy the local one is returned unchanged, not normalised; with neither
  // there is no result.
  if (!is_usable_object(cloud)) return l ? std::optional<Json>(*l) : std::nullopt;
  if (l && l->is_object()) return merge_rhythm_game_state_objects(*l, cloud, true);
  Json merged = merge_rhythm_game_state_objects(cloud, cloud, false);
  // Replaces the offset that the self-merge took from the cloud, so no offset is carried over when
  // there is no local object.
  merged["audioOffsetMs"] = 0;
  return merged;
}

uint64_t count_rhythm_cleared_charts(const Json& record) {
  const Json* charts = find_object(record, "chartRecords");
  if (!charts) return 0;
  // Collects track ids rather than charts, so several cleared difficulties of one track add one.
  std::set<std::string> tracks;
  for (const auto& [key, value] : charts->items()) {
    const auto parsed = parse_chart_record_key(key);
    if (!parsed) continue;
    uint64_t cleared = read_counter_field(value, "clears");
    // A score counts when clears is 0, the same rule merge_chart applies, so a record gives the
    // same answer for such charts before and after merging.
    if (cleared == 0) cleared = read_counter_field(value, "bestScore");
    if (cleared > 0) tracks.insert(parsed->track_id);
  }
  return std::min<uint64_t>(tracks.size(), kTrackCount);
}

}  // namespace pawvella::merge
