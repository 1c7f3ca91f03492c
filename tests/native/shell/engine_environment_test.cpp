// The engine's process settings: remote-debugging switches never reach Chromium through its flags.
#include "shell/engine_environment.h"

#include <gtest/gtest.h>

#include "webview_cache/browser_args.h"

#include <cstdlib>

namespace pawvella {
namespace {

// A switch is matched by its whole name, up to any "=", with one leading dash or two, so the
// longer name in --remote-debugging-portal=1 passes through.
TEST(EngineFlags, RemoteDebuggingSwitchesAreDropped) {
  struct Row {
    const char* flags;
    const char* kept;
    std::vector<std::string> dropped;
  };
  // Kept flags come back joined by single spaces, as the second row shows, while dropped ones keep
  // their own spelling, dashes and value included.
  const Row rows[] = {
      {"--remote-debugging-port=9222", "", {"--remote-debugging-port=9222"}},
      {"--foo  -remote-debugging-pipe --bar=1", "--foo --bar=1", {"-remote-debugging-pipe"}},
      {"--remote-debugging-port --remote-debugging-address=0.0.0.0", "--remote-debugging-address=0.0.0.0",
       {"--remote-debugging-port"}},
      {"--remote-debugging-portal=1 --disable-gpu", "--remote-debugging-portal=1 --disable-gpu", {}},
      {"", "", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.flags);
    const FilteredEngineFlags filtered = drop_remote_debugging_flags(row.flags);
    EXPECT_EQ(filtered.kept, row.kept);
    EXPECT_EQ(filtered.dropped, row.dropped);
  }
}

TEST(EngineFlags, PreparedEnvironmentCarriesNoRemoteDebugging) {
  ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--remote-debugging-port=9333 --lang=zh-CN --remote-debugging-pipe", 1);
  ::setenv("QTWEBENGINE_REMOTE_DEBUGGING", "9334", 1);
  // The flags are read from the process's own variables and written back there, so both setenv
  // calls must come first. Of the three switches set above only --lang=zh-CN survives, and it
  // leads the result.
  prepare_engine_environment(Environment{});
  // The app's browser arguments follow what the user set, then the switch WebGL needs on software GL and
  // the memory settings.
  EXPECT_EQ(std::string(std::getenv("QTWEBENGINE_CHROMIUM_FLAGS")),
            "--lang=zh-CN " + std::string(kWebviewBrowserArgs) + " --ignore-gpu-blocklist " +
                std::string(kEngineMemoryArgs));
  // The length and both ends pin the constant itself, since the comparison above would hold for
  // any value of it.
  EXPECT_EQ(kWebviewBrowserArgs.size(), 574u);
  EXPECT_TRUE(kWebviewBrowserArgs.starts_with("--autoplay-policy=no-user-gesture-required --disable-backgrounding"));
  EXPECT_TRUE(kWebviewBrowserArgs.ends_with("CalculateNativeWinOcclusion,ElasticOverscroll"));
  // getenv gives null only for an unset variable, so one left empty would fail here.
  EXPECT_EQ(std::getenv("QTWEBENGINE_REMOTE_DEBUGGING"), nullptr);
}

TEST(EngineFlags, SoftwareGlRastersOnTheDrawingThreadUnlessTheUserChose) {
  ::unsetenv("LP_NUM_THREADS");
  prepare_engine_environment(Environment{});
  EXPECT_STREQ(std::getenv("LP_NUM_THREADS"), "0");
  ::setenv("LP_NUM_THREADS", "4", 1);
  // The second call must leave the 4 alone, not put its default 0 back.
  prepare_engine_environment(Environment{});
  EXPECT_STREQ(std::getenv("LP_NUM_THREADS"), "4");
  ::unsetenv("LP_NUM_THREADS");
}

}  // namespace
}  // namespace pawvella
