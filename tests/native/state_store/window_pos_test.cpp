// Saved window positions: the strict record reader, the dpi rules and the round trip through both folders.
#include "state_store/window_pos.h"

#include <cmath>
#include <limits>

#include "state_store/state_files.h"
#include "store_fixture.h"

namespace pawvella::testing {
namespace {

TEST(SavedWindowPosRecord, ParsesOnlyWellFormedRecords) {
  struct Row {
    const char* name;
    const char* text;
    std::optional<SavedWindowPos> expected;
  };
  const std::vector<Row> rows = {
      {"full object", R"({"x":-1920,"y":40,"dpi":1.5,"updatedAt":7})", SavedWindowPos{-1920, 40, 1.5, 7}},
      {"dpi and time missing", R"({"x":1,"y":2})", SavedWindowPos{1, 2, 1.0, 0}},
      {"unknown members ignored", R"({"x":1,"y":2,"w":9})", SavedWindowPos{1, 2, 1.0, 0}},
      {"array form", R"([3,4,2.0,9])", SavedWindowPos{3, 4, 2.0, 9}},
      {"short array form", R"([3,4])", SavedWindowPos{3, 4, 1.0, 0}},
      {"float x", R"({"x":10.5,"y":2})", std::nullopt},
      {"missing y", R"({"x":1})", std::nullopt},
      {"duplicate member", R"({"x":1,"x":2,"y":3})", std::nullopt},
      {"x beyond 32 bits", R"({"x":4294967296,"y":0})", std::nullopt},
      {"negative time", R"({"x":1,"y":2,"updatedAt":-1})", std::nullopt},
      {"string dpi", R"({"x":1,"y":2,"dpi":"1"})", std::nullopt},
      {"a number", "5", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto pos = parse_saved_window_pos(row.text);
    ASSERT_EQ(pos.has_value(), row.expected.has_value());
    if (!pos) continue;
    EXPECT_EQ(pos->x, row.expected->x);
    EXPECT_EQ(pos->y, row.expected->y);
    EXPECT_DOUBLE_EQ(pos->dpi, row.expected->dpi);
    EXPECT_EQ(pos->updatedAt, row.expected->updatedAt);
  }
}

TEST(SavedWindowPosRecord, WritesCompactlyInMemberOrder) {
  EXPECT_EQ(serialize_saved_window_pos({-5, 6, 1.25, 99}), R"({"x":-5,"y":6,"dpi":1.25,"updatedAt":99})");
}

class WindowPosStore : public StoreTest {};

TEST_F(WindowPosStore, RoundTripsWithTheDpiInBothFolders) {
  save_window_pos(store(), -1280, 200, 1.5);
  const std::string expected = R"({"x":-1280,"y":200,"dpi":1.5,"updatedAt":1740812709000})";
  EXPECT_EQ(read_text(app(state_file::kWindowPos)), expected);
  EXPECT_EQ(read_text(legacy(state_file::kWindowPos)), expected);
  const auto loaded = load_window_pos(store());
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->x, -1280);
  EXPECT_EQ(loaded->y, 200);
  EXPECT_DOUBLE_EQ(loaded->dpi, 1.5);
}

TEST_F(WindowPosStore, ImplausibleDpiIsSavedAsOne) {
  for (const double dpi : {0.05, 0.1, std::nan(""), std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(dpi);
    ++wall_ms_;
    save_window_pos(store(), 1, 2, dpi);
    ASSERT_TRUE(load_window_pos(store()).has_value());
    EXPECT_DOUBLE_EQ(load_window_pos(store())->dpi, 1.0);
  }
}

TEST_F(WindowPosStore, LoadedDpiMustBeAboveOneTenth) {
  write_text(app(state_file::kWindowPos), R"({"x":1,"y":2,"dpi":0.1,"updatedAt":5})");
  EXPECT_FALSE(load_window_pos(store()).has_value());
  write_text(app(state_file::kWindowPos), R"({"x":1,"y":2,"dpi":0.11,"updatedAt":6})");
  write_text(legacy(state_file::kWindowPos), R"({"x":1,"y":2,"dpi":0.11,"updatedAt":6})");
  ASSERT_TRUE(load_window_pos(store()).has_value());
  EXPECT_DOUBLE_EQ(load_window_pos(store())->dpi, 0.11);
}

TEST_F(WindowPosStore, NewestCopyWinsAndMissingTimeRanksAsZero) {
  put_copies(state_file::kWindowPos, R"({"x":1,"y":1})", R"({"x":2,"y":2,"updatedAt":3})", std::nullopt, std::nullopt);
  ASSERT_TRUE(load_window_pos(store()).has_value());
  EXPECT_EQ(load_window_pos(store())->x, 2);
}

}  // namespace
}  // namespace pawvella::testing
