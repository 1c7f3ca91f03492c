// Process failures, reload throttles, the flush handshake and the pet rebuild, over a scripted shell.
#include "webview_cache/process_recovery.h"

#include <gtest/gtest.h>

#include <deque>
#include <mutex>
#include <thread>

#include "platform/fake/fake_clock.h"

namespace pawvella {
namespace {

using std::chrono::milliseconds;

// Main-thread steps run at once unless the main thread is stalled; threads are real.
class FakeRecoveryHost final : public PetRecoveryHost {
 public:
  // Destroying a std::thread that is still joinable ends the process, so the workers are joined
  // first.
  ~FakeRecoveryHost() override { join(); }
  // Clearing the list lets a test call join() several times, and the destructor once more, without
  // joining a thread twice.
  void join() {
    for (std::thread& t : threads) t.join();
    threads.clear();
  }

  // The result says whether the step was accepted, not whether it ran: a stalled main thread keeps
  // the step and still answers true. Otherwise the step runs on the calling thread before this
  // returns.
  bool run_on_main(std::function<void()> step) override {
    std::unique_lock lock(mutex);
    if (!queue_ok) return false;
    if (main_stalled) {
      stalled_steps.push_back(std::move(step));
      return true;
    }
    // Steps call back into record() and build_pet(), which take this same non-recursive mutex, so
    // holding it here would deadlock.
    lock.unlock();
    step();
    return true;
  }
  bool on_main_thread() override { return false; }
  void pump_events(milliseconds) override {}
  bool has_pet() override { return pet.load(); }
  // The answer arrives inside the emit call, before it returns. on_emit runs ahead of it, so a
  // test can change the flags in the middle of the handshake. page_answers and emit_ok are
  // independent: a silent page and a failed emit are different cases.
  bool emit_pet_flush_state(uint64_t token) override {
    record("emit pet-flush-state " + std::to_string(token));
    if (on_emit) on_emit();
    if (page_answers) recovery->ack_pet_flush_state(token);
    return emit_ok;
  }
  void reset_pet_drag_sessions() override { record("reset drag sessions"); }
  void reapply_pet_transparency() override { record("reapply transparency"); }
  void reload_pet_page() override { record("reload"); }
  // A returned string is an error and nullopt is success. With pet_unregisters off the call still
  // succeeds, but the pet stays registered and the pending count is not lowered, which is how a
  // window that never goes away is played.
  std::optional<std::string> destroy_pet() override {
    record("destroy");
    if (destroy_error) return std::string("refused");
    if (pet_unregisters) {
      pet.store(false);
      lower_pending_pet_destroys(*flags);  // the destroyed notification
    }
    return std::nullopt;
  }
  bool has_pet_definition() override { return definition; }
  // Each call uses up one queued error, and an empty queue means success: two errors make the
  // third attempt succeed. The event is recorded before the lock is taken because record() locks
  // the same mutex.
  std::optional<std::string> build_pet() override {
    record("build");
    std::lock_guard lock(mutex);
    if (!build_errors.empty()) {
      std::string error = build_errors.front();
      build_errors.pop_front();
      return error;
    }
    pet.store(true);
    return std::nullopt;
  }
  void finish_rebuilt_pet() override { record("finish rebuilt pet"); }
  void schedule_surface_recovery(const std::string& reason, bool deep, bool gpu) override {
    record("surface " + reason + (deep ? " deep" : "") + (gpu ? " gpu" : ""));
  }
  // The body runs on a real thread at once, so its events may interleave with the caller's. Tests
  // join before they check what a worker did.
  bool start_thread(std::string name, std::function<void()> body) override {
    record("thread " + name);
    std::lock_guard lock(mutex);
    threads.emplace_back(std::move(body));
    return true;
  }
  std::atomic<bool>& pet_memory_low() override { return memory_low; }
  void log(std::string_view line) override { record("log " + std::string(line)); }

  void record(std::string line) {
    std::lock_guard lock(mutex);
    events.push_back(std::move(line));
  }
  std::vector<std::string> seen() {
    std::lock_guard lock(mutex);
    return events;
  }
  // rfind with position 0 matches at the start only, so "reload" does not count a log line that
  // mentions reloading, while "log" counts every log line. seen() hands over a copy, so the loop
  // runs without the lock.
  size_t count(std::string_view prefix) {
    size_t n = 0;
    for (const std::string& e : seen()) n += e.rfind(prefix, 0) == 0;
    return n;
  }

  std::mutex mutex;
  std::vector<std::string> events;
  std::vector<std::thread> threads;
  // Steps accepted while main_stalled is set; nothing runs them unless a test does so by hand.
  std::vector<std::function<void()>> stalled_steps;
  std::deque<std::string> build_errors;
  // Atomic because rebuild workers ask has_pet() while the test thread may write it.
  std::atomic<bool> pet{true};
  std::atomic<bool> memory_low{false};
  bool queue_ok = true;
  bool main_stalled = false;
  bool page_answers = true;
  bool emit_ok = true;
  bool destroy_error = false;
  bool pet_unregisters = true;
  bool definition = true;
  std::function<void()> on_emit;
  PetRecovery* recovery = nullptr;
  PetLifecycleFlags* flags = nullptr;
};

// recovery comes last because it is built from references to the three members above it. It is
// also destroyed first, so a test that starts a worker joins it before its World goes out of
// scope.
struct World {
  // The body runs once all members exist, so the host can be given the pointers it needs to answer
  // a flush and to lower the destroy count.
  World() {
    host.recovery = &recovery;
    host.flags = &flags;
  }
  PetLifecycleFlags flags;
  FakeClock clock;
  FakeRecoveryHost host;
  PetRecovery recovery{host, flags, clock};
};

TEST(PetProcessFailure, EachKindTakesItsPathAndDebounce) {
  struct Case {
    int kind;
    const char* first;          // the event the first report leaves, "" for none
    milliseconds gap;           // before the second report
    bool second_acts;
  };
  // Kind 0 is held at 10 s and acts again at 16 s. Kind 3 acts at exactly 5 s, so the end of its
  // window is not part of it. Kinds 6 and 9 are logged again after 1 ms, and kinds 4 and 7 leave
  // no event at all.
  const Case cases[] = {
      {0, "log WebView2 browser process exited (kind=0); rebuilding pet window", milliseconds(10000), false},
      {0, "log WebView2 browser process exited (kind=0); rebuilding pet window", milliseconds(16000), true},
      {3, "log WebView2 render process exited/unresponsive (kind=3); scheduling async reload", milliseconds(5000), true},
      {6, "log WebView2 GPU/compositor process exited (kind=6); re-applying transparency & notifying pet", milliseconds(1), true},
      {9, "log WebView2 GPU/compositor process exited (kind=9); re-applying transparency & notifying pet", milliseconds(1), true},
      {4, "", milliseconds(1), false},
      {7, "", milliseconds(1), false},
  };
  for (const Case& c : cases) {
    World w;
    w.host.pet_unregisters = true;
    w.recovery.handle_process_failed(c.kind);
    // Kind 0 rebuilds on a worker. Without the join the second report could meet a rebuild still
    // running and be refused for that reason instead of the debounce.
    w.host.join();
    const auto first = w.host.seen();
    if (*c.first) {
      ASSERT_FALSE(first.empty()) << c.kind;
      EXPECT_EQ(first.front(), c.first);
    } else {
      EXPECT_TRUE(first.empty()) << c.kind;
    }
    w.clock.advance(c.gap);
    w.recovery.handle_process_failed(c.kind);
    w.host.join();
    const std::string line = std::string(c.first);
    // For a kind without an event the prefix is "log" and the count must be 0, so no log line of
    // any sort slips through. For the others the exact first line is counted, once or twice.
    EXPECT_EQ(w.host.count(line.empty() ? "log" : line), (line.empty() ? 0u : (c.second_acts ? 2u : 1u))) << c.kind;
  }
}

// The first report reloads at 0 s. The second comes at 3 s, inside the 5 s window, so one worker
// sleeps the remaining 2 s and reloads then. The third finds that retry already pending, which
// leaves two reloads and one retry thread.
TEST(PetProcessFailure, ARendererDyingAgainInsideTheDebounceIsReloadedWhenItEnds) {
  World w;
  w.recovery.handle_process_failed(1);
  w.clock.advance(milliseconds(3000));
  w.recovery.handle_process_failed(2);
  w.recovery.handle_process_failed(1);  // a third inside the window adds nothing
  w.host.join();
  EXPECT_EQ(w.host.count("reload"), 2u);
  EXPECT_EQ(w.host.count("thread pavo-render-retry"), 1u);
  const auto sleeps = w.clock.sleeps();
  ASSERT_FALSE(sleeps.empty());
  EXPECT_EQ(sleeps.back(), milliseconds(2000)) << "waits out the rest of the 5 s";
  EXPECT_EQ(w.host.seen().back(), "surface render_process_reload");
}

TEST(PetProcessFailure, RenderFailureReloadsThenRecoversTheSurfaceAndGpuExitRecoversDeep) {
  World w;
  w.recovery.handle_process_failed(1);
  const auto events = w.host.seen();
  // The first event is the log line, checked elsewhere, so the comparison starts at the second.
  // Drag sessions are reset and transparency is reapplied before the reload, and the surface
  // recovery follows it.
  EXPECT_EQ(std::vector<std::string>(events.begin() + 1, events.end()),
            (std::vector<std::string>{"reset drag sessions", "reapply transparency", "reload",
                                      "surface render_process_reload"}));
  World g;
  g.recovery.handle_process_failed(6);
  EXPECT_EQ(g.host.seen().back(), "surface gpu_process_exited deep gpu");
}

// The throttle runs from the last accepted reload. After the one at 0 s, an unforced request at
// 2.6 s is refused (30 s) but a forced one passes (2.5 s). At 5.0 s a forced one is refused, since
// only 2.4 s have passed since 2.6 s.
TEST(PetWebviewRecovery, ReloadThrottlesAndReasons) {
  World w;
  EXPECT_TRUE(w.recovery.recover_pet_webview(std::nullopt, false, false));
  EXPECT_EQ(w.host.seen().front(), "log Pet WebGL recovery (webgl_recovery_exhausted, force=false); reloading pet webview");
  EXPECT_EQ(w.host.count("reload"), 1u);
  w.clock.advance(milliseconds(2600));
  EXPECT_FALSE(w.recovery.recover_pet_webview(std::nullopt, false, false)) << "within 30 s without force";
  EXPECT_TRUE(w.recovery.recover_pet_webview(std::string("again"), true, false)) << "forced, 2.6 s later";
  w.clock.advance(milliseconds(2400));
  EXPECT_FALSE(w.recovery.recover_pet_webview(std::string("again"), true, false)) << "forced, within 2.5 s";
  EXPECT_EQ(w.host.count("reload"), 2u);

  // A page-supplied reason reaches the log without line breaks or other controls, cut at 64 characters.
  World r;
  std::string reason = "  bad\r\n[Pawvella] forged\x1b\x7f \xC2\x85";
  for (int i = 0; i < 70; ++i) reason += "猫";
  r.recovery.recover_pet_webview(reason, true, false);
  const std::string line = r.host.seen().front();
  // "bad[Pawvella] forged " is 21 characters, which leaves room for 43 of the 70 cats. The limit
  // counts characters, not bytes: each cat takes three bytes in UTF-8, and a cut by bytes could
  // split one. The pair C2 85 is a single control character and is dropped whole.
  const std::string expected_reason = "bad[Pawvella] forged " + [] {
    std::string cats;
    for (int i = 0; i < 64 - 21; ++i) cats += "猫";
    return cats;
  }();
  EXPECT_EQ(line, "log Pet WebGL recovery (" + expected_reason + ", force=true); reloading pet webview");

  World q;
  mark_app_quitting(q.flags);
  EXPECT_FALSE(q.recovery.recover_pet_webview(std::nullopt, true, false));
  World failing;
  failing.host.queue_ok = false;
  EXPECT_FALSE(failing.recovery.recover_pet_webview(std::nullopt, true, false)) << "nothing queued";
}

TEST(PetRebuild, FlushesDestroysAndRebuildsOnce) {
  World w;
  EXPECT_TRUE(w.recovery.recover_pet_webview(std::string("webgl_context_lost"), false, true));
  w.host.join();
  const auto events = w.host.seen();
  // The page is asked to save before the window is destroyed, and the new one is built only after
  // that. The whole list is compared, so an extra or missing step fails too.
  const std::vector<std::string> expected = {
      "thread pavo-pet-rebuild", "emit pet-flush-state 1", "destroy", "build", "finish rebuilt pet",
      "log Rebuilt pet window cleanly (reason=webgl_context_lost, attempt=1)"};
  EXPECT_EQ(events, expected);
  EXPECT_FALSE(w.flags.rebuild_running.load());
  EXPECT_EQ(w.flags.pending_destroys.load(), 0);
  EXPECT_TRUE(w.host.pet.load());
}

// A running rebuild or a destroy still pending refuses the request. Such refusals do not start the
// debounce: the third request is accepted although the clock has not been moved. After that, one 4
// s later is refused and one a further 6 s later is accepted.
TEST(PetRebuild, RequestsAreRefusedWhileRunningAndWithinFiveSeconds) {
  World w;
  w.flags.rebuild_running.store(true);
  EXPECT_FALSE(w.recovery.request_pet_rebuild("rescue_missing_pet", false));
  w.flags.rebuild_running.store(false);
  w.flags.pending_destroys.store(1);
  EXPECT_FALSE(w.recovery.request_pet_rebuild("rescue_missing_pet", false));
  w.flags.pending_destroys.store(0);
  EXPECT_TRUE(w.recovery.request_pet_rebuild("rescue_missing_pet", false));
  w.host.join();
  w.clock.advance(milliseconds(4000));
  EXPECT_FALSE(w.recovery.request_pet_rebuild("rescue_missing_pet", false)) << "debounced";
  w.clock.advance(milliseconds(6000));
  EXPECT_TRUE(w.recovery.request_pet_rebuild("rescue_missing_pet", false));
  w.host.join();
  EXPECT_EQ(w.host.count("emit pet-flush-state"), 0u) << "a rescue of a missing pet does not flush";
}

// Two failures wait 500 ms and 1200 ms, and attempt 3 succeeds. With four failures the last one
// reports exhaustion instead of another delay, and the running flag is lowered so that a later
// rebuild is not blocked.
TEST(PetRebuild, RetriesWithGrowingDelaysAndGivesUpAfterFour) {
  World w;
  w.host.build_errors = {"no display", "no display"};
  ASSERT_TRUE(w.recovery.spawn_pet_rebuild("browser_process_exited", false));
  w.host.join();
  EXPECT_EQ(w.host.count("log Failed to rebuild pet window (reason=browser_process_exited, attempt=1): no display; retrying in 500ms"), 1u);
  EXPECT_EQ(w.host.count("log Failed to rebuild pet window (reason=browser_process_exited, attempt=2): no display; retrying in 1200ms"), 1u);
  EXPECT_EQ(w.host.count("log Rebuilt pet window cleanly (reason=browser_process_exited, attempt=3)"), 1u);

  World all;
  all.host.build_errors = {"e1", "e2", "e3", "e4"};
  ASSERT_TRUE(all.recovery.spawn_pet_rebuild("x", false));
  all.host.join();
  EXPECT_EQ(all.host.count("log Failed to rebuild pet window (reason=x, all 4 attempts exhausted): e4"), 1u);
  EXPECT_EQ(all.host.count("build"), 4u);
  EXPECT_FALSE(all.flags.rebuild_running.load());
}

TEST(PetRebuild, AbortPathsLeaveTheCountersClean) {
  {
    SCOPED_TRACE("the main thread never runs the destroy step");
    World w;
    w.host.main_stalled = true;
    ASSERT_TRUE(w.recovery.spawn_pet_rebuild("stall", false));
    w.host.join();
    EXPECT_EQ(w.host.count("log UI thread stalled before pet destroy executed (reason=stall); atomically cancelled destroy and aborted rebuild"), 1u);
    ASSERT_EQ(w.host.stalled_steps.size(), 1u);
    // The step outlives the rebuild that queued it, so it must notice the cancellation by itself.
    // The counter is checked after this call, so a late run must not lower it a second time
    // either.
    w.host.stalled_steps.front()();  // runs late: the cancelled hand-off destroys nothing
    EXPECT_EQ(w.host.count("destroy"), 0u);
    EXPECT_FALSE(w.flags.rebuild_running.load());
    EXPECT_EQ(w.flags.pending_destroys.load(), 0);
  }
  {
    SCOPED_TRACE("the destroyed window never unregisters");
    World w;
    // The destroy succeeds but no notification lowers the counter, so the rebuild has to do it
    // when its wait times out. It then builds nothing, as the old window is still registered.
    w.host.pet_unregisters = false;
    ASSERT_TRUE(w.recovery.spawn_pet_rebuild("stuck", false));
    w.host.join();
    EXPECT_EQ(w.host.count("log Timed out waiting for destroyed pet window to unregister; aborting rebuild"), 1u);
    EXPECT_EQ(w.flags.pending_destroys.load(), 0);
    EXPECT_EQ(w.host.count("build"), 0u);
  }
  {
    SCOPED_TRACE("the shell refuses the destroy");
    World w;
    // The error returns before the fake lowers anything, so the pending count can reach 0 only
    // through the recovery's own clean-up. The low-memory byte starts raised to show that this
    // path clears it.
    w.host.destroy_error = true;
    w.host.memory_low.store(true);
    w.host.pet_unregisters = false;
    ASSERT_TRUE(w.recovery.spawn_pet_rebuild("refused", false));
    w.host.join();
    EXPECT_EQ(w.flags.pending_destroys.load(), 0);
    EXPECT_FALSE(w.host.memory_low.load());
  }
  {
    SCOPED_TRACE("no pet definition");
    World w;
    // Without a definition the rebuild ends silently: no build attempt and no log line, not even a
    // failure.
    w.host.definition = false;
    ASSERT_TRUE(w.recovery.spawn_pet_rebuild("nodef", false));
    w.host.join();
    EXPECT_EQ(w.host.count("build"), 0u);
    EXPECT_EQ(w.host.count("log"), 0u);
  }
  {
    SCOPED_TRACE("quitting while the pet saves");
    World w;
    w.host.page_answers = false;
    w.host.pet_unregisters = false;
    // Quitting is marked inside the emit, after the rebuild was accepted, so the worker has to
    // check the flag again before it destroys the pet.
    w.host.on_emit = [&w] { mark_app_quitting(w.flags); };  // the user quits while the pet saves
    ASSERT_TRUE(w.recovery.spawn_pet_rebuild("quit", true));
    w.host.join();
    EXPECT_EQ(w.host.count("destroy"), 0u);
    EXPECT_FALSE(w.flags.rebuild_running.load());
    EXPECT_FALSE(w.recovery.spawn_pet_rebuild("later", false)) << "quitting refuses new rebuilds";
  }
}

// Before a quit or a restart the page is asked to save even once quitting is marked (when the recovery's
// own handshake stands down), and an answer ends the wait.
TEST(PetFlushHandshake, TheExitFlushAsksWhileQuittingAndWaitsForTheAnswer) {
  World w;
  mark_app_quitting(w.flags);
  // The refused handshake does not use up a token either: the exit flush below still sends token
  // 1.
  w.recovery.request_pet_flush_state(kPetFlushTimeout);
  EXPECT_EQ(w.host.count("emit"), 0u) << "the recovery's handshake stands down";
  w.recovery.flush_before_exit(milliseconds(5000));
  EXPECT_EQ(w.host.count("emit pet-flush-state 1"), 1u);
  {
    std::lock_guard lock(w.flags.flush_mutex);
    EXPECT_EQ(w.flags.flush_answered, 1u);
  }

  World silent;
  silent.host.page_answers = false;
  mark_app_quitting(silent.flags);
  // The exit flush is measured on the real steady clock, not the fake one, so this test truly
  // waits. The time-out is therefore kept to 80 ms, while the 5000 ms above cost nothing because
  // the page answers at once.
  const auto start = std::chrono::steady_clock::now();
  silent.recovery.flush_before_exit(milliseconds(80));
  EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(80)) << "no answer: waits out the time-out";
  EXPECT_EQ(silent.host.count("emit pet-flush-state"), 1u);
}

TEST(PetFlushHandshake, TokensAndTimeOuts) {
  World w;
  w.host.page_answers = false;
  const auto before = w.clock.now();
  w.recovery.request_pet_flush_state(kPetFlushTimeout);
  EXPECT_GE(w.clock.now() - before, kPetFlushTimeout) << "no answer: waits out the time-out";
  // This wait passes on the fake clock. The upper bound keeps the overshoot past the time-out
  // below 20 ms.
  EXPECT_LT(w.clock.now() - before, kPetFlushTimeout + milliseconds(20));

  // Token 0 and tokens never issued change nothing; a later token releases earlier waiters.
  w.recovery.ack_pet_flush_state(0);
  // Only token 1 has been issued. If 2 were accepted, the next handshake, which would carry token
  // 2, would look answered before the page had saved.
  w.recovery.ack_pet_flush_state(2);
  {
    std::lock_guard lock(w.flags.flush_mutex);
    EXPECT_EQ(w.flags.flush_acknowledged, 0u);
  }
  w.recovery.ack_pet_flush_state(1);
  {
    std::lock_guard lock(w.flags.flush_mutex);
    EXPECT_EQ(w.flags.flush_acknowledged, 1u);
  }

  World none;
  none.host.pet.store(false);
  const auto start = none.clock.now();
  none.recovery.request_pet_flush_state(kPetFlushTimeout);
  EXPECT_EQ(none.clock.now(), start) << "no pet: at once";
  EXPECT_EQ(none.host.count("emit"), 0u);

  World failed;
  // With the page silent, only the failed emit itself can end the wait early.
  failed.host.page_answers = false;
  failed.host.emit_ok = false;
  const auto t0 = failed.clock.now();
  failed.recovery.request_pet_flush_state(kPetFlushTimeout);
  EXPECT_LT(failed.clock.now() - t0, milliseconds(50)) << "a failed emit acknowledges at once";
}

// The byte starts low-memory off and is raised while the pet exists. The later request to lower it
// changes nothing once the pet is gone, so true is what remains.
TEST(PetMemoryTarget, KeepsTheByteOnlyWhileThePetExists) {
  World w;
  w.recovery.set_pet_memory_target(true);
  EXPECT_TRUE(w.host.memory_low.load());
  w.host.pet.store(false);
  w.recovery.set_pet_memory_target(false);
  EXPECT_TRUE(w.host.memory_low.load()) << "no pet window: nothing";
}

}  // namespace
}  // namespace pawvella
