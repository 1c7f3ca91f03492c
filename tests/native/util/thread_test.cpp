#include "util/thread.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <set>
#include <stdexcept>

namespace pawvella {
namespace {

std::string os_name_of_current_thread() {
  char name[32] = {};
  pthread_getname_np(pthread_self(), name, sizeof(name));
  return name;
}

TEST(ThreadNames, LongAndCollidingNamesGetUniqueShortOsNames) {
  // The three gamepad threads share their first 15 bytes; each must still be told apart.
  const std::vector<std::string> full = {"pawvella-gamepad", "pawvella-gamepad-rawhid", "pawvella-gamepad-winmm",
                                         "installer-quit", "installer-quit", "pet-drag-motion"};
  std::vector<std::string> claimed;
  for (const auto& name : full) claimed.push_back(claim_os_thread_name(name));
  std::set<std::string> unique(claimed.begin(), claimed.end());
  EXPECT_EQ(unique.size(), claimed.size());
  for (size_t i = 0; i < full.size(); ++i) {
    SCOPED_TRACE(full[i]);
    EXPECT_LE(claimed[i].size(), kMaxOsThreadNameBytes);
    EXPECT_EQ(claimed[i].substr(0, 3), full[i].substr(0, 3));
  }
  EXPECT_EQ(claimed[3], "installer-quit");   // short and free: kept as it is
  EXPECT_NE(claimed[4], "installer-quit");   // the second live one differs
  EXPECT_EQ(claimed[5], "pet-drag-motion");  // exactly 15 bytes fits
  for (const auto& name : claimed) release_os_thread_name(name);
  const std::string again = claim_os_thread_name("installer-quit");
  EXPECT_EQ(again, "installer-quit");  // released names can be used again
  release_os_thread_name(again);
}

TEST(ThreadNames, SpawnedThreadKeepsFullNameAndCarriesOsName) {
  std::string seen;
  std::string os_name;
  std::thread thread = spawn_named("pavo-gpu-exit-recover", [&] {
    seen = current_thread_name();
    os_name = os_name_of_current_thread();
  });
  thread.join();
  EXPECT_EQ(seen, "pavo-gpu-exit-recover");
  EXPECT_LE(os_name.size(), kMaxOsThreadNameBytes);
  EXPECT_EQ(os_name.rfind("pavo-gpu-exi", 0), 0u) << os_name;
}

TEST(ThreadNames, ThrowingBodyEndsOnlyItsThread) {
  std::thread thread = spawn_named("thrower", [] { throw std::runtime_error("boom"); });
  thread.join();  // reaching here means the process survived
  EXPECT_FALSE(run_guarded("test", [] { throw 42; }));
  EXPECT_TRUE(run_guarded("test", [] {}));
}

}  // namespace
}  // namespace pawvella
