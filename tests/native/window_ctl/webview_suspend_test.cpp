// Web-view suspension follows the latest show or hide of each window.
#include "window_ctl/webview_suspend.h"

#include <gtest/gtest.h>

#include "fake_host.h"

namespace pawvella {
namespace {

using namespace testing_support;

// Checks when a window's web view is suspended and resumed, by reading the "webview" lines in the
// fake host's log. Suspending is queued, and the window's state is looked at when the queue is
// drained, so a test sets that state before calling drain_main. The visibility table is
// process-wide, so the tests of ordinary windows use a label of their own.
struct Suspend : PetWorld {
  std::vector<std::string> webview_calls() const {
    std::vector<std::string> out;
    for (const auto& line : host->log())
      if (line.rfind("webview", 0) == 0) out.push_back(line);
    return out;
  }
};

TEST(WebviewSuspend, AHiddenWindowIsFrozenAndResumedOnShow) {
  Suspend t;
  t.host->add_shell_window("settings-a", 40);
  t.add_other(40, {0, 0, 100, 100}, 1000);
  t.world->edit(40, [](WindowFacts& f) { f.viewable = false; });
  // Read beforehand because the sequence belongs to the process-wide table; the hide and the show
  // below add one each.
  const uint64_t before = webview_visibility("settings-a").sequence;
  schedule_webview_suspend(*t.host, "settings-a");
  t.host->drain_main();
  EXPECT_EQ(t.webview_calls(), (std::vector<std::string>{"webview hidden settings-a", "webview frozen settings-a"}));
  resume_window_webview(*t.host, "settings-a");
  t.host->drain_main();
  EXPECT_EQ(t.webview_calls().back(), "webview active settings-a");
  EXPECT_EQ(webview_visibility("settings-a").sequence, before + 2);
}

TEST(WebviewSuspend, AHideThenShowInOneTurnNeverSuspends) {
  Suspend t;
  t.host->add_shell_window("settings-b", 41);
  t.add_other(41, {0, 0, 100, 100}, 1000);
  schedule_webview_suspend(*t.host, "settings-b");
  // Both requests are made before the queue runs, so the waiting suspend must notice the newer
  // show and drop out.
  resume_window_webview(*t.host, "settings-b");
  t.host->drain_main();
  for (const auto& call : t.webview_calls()) EXPECT_NE(call, "webview frozen settings-b");
}

TEST(WebviewSuspend, AMinimisedWindowIsSuspendedAndAShownOneIsNot) {
  Suspend t;
  t.host->add_shell_window("settings-c", 42);
  t.add_other(42, {0, 0, 100, 100}, 1000);
  schedule_webview_suspend(*t.host, "settings-c");
  t.host->drain_main();
  // Asking for a suspend is not enough: the window is still viewable and not minimised when the
  // queued step runs, so nothing reaches the web view.
  EXPECT_TRUE(t.webview_calls().empty()) << "still visible";
  t.world->edit(42, [](WindowFacts& f) { f.minimised = true; });
  schedule_webview_suspend(*t.host, "settings-c");
  t.host->drain_main();
  EXPECT_EQ(t.webview_calls().back(), "webview frozen settings-c");
}

TEST(WebviewSuspend, ThePetsMemoryTargetIsRemembered) {
  Suspend t;
  set_webview_memory_target(*t.host, kPetLabel, true);
  EXPECT_TRUE(pet_memory_low_flag().load());
  resume_window_webview(*t.host, kPetLabel);
  // A resume also takes back the low-memory target, so the flag does not outlive the suspension.
  EXPECT_FALSE(pet_memory_low_flag().load());
}

}  // namespace
}  // namespace pawvella
