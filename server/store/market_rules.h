// What both stores share of the market: the columns of a work, the kept form of an acquisition and the
// feed's orders.
#pragma once

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include "store/store.h"

namespace pawvella::server {

inline constexpr const char* kWorkColumns =
    "SELECT w.id, w.slug, w.kind, w.name, w.description, w.species, w.author_id, w.price_stars, w.allow_remix, "
    "w.skin_version, w.cover_url, w.is_featured, w.likes_count, w.sales_count, w.created_at, w.published, "
    "COALESCE(a.short_uid, ''), COALESCE(a.display_name, '') ";
inline constexpr const char* kWorkFrom = "FROM works w LEFT JOIN accounts a ON a.id = w.author_id ";

// The listed texts of a work are cut to their publish limits in characters, and a cover address longer
// than kMaxListedCoverBytes is listed as none: a work stored before the limits costs a feed no more than
// any other. `cover_bytes` is the store's expression for the cover address's length in bytes.
inline constexpr size_t kMaxListedCoverBytes = 512;
inline std::string listed_work_columns(const char* cover_bytes) {
  return std::string("SELECT w.id, substr(w.slug, 1, 64), w.kind, substr(w.name, 1, 32), substr(w.description, 1, 200), "
                     "w.species, w.author_id, w.price_stars, w.allow_remix, w.skin_version, CASE WHEN ") +
         cover_bytes + " > " + std::to_string(kMaxListedCoverBytes) +
         " THEN '' ELSE w.cover_url END, w.is_featured, w.likes_count, w.sales_count, w.created_at, w.published, "
         "COALESCE(a.short_uid, ''), COALESCE(substr(a.display_name, 1, 24), '') ";
}

// A work from a row of kWorkColumns; `Row` reads columns by index.
template <typename Row>
Work read_work(const Row& s) {
  Work w;
  w.id = s.column_text(0);
  w.slug = s.column_text(1);
  w.kind = s.column_text(2);
  w.name = s.column_text(3);
  w.description = s.column_text(4);
  w.species = s.column_text(5);
  w.author_id = s.column_optional_text(6);
  w.price_stars = s.column_number(7);
  w.allow_remix = s.column_number(8) != 0;
  w.skin_version = static_cast<uint32_t>(s.column_number(9));
  w.cover_url = s.column_text(10);
  w.is_featured = s.column_number(11) != 0;
  w.likes_count = s.column_number(12);
  w.sales_count = s.column_number(13);
  w.created_at = s.column_number(14);
  w.published = s.column_number(15) != 0;
  w.author_short_uid = s.column_text(16);
  w.author_name = s.column_text(17);
  return w;
}

// Only a completed purchase answers a resent request again: a refusal (too few stars, an unknown work)
// is decided afresh, so a retry after the stars arrived or the work was published goes through.
inline bool keeps_outcome(const AcquireOutcome& o) { return o.status == AcquireOutcome::kAcquired; }

// "status price balance auto_pinned", the kept form of an acquisition.
inline std::string keep_outcome(const AcquireOutcome& o) {
  return std::to_string(static_cast<int>(o.status)) + " " + std::to_string(o.price) + " " +
         std::to_string(o.balance) + " " + (o.auto_pinned ? "1" : "0");
}

inline std::optional<AcquireOutcome> read_outcome(const std::string& text) {
  uint64_t parts[4] = {};
  const char* p = text.data();
  const char* end = text.data() + text.size();
  for (uint64_t& part : parts) {
    while (p < end && *p == ' ') ++p;
    const auto [next, ec] = std::from_chars(p, end, part);
    if (ec != std::errc()) return std::nullopt;
    p = next;
  }
  if (parts[0] > AcquireOutcome::kFailed) return std::nullopt;
  return AcquireOutcome{static_cast<AcquireOutcome::Status>(parts[0]), parts[1], parts[2], parts[3] != 0};
}

// A feed sort's keys over works aliased "w", each ordered from high to low, as its index has them.
inline const char* feed_keys(const std::string& sort) {
  if (sort == "featured") return "w.is_featured, (w.sales_count * 2 + w.likes_count), w.created_at, w.id";
  if (sort == "latest" || sort == "free") return "w.created_at, w.id";
  return "(w.sales_count * 2 + w.likes_count), w.created_at, w.id";
}
inline std::string feed_order(const std::string& sort) {
  if (sort == "featured") {
    return "ORDER BY w.is_featured DESC, (w.sales_count * 2 + w.likes_count) DESC, w.created_at DESC, w.id DESC ";
  }
  if (sort == "latest" || sort == "free") return "ORDER BY w.created_at DESC, w.id DESC ";
  return "ORDER BY (w.sales_count * 2 + w.likes_count) DESC, w.created_at DESC, w.id DESC ";
}
// One part of the works after a feed cursor: a condition with "@" where each value goes, in order.
struct FeedPart {
  std::string condition;
  std::vector<uint64_t> numbers;  // the values before the id
  bool with_id = false;           // the cursor's id is the last value
};

// The works after a cursor in the sort's order, as parts read one after another: each part is one range
// of the sort's index (an index cannot range over a row of keys that starts with a computed one).
inline std::vector<FeedPart> feed_parts(const std::string& sort, const FeedCursor& c) {
  constexpr const char* kHot = "(w.sales_count * 2 + w.likes_count)";
  constexpr const char* kRest = "(w.created_at, w.id) < (@, @)";
  const uint64_t featured = c.featured ? 1 : 0;
  if (sort == "latest" || sort == "free") return {{kRest, {c.created_at}, true}};
  if (sort == "featured") {
    return {{std::string("w.is_featured = @ AND ") + kHot + " = @ AND " + kRest, {featured, c.hot, c.created_at}, true},
            {std::string("w.is_featured = @ AND ") + kHot + " < @", {featured, c.hot}, false},
            {"w.is_featured < @", {featured}, false}};
  }
  return {{std::string(kHot) + " = @ AND " + kRest, {c.hot, c.created_at}, true},
          {std::string(kHot) + " < @", {c.hot}, false}};
}

// The text with each "@" turned into the store's numbered parameter, counting on from `next`.
template <typename Param>
std::string numbered(const std::string& text, int& next, Param param) {
  std::string out;
  for (char ch : text) {
    if (ch == '@') {
      out += param(next++);
    } else {
      out += ch;
    }
  }
  return out;
}

// The writes of a submit in the order of their boards, so two submits at once change the boards' rows (and
// the counts beside them) in one order and never wait for each other in a circle.
inline std::vector<ScoreWrite> in_board_order(std::vector<ScoreWrite> writes) {
  std::stable_sort(writes.begin(), writes.end(),
                   [](const ScoreWrite& a, const ScoreWrite& b) { return a.board_key < b.board_key; });
  return writes;
}

// A kept count of taken scores.
inline std::optional<uint64_t> read_count(const std::string& text) {
  uint64_t n = 0;
  if (std::from_chars(text.data(), text.data() + text.size(), n).ec != std::errc()) return std::nullopt;
  return n;
}

// The earliest time of a request still counted as resent at `now`.
inline uint64_t resent_since(uint64_t now) { return now > kResentSeconds ? now - kResentSeconds : 0; }

}  // namespace pawvella::server
