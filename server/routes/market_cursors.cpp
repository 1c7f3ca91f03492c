/*
 * Writes page cursors as text and reads them back. Both kinds hold three numbers and then the work
 * id, with the flag first as 0 or 1, so a writer and its reader must keep the same field order.
 * Both readers go through read_numbers, which takes the whole text or nothing.
 */
#include "routes/market_cursors.h"

#include <array>
#include <charconv>

#include "validate.h"

namespace pawvella::server {

namespace {

// N whole numbers, each followed by a dot, then a work id; none when the text is anything else.
template <size_t N>
std::optional<std::array<uint64_t, N>> read_numbers(std::string_view text, std::string& id) {
  std::array<uint64_t, N> numbers{};
  for (uint64_t& n : numbers) {
    const size_t dot = text.find('.');
    if (dot == 0 || dot == std::string_view::npos) return std::nullopt;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + dot, n);
    // The number must fill everything up to the dot, so "12x.", "-1." and a value beyond 64 bits
    // are refused.
    if (ec != std::errc() || end != text.data() + dot) return std::nullopt;
    text.remove_prefix(dot + 1);
  }
  // What follows the last number is the id as a whole.
  if (!is_work_id(text)) return std::nullopt;
  id = std::string(text);
  return numbers;
}

}  // namespace

std::string feed_cursor_text(const FeedCursor& c) {
  return std::to_string(c.featured ? 1 : 0) + "." + std::to_string(c.hot) + "." + std::to_string(c.created_at) + "." +
         c.id;
}

std::optional<FeedCursor> read_feed_cursor(std::string_view text) {
  FeedCursor c;
  const auto n = read_numbers<3>(text, c.id);
  // The flag has two values, so a 2 is refused and not read as true.
  if (!n || (*n)[0] > 1) return std::nullopt;
  c.featured = (*n)[0] == 1;
  c.hot = (*n)[1];
  c.created_at = (*n)[2];
  return c;
}

std::string library_cursor_text(const LibraryAfter& a) {
  return std::to_string(a.cursor.pinned ? 1 : 0) + "." + std::to_string(a.cursor.acquired_at) + "." +
         std::to_string(a.revision) + "." + a.cursor.work_id;
}

std::optional<LibraryAfter> read_library_cursor(std::string_view text) {
  LibraryAfter a;
  const auto n = read_numbers<3>(text, a.cursor.work_id);
  if (!n || (*n)[0] > 1) return std::nullopt;
  a.cursor.pinned = (*n)[0] == 1;
  a.cursor.acquired_at = (*n)[1];
  a.revision = (*n)[2];
  return a;
}

}  // namespace pawvella::server
