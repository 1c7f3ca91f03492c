// The cursors of the feed's and the library's pages as clients carry them: dot-separated whole numbers
// followed by the work id, so they need no escaping in a query.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "store/store.h"

namespace pawvella::server {

// A library page's cursor also names the library's revision it was made under.
struct LibraryAfter {
  LibraryCursor cursor;
  uint64_t revision = 0;
};

[[nodiscard]] std::string feed_cursor_text(const FeedCursor& cursor);
[[nodiscard]] std::optional<FeedCursor> read_feed_cursor(std::string_view text);
[[nodiscard]] std::string library_cursor_text(const LibraryAfter& after);
[[nodiscard]] std::optional<LibraryAfter> read_library_cursor(std::string_view text);

}  // namespace pawvella::server
