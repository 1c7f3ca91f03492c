// The shop merges read the wall clock only where activity is added back or cosmetics are pulled.
#include <chrono>

#include <gtest/gtest.h>

#include "account/merge/shop_merge.h"
#include "util/time.h"

namespace pawvella::merge {
namespace {

uint64_t now_ms() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(*unix_now()).count());
}

// Two stars were earned between the pushed and the current copy (12 - 10), and they are added to
// the cloud's 40 to give 42.
TEST(ShopClock, ActivityAddedBackIsStampedWithTheCurrentTime) {
  const Json pushed = {{"stars", 10}, {"lifetimeStars", 10}, {"updatedAt", 5}};
  const Json current = {{"stars", 12}, {"lifetimeStars", 12}, {"updatedAt", 6}};
  // The two readings bracket the merge. Both comparisons allow equality, since all three times can
  // fall in the same millisecond.
  const uint64_t before = now_ms();
  const Json merged = merge_shop_state(pushed, current, Json{{"stars", 40}, {"updatedAt", 7}});
  const uint64_t after = now_ms();
  EXPECT_EQ(merged["stars"], 42);
  EXPECT_GE(merged["updatedAt"].get<uint64_t>(), before);
  EXPECT_LE(merged["updatedAt"].get<uint64_t>(), after);
}

TEST(ShopClock, NoActivityKeepsTheRecordedTime) {
  const Json copy = {{"stars", 10}, {"updatedAt", 5}};
  // With the same copy on both sides the difference is zero, so the result keeps the local time 5,
  // neither the cloud's 7 nor the current time.
  EXPECT_EQ(merge_shop_state(copy, copy, Json{{"stars", 40}, {"updatedAt", 7}})["updatedAt"], 5);
}

TEST(ShopClock, PulledCosmeticsAreStampedWithTheCurrentTime) {
  const uint64_t before = now_ms();
  // This variant takes no time argument, so only a lower bound from the clock can be checked.
  const Json applied = apply_pulled_cosmetics(Json{{"updatedAt", 5}}, Json{{"equippedBubbleId", "b1"}});
  EXPECT_EQ(applied["equippedBubbleId"], "b1");
  EXPECT_GE(applied["updatedAt"].get<uint64_t>(), before);
}

}  // namespace
}  // namespace pawvella::merge
