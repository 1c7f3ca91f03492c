// The engine's process settings: remote-debugging switches never reach Chromium through its flags.
#include "shell/engine_environment.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace pawvella {
namespace {

TEST(EngineFlags, RemoteDebuggingSwitchesAreDropped) {
  struct Row {
    const char* flags;
    const char* kept;
    std::vector<std::string> dropped;
  };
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
  prepare_engine_environment(Environment{});
  EXPECT_STREQ(std::getenv("QTWEBENGINE_CHROMIUM_FLAGS"), "--lang=zh-CN --ignore-gpu-blocklist");
  EXPECT_EQ(std::getenv("QTWEBENGINE_REMOTE_DEBUGGING"), nullptr);
}

}  // namespace
}  // namespace pawvella
