/*
 * Builds the records the pages receive as JSON, decides which download chunks deserve a progress
 * event, and turns a release's RFC 3339 time into the display form. Only ProgressRule keeps state
 * between calls, so each download needs a fresh one; the other functions depend on their arguments
 * alone.
 */
#include "updater/update_info.h"

#include <charconv>
#include <cstdio>
#include <limits>

namespace pawvella {
namespace {

// Reads exactly `digits` decimal digits at `at`.
std::optional<int> digits_at(std::string_view text, size_t at, size_t digits) {
  // This bounds check lets callers ask for positions past the end and get nothing back.
  if (at + digits > text.size()) return std::nullopt;
  int value = 0;
  for (size_t i = at; i < at + digits; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

bool leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must already be 1 to 12, as it indexes the table.
  return month == 2 && leap_year(year) ? 29 : kDays[month - 1];
}

std::optional<std::string> fail(std::string* error, const char* what) {
  if (error) *error = what;
  return std::nullopt;
}

std::string two(int value) {
  char out[4];
  std::snprintf(out, sizeof out, "%02d", value);
  return out;
}

}  // namespace

nlohmann::ordered_json UpdateInfo::to_json() const {
  nlohmann::ordered_json json;
  json["hasUpdate"] = has_update;
  json["currentVersion"] = current_version;
  json["latestVersion"] = latest_version;
  json["notes"] = notes;
  // Absent values are written as null rather than left out, so the keys are the same in each
  // object.
  json["pubDate"] = pub_date ? nlohmann::ordered_json(*pub_date) : nlohmann::ordered_json(nullptr);
  json["canAutoInstall"] = can_auto_install;
  json["fallbackUrl"] = fallback_url;
  return json;
}

UpdateInfo no_update_info(const std::string& current_version, const std::string& fallback_url) {
  // Filled by position, so the order of the fields in UpdateInfo matters here and in
  // update_info_for. The latest version is given as the current one.
  return UpdateInfo{false, current_version, current_version, "", std::nullopt, true, fallback_url};
}

UpdateInfo update_info_for(const PendingUpdate& update, const std::string& fallback_url) {
  return UpdateInfo{true, update.current_version, update.version, update.notes, update.pub_date, true, fallback_url};
}

nlohmann::ordered_json UpdateProgress::to_json() const {
  nlohmann::ordered_json json;
  json["stage"] = stage;
  json["downloaded"] = downloaded;
  json["total"] = total ? nlohmann::ordered_json(*total) : nlohmann::ordered_json(nullptr);
  json["percent"] = percent ? nlohmann::ordered_json(*percent) : nlohmann::ordered_json(nullptr);
  json["message"] = message ? nlohmann::ordered_json(*message) : nlohmann::ordered_json(nullptr);
  return json;
}

// With a length of 1000, a first chunk of 5 bytes announces 0 percent, 4 more stay silent, and the
// next byte makes 10 and announces 1 percent. Without a length, chunks of 20000 bytes are
// announced at 40000, the first point at least 32768 past the last event.
std::optional<UpdateProgress> ProgressRule::on_chunk(uint64_t length, std::optional<uint64_t> content_length) {
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  // Stops at the maximum instead of wrapping round, which would make the count jump back.
  downloaded_ = length > kMax - downloaded_ ? kMax : downloaded_ + length;
  std::optional<unsigned> percent;
  // A length of zero counts as unknown, which also avoids dividing by zero.
  if (content_length && *content_length != 0) {
    const uint64_t scaled = downloaded_ > kMax / 100 ? kMax : downloaded_ * 100;
    const uint64_t value = scaled / *content_length;
    // More bytes than announced still show as 100.
    percent = static_cast<unsigned>(value > 100 ? 100 : value);
  }
  // Comparing presence as well as value keeps "no percentage" apart from 0 percent.
  const bool changed = percent.has_value() != emitted_percent_ || (percent && *percent != last_percent_);
  const uint64_t since = downloaded_ > emitted_at_ ? downloaded_ - emitted_at_ : 0;
  if (!changed && since < kStepBytes) return std::nullopt;
  emitted_at_ = downloaded_;
  emitted_percent_ = percent.has_value();
  last_percent_ = percent.value_or(0);
  return UpdateProgress{"downloading", downloaded_, content_length, percent, std::nullopt};
}

// "YYYY-MM-DDTHH:MM:SS[.fraction](Z|±HH:MM)", with "t", "z" or a blank accepted as RFC 3339 allows.
std::optional<std::string> render_pub_date(std::string_view text, std::string* error) {
  const auto year = digits_at(text, 0, 4), month = digits_at(text, 5, 2), day = digits_at(text, 8, 2);
  // The size is tested before the separators are indexed, so a short text fails here without
  // reading past its end.
  if (!year || text.size() < 10 || text[4] != '-' || !month || text[7] != '-' || !day)
    return fail(error, "the date is not written as YYYY-MM-DD");
  // Has to come before the day check, which looks up the month's length.
  if (*month < 1 || *month > 12) return fail(error, "the month is out of range");
  if (*day < 1 || *day > days_in_month(*year, *month)) return fail(error, "the day is out of range");
  if (text.size() < 11 || (text[10] != 'T' && text[10] != 't' && text[10] != ' '))
    return fail(error, "the date and time are not separated by T");
  const auto hour = digits_at(text, 11, 2), minute = digits_at(text, 14, 2), second = digits_at(text, 17, 2);
  if (!hour || text.size() < 19 || text[13] != ':' || !minute || text[16] != ':' || !second)
    return fail(error, "the time is not written as HH:MM:SS");
  // A leap second written as 60 is refused.
  if (*hour > 23 || *minute > 59 || *second > 59) return fail(error, "the time is out of range");
  size_t at = 19;
  std::string fraction;
  if (at < text.size() && text[at] == '.') {
    ++at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') fraction += text[at++];
    if (fraction.empty() || fraction.size() > 9) return fail(error, "the fraction of the second needs 1 to 9 digits");
  }
  // Padding to nine digits and stripping zeros down to one makes ".120" into "12" and a missing
  // fraction into "0".
  fraction.resize(9, '0');
  while (fraction.size() > 1 && fraction.back() == '0') fraction.pop_back();
  std::string offset;
  if (at < text.size() && (text[at] == 'Z' || text[at] == 'z')) {
    offset = "+00:00:00";
    ++at;
  } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    const auto oh = digits_at(text, at + 1, 2), om = digits_at(text, at + 4, 2);
    if (!oh || at + 3 >= text.size() || text[at + 3] != ':' || !om) return fail(error, "the offset is not written as ±HH:MM");
    if (*oh > 23 || *om > 59) return fail(error, "the offset is out of range");
    // "-00:00" means an unknown offset; it is shown as zero.
    offset = std::string(1, *oh == 0 && *om == 0 ? '+' : text[at]) + two(*oh) + ":" + two(*om) + ":00";
    // Skips the sign, two hour digits, the colon and two minute digits.
    at += 6;
  } else {
    return fail(error, "the offset is missing");
  }
  if (at != text.size()) return fail(error, "unexpected text after the offset");
  char year_text[16];
  std::snprintf(year_text, sizeof year_text, "%04d", *year);
  // The offset is shown, not applied, and the hour has no leading zero: "2026-01-15T08:05:09Z"
  // becomes "2026-01-15 8:05:09.0 +00:00:00".
  return std::string(year_text) + "-" + two(*month) + "-" + two(*day) + " " + std::to_string(*hour) + ":" + two(*minute) + ":" + two(*second) + "." +
         fraction + " " + offset;
}

}  // namespace pawvella
