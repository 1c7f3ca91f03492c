/*
 * Checks how drag events over the shelf become messages for the page, and which paths may be
 * dragged out of it. Window positions are first scaled and clamped to a drop point; the handler
 * then turns enter, over and drop events into JSON messages, thinning them by a clock and watching
 * three shared atomic flags. The last test filters outgoing paths against real files.
 */
#include "file_shelf/shelf_drop.h"

#include <fstream>

#include <gtest/gtest.h>

#include "platform/fake/fake_clock.h"
#include "support/temp_dir.h"

namespace pawvella {
namespace {

using Kind = ShelfDropEvent::Kind;
using namespace std::chrono_literals;

// At scale 1.5 a 1080 × 570 window is 720 × 380 logical units. In the last case 0.01 is raised to
// 0.1, so a height of 200 becomes 2000 and its middle 1000.
TEST(ShelfDropPoint, ScalesClampsAndFallsBack) {
  const ShelfDropPoint corner = shelf_drop_point(std::pair<double, double>{1080, 570}, 1.5, 1080, 570);
  EXPECT_DOUBLE_EQ(corner.lx, 720);
  EXPECT_DOUBLE_EQ(corner.ly, 380);
  EXPECT_DOUBLE_EQ(corner.nx, 1);
  EXPECT_DOUBLE_EQ(corner.ny, 1);
  const ShelfDropPoint unknown = shelf_drop_point(std::nullopt, 2.0, 10, 10);
  EXPECT_EQ(std::make_pair(unknown.nx, unknown.ny), std::make_pair(0.5, 0.5));
  EXPECT_EQ(std::make_pair(unknown.lx, unknown.ly), std::make_pair(0.0, 0.0));
  const ShelfDropPoint outside = shelf_drop_point(std::pair<double, double>{400, 200}, 0.01, -50, NAN);
  EXPECT_DOUBLE_EQ(outside.nx, 0) << "the scale counts as at least 0.1";
  EXPECT_DOUBLE_EQ(outside.ly, 1000) << "a non-finite y is the middle";
}

// The handler is built from the flags, sent and the clock, so it must stay declared after them.
// Payloads are kept as dumped text, which makes the key order part of the comparison.
class DropHandlerTest : public ::testing::Test {
 protected:
  std::atomic<bool> hover{false}, out{false}, self{false};
  FakeClock clock;
  std::vector<std::pair<std::string, std::string>> sent;
  ShelfDropHandler handler{ShelfDragFlags{hover, out, self},
                           [this](const std::string& e, nlohmann::ordered_json p) { sent.emplace_back(e, p.dump()); },
                           [](double x, double y) { return shelf_drop_point(std::pair<double, double>{200, 100}, 1.0, x, y); },
                           clock};
};

TEST_F(DropHandlerTest, EnterOverDropSendHoverAndTheDrop) {
  handler.on_event({Kind::kEnter, {"/a", "/b"}, 100, 50});
  EXPECT_TRUE(hover.load());
  // Sent although no time has passed since the enter event, so entering does not start the 32 ms
  // wait. The over at 40 comes 42 ms after this one. Over events bring no paths; the count of 2 is
  // remembered from the enter.
  handler.on_event({Kind::kOver, {}, 20, 10});
  clock.advance(10ms);
  handler.on_event({Kind::kOver, {}, 30, 10});  // within 32 ms of the last: dropped
  clock.advance(32ms);
  handler.on_event({Kind::kOver, {}, 40, 10});
  // Hover is switched off before the drop is announced. The stray 0xFF byte has to become U+FFFD,
  // since JSON text must be UTF-8 and dump() throws on anything else.
  handler.on_event({Kind::kDrop, {"/a", "/b\xff"}, 200, 100});
  EXPECT_FALSE(hover.load());
  const std::vector<std::pair<std::string, std::string>> want = {
      {"file-shelf-drop-hover", R"({"active":true,"nx":0.5,"ny":0.5,"lx":100.0,"ly":50.0,"count":2})"},
      {"file-shelf-drop-hover", R"({"active":true,"nx":0.1,"ny":0.1,"lx":20.0,"ly":10.0,"count":2})"},
      {"file-shelf-drop-hover", R"({"active":true,"nx":0.2,"ny":0.1,"lx":40.0,"ly":10.0,"count":2})"},
      {"file-shelf-drop-hover", R"({"active":false})"},
      {"file-shelf-native-drop", "{\"paths\":[\"/a\",\"/b\xEF\xBF\xBD\"],\"nx\":1.0,\"ny\":1.0,\"lx\":200.0,\"ly\":100.0}"},
  };
  EXPECT_EQ(sent, want);
}

TEST_F(DropHandlerTest, OwnDragIsIgnoredAndADropOnItselfIsOnlyRecorded) {
  out.store(true);
  handler.on_event({Kind::kEnter, {"/a"}, 1, 1});
  handler.on_event({Kind::kOver, {}, 1, 1});
  handler.on_event({Kind::kDrop, {"/a"}, 1, 1});
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(self.load());
  // A drop taken by the shelf itself does not count as dragged out.
  EXPECT_FALSE(drag_out_dropped(true, self.load()));
  EXPECT_TRUE(drag_out_dropped(true, false));
  EXPECT_FALSE(drag_out_dropped(false, false)) << "Escape or no taker";
}

TEST(DragOutPaths, KeepsExistingOnesAsGivenUpTo80) {
  testing::TempDir dir;
  std::ofstream(dir.path() / "f0") << "x";
  std::vector<std::string> paths{"   ", (dir.path() / "missing").string(), " " + (dir.path() / "f0").string()};
  // Of 103 inputs the first three name no file, and of the 100 that exist the first 80 are kept.
  // File 1 has a space at the end of its name to show that paths are not trimmed.
  for (int i = 0; i < 100; ++i) {
    const auto file = dir.path() / ("f" + std::to_string(i) + (i == 1 ? " " : ""));
    std::ofstream(file) << "x";
    paths.push_back(file.string());
  }
  const auto kept = drag_out_paths(paths);
  ASSERT_EQ(kept.size(), 80u);
  EXPECT_EQ(kept[0], (dir.path() / "f0").string()) << "a leading space names no file here";
  EXPECT_EQ(kept[1], (dir.path() / "f1 ").string()) << "a trailing space is part of the name";
  EXPECT_TRUE(drag_out_paths({"", "/nowhere/x"}).empty());
  EXPECT_EQ(drag_ended_payload(false, {"/a"}).dump(), R"({"dropped":false,"paths":["/a"]})");
}

}  // namespace
}  // namespace pawvella
