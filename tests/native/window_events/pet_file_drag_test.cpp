// Files dragged over the pet: the gate, the hit test, the drag-over throttle and the closing "leave".
#include "window_events/pet_file_drag.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_clock.h"

namespace pawvella {
namespace {

using std::chrono::milliseconds;

// Feeds drag events to the handler and compares the exact JSON it sends to the page. World
// supplies the surroundings: window state, a clock moved by hand, a hit result that a test can
// change in the middle of a drag, and a list of sent payloads. The handler is declared last
// because it is built from the other fields, and its callbacks capture this, so a World must stay
// where it was made.
struct World {
  WindowCtlState state;
  FakeClock clock;
  std::optional<PetFileDragHit> hit = PetFileDragHit{0.25, 0.5, true};
  std::vector<std::string> sent;
  PetFileDragHandler handler{state, clock, [this](double, double) { return hit; },
                             [this](nlohmann::ordered_json payload) { sent.push_back(payload.dump()); }};
  void drag(FileDragKind kind, std::vector<std::string> paths = {}) { handler.handle({kind, 10, 20, std::move(paths)}); }
};

TEST(PetFileDrag, PayloadsInThePagesKeyOrder) {
  World w;
  w.drag(FileDragKind::kEnter, {"/home/u/a.txt"});
  w.clock.advance(milliseconds(30));
  w.drag(FileDragKind::kOver);
  w.drag(FileDragKind::kDrop, {"/home/u/a.txt"});
  // The text is compared whole, so key order counts. An over carries no paths, and a drop carries
  // paths but no inHit.
  EXPECT_EQ(w.sent, (std::vector<std::string>{
                        R"({"kind":"enter","nx":0.25,"ny":0.5,"inHit":true,"paths":["/home/u/a.txt"]})",
                        R"({"kind":"over","nx":0.25,"ny":0.5,"inHit":true})",
                        R"({"kind":"drop","nx":0.25,"ny":0.5,"paths":["/home/u/a.txt"]})"}));
  // The drop ends the hover; without a drop or leave the flag stays set, as after the lone enter
  // below.
  EXPECT_FALSE(w.state.file_drag_hover.load());

  World unknown;
  // With no hit result the enter is still sent, at the fixed point 0.5, 0.36, and counts as
  // inside.
  unknown.hit.reset();
  unknown.drag(FileDragKind::kEnter, {"/x"});
  EXPECT_EQ(unknown.sent.front(), R"({"kind":"enter","nx":0.5,"ny":0.36,"inHit":true,"paths":["/x"]})")
      << "before any pet rectangle is known";
  EXPECT_TRUE(unknown.state.file_drag_hover.load());
}

TEST(PetFileDrag, DragOversAreThrottledTo28Ms) {
  World w;
  w.drag(FileDragKind::kEnter);
  for (int i = 0; i < 10; ++i) {
    w.clock.advance(milliseconds(10));
    w.drag(FileDragKind::kOver);
  }
  // The enter at 0 does not hold back the over at 10. After that one, those at 20 and 30 come only
  // 10 and 20 ms later and are dropped; the one at 40 comes 30 ms later and passes.
  EXPECT_EQ(std::count_if(w.sent.begin(), w.sent.end(), [](const std::string& s) { return s.find("over") != s.npos; }), 4)
      << "overs 10 ms apart for 100 ms pass at 10, 40, 70 and 100 ms";
}

TEST(PetFileDrag, EveryAnnouncedDragEndsWithDropOrLeave) {
  struct Case {
    const char* name;
    std::function<void(World&)> between;  // after the enter, before the drop
    std::vector<std::string> tail;         // what follows the enter
  };
  // Each case changes one thing after the enter was announced. A lost rectangle is treated
  // differently from an enter without one: the enter falls back to a point inside, while this drop
  // becomes a leave.
  const Case cases[] = {
      {"drop outside every hit rectangle", [](World& w) { w.hit = PetFileDragHit{0.9, 0.9, false}; },
       {R"({"kind":"leave"})"}},
      {"the pet docks during the drag", [](World& w) { w.state.dock.with([](DockRecord& d) { d.edge = PetDockEdge::kLeft; }); },
       {R"({"kind":"leave"})"}},
      {"the pet rectangle is lost", [](World& w) { w.hit.reset(); }, {R"({"kind":"leave"})"}},
  };
  for (const Case& c : cases) {
    World w;
    w.drag(FileDragKind::kEnter, {"/f"});
    c.between(w);
    w.drag(FileDragKind::kDrop, {"/f"});
    // The first payload is the enter and is skipped. What remains must be a single leave, so the
    // page gets neither the drop nor its paths.
    EXPECT_EQ(std::vector<std::string>(w.sent.begin() + 1, w.sent.end()), c.tail) << c.name;
  }
}

TEST(PetFileDrag, ClosedGateSendsOnlyLeave) {
  // Each entry closes the gate in one way. Two of them need a pair of flags: both recycle and
  // shelf must be off, and passthrough counts only together with game-safe mode.
  const std::pair<const char*, std::function<void(WindowCtlState&)>> gates[] = {
      {"no drop target", [](WindowCtlState& s) { s.recycle_enabled = false; s.shelf_enabled = false; }},
      {"click-through locked", [](WindowCtlState& s) { s.lock_click_through = true; }},
      {"full-screen passthrough", [](WindowCtlState& s) { s.game_safe_mode = true; s.game_passthrough = true; }},
      {"stream capture", [](WindowCtlState& s) { s.stream_capture_mode = true; }},
      {"docked to an edge", [](WindowCtlState& s) { s.dock.with([](DockRecord& d) { d.edge = PetDockEdge::kTop; }); }},
  };
  for (const auto& [name, close] : gates) {
    World w;
    // Closed before the enter, so this drag is never announced to the page.
    close(w.state);
    w.drag(FileDragKind::kEnter, {"/f"});
    w.clock.advance(milliseconds(40));
    w.drag(FileDragKind::kOver);
    w.drag(FileDragKind::kLeave);
    // Three events give one leave: the enter and the over are not passed on, and the leave is not
    // repeated.
    EXPECT_EQ(w.sent, (std::vector<std::string>{R"({"kind":"leave"})"})) << name;
    EXPECT_FALSE(w.state.file_drag_hover.load()) << name;
  }
  // The counterpart of the passthrough entry above, with the same passthrough flag but game-safe
  // mode off.
  World passthrough_off;
  passthrough_off.state.game_safe_mode = false;
  passthrough_off.state.game_passthrough = true;
  EXPECT_TRUE(pet_drop_gate_open(passthrough_off.state)) << "passthrough without game-safe mode keeps the gate open";
}

}  // namespace
}  // namespace pawvella
