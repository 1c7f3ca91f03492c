/*
 * Checks that the registry hands back the very object registered for a type, answers null for a
 * type it does not hold, and ends the process when a type is registered twice.
 */
#include "shell/state_registry.h"

#include <gtest/gtest.h>

namespace pawvella {
namespace {

struct Alpha {
  int value = 1;
};
struct Beta {};

TEST(StateRegistry, LooksStatesUpByType) {
  StateRegistry registry;
  auto alpha = std::make_shared<Alpha>();
  registry.manage(alpha);
  EXPECT_EQ(registry.try_state<Alpha>(), alpha);
  EXPECT_EQ(registry.try_state<Beta>(), nullptr);
  registry.manage(std::make_shared<Beta>());
  EXPECT_NE(registry.try_state<Beta>(), nullptr);
}

TEST(StateRegistryDeathTest, SecondRegistrationOfATypeIsFatalAndNamesIt) {
  // This style runs the test binary again for the dying child instead of continuing from a bare
  // fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        StateRegistry registry;
        registry.manage(std::make_shared<Alpha>());
        registry.manage(std::make_shared<Alpha>());
      },
      "pawvella::\\(anonymous namespace\\)::Alpha");
}

}  // namespace
}  // namespace pawvella
