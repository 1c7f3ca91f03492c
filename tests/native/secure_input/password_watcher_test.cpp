// The password-field watcher on virtual time with a scripted accessibility probe.
#include "secure_input/password_watcher.h"

#include <gtest/gtest.h>

#include <deque>

#include "platform/fake/fake_clock.h"
#include "support/fake_pet_window.h"
#include "support/recording_publisher.h"

namespace pawvella {
namespace {

using std::chrono::milliseconds;

// Focus moves at scripted instants; the answer is what the focused object is from then on.
class ScriptedProbe final : public PasswordFocusProbe {
 public:
  explicit ScriptedProbe(FakeClock& clock) : clock_(clock) {}
  bool start() override { return true; }
  bool wait_for_focus_change(milliseconds timeout) override {
    const auto until = clock_.now() + timeout;
    if (!moves_.empty() && moves_.front().at <= until) {
      clock_.advance(std::chrono::duration_cast<milliseconds>(moves_.front().at - clock_.now()));
      answer_ = moves_.front().answer;
      const bool announced = moves_.front().announced;
      moves_.pop_front();
      if (announced) return true;
    }
    clock_.advance(std::chrono::duration_cast<milliseconds>(until - clock_.now()));
    return false;
  }
  std::optional<bool> focused_is_password() override {
    ++queries;
    return answer_;
  }
  // At `at_ms` the focus is on an object with this answer; `announced`: a focus notice came with it.
  void move(int at_ms, std::optional<bool> answer, bool announced = true) {
    moves_.push_back({FakeClock::time_point{} + milliseconds(at_ms), answer, announced});
  }
  int queries = 0;

 private:
  struct Move {
    FakeClock::time_point at;
    std::optional<bool> answer;
    bool announced;
  };
  FakeClock& clock_;
  std::deque<Move> moves_;
  std::optional<bool> answer_ = false;
};

struct Watch {
  FakeClock clock;
  ScriptedProbe probe{clock};
  testing::FakePetWindow pet;
  InputHookState input;
  testing::RecordingPublisher publisher;
  NativeWindow front = 1;
  PasswordWatcher watcher{probe, pet, input, [this] { return front; }, publisher, clock};

  int now_ms() { return int(std::chrono::duration_cast<milliseconds>(clock.now().time_since_epoch()).count()); }
  // Runs passes until an event is sent or `limit_ms` passes; answers the instant of the event, or -1.
  int until_event(int limit_ms) {
    while (now_ms() < limit_ms) {
      watcher.run_pass();
      if (!publisher.sent().empty()) return now_ms();
    }
    return -1;
  }
};

TEST(PasswordWatcher, OnAtOnceOffAfterThe280msGrace) {
  Watch w;
  w.probe.move(1000, true);
  EXPECT_EQ(w.until_event(5000), 1000) << "a focus notice is checked at once";
  EXPECT_EQ(w.publisher.take(), (std::vector<std::string>{R"(pet password-field-changed {"active":true})"}));
  EXPECT_TRUE(w.input.password_shield.load());

  w.probe.move(3000, false);  // tab to a text box
  const int off = w.until_event(9000);
  EXPECT_GE(off - 3000, 280);
  EXPECT_LE(off - 3000, 460);
  EXPECT_EQ(w.publisher.take(), (std::vector<std::string>{R"(pet password-field-changed {"active":false})"}));
  EXPECT_FALSE(w.input.password_shield.load());
}

TEST(PasswordWatcher, InputDuringTheGraceTimeDoesNotDelayTheEnd) {
  Watch w;
  w.probe.move(100, true);
  w.until_event(1000);
  w.publisher.take();
  w.probe.move(3000, false);
  while (w.now_ms() < 3000) w.watcher.run_pass();
  w.input.input_event_count.fetch_add(1);  // the Tab key's release: checked at the next pass, still negative
  const int off = w.until_event(9000);
  EXPECT_GE(off - 3000, 280);
  EXPECT_LE(off - 3000, 460);
}

TEST(PasswordWatcher, InputWithoutAFocusNoticeIsCheckedWithinOnePass) {
  Watch w;
  w.probe.move(1000, true, false);  // a click into the field; the notice never comes
  w.clock.advance(milliseconds(1000));
  w.input.input_event_count.fetch_add(1);
  const int on = w.until_event(5000);
  EXPECT_GT(on, 1000);
  EXPECT_LE(on, 1000 + 180);
}

TEST(PasswordWatcher, QuietDesktopIsNotQueriedAfterTheWatchWindow) {
  Watch w;
  w.until_event(10000);
  const int queries = w.probe.queries;
  EXPECT_LE(queries, 9) << "one query at start, then every 280 ms for 2 s";
  w.until_event(20000);
  EXPECT_EQ(w.probe.queries, queries);
}

TEST(PasswordWatcher, StaysOnWhileTheFieldKeepsTheFocus) {
  Watch w;
  w.probe.move(100, true);
  w.until_event(1000);
  w.publisher.take();
  w.until_event(300000);
  EXPECT_TRUE(w.publisher.sent().empty());
  EXPECT_TRUE(w.watcher.active());
}

TEST(PasswordWatcher, OwnWindowInFrontOrPassthroughDropsTheShield) {
  for (const bool passthrough : {false, true}) {
    SCOPED_TRACE(passthrough ? "passthrough" : "own window");
    Watch w;
    w.probe.move(100, true);
    w.until_event(1000);
    w.publisher.take();
    const int from = w.now_ms();
    (passthrough ? w.pet.passthrough : w.pet.own_front).store(true);
    const int queries = w.probe.queries;
    const int off = w.until_event(from + 2000);
    EXPECT_GE(off - from, 280);
    EXPECT_LE(off - from, 280 + 2 * 180) << "noticed at the next pass, dropped 280 ms later";
    EXPECT_EQ(w.probe.queries, queries) << "nothing is asked meanwhile";
  }
}

TEST(PasswordWatcher, FailedQueriesCountAsNegative) {
  Watch w;
  w.probe.move(100, true);
  w.until_event(1000);
  w.publisher.take();
  w.probe.move(2000, std::nullopt);
  const int off = w.until_event(5000);
  EXPECT_GE(off - 2000, 280);
  EXPECT_LE(off - 2000, 460);
}

}  // namespace
}  // namespace pawvella
