/*
 * Checks the time since the Unix epoch, for a given moment and for the system clock, with no value
 * for a moment that lies before it.
 */
#include "util/time.h"

#include <gtest/gtest.h>

namespace pawvella {
namespace {

TEST(UnixNow, CountsFromTheEpochAndRefusesEarlierClocks) {
  using namespace std::chrono;
  const auto epoch = system_clock::time_point{};
  EXPECT_EQ(unix_since_epoch(epoch), nanoseconds(0));
  EXPECT_EQ(unix_since_epoch(epoch + seconds(1'700'000'000)), seconds(1'700'000'000));
  EXPECT_EQ(unix_since_epoch(epoch - seconds(1)), std::nullopt);
  const auto now = unix_now();
  ASSERT_TRUE(now.has_value());
  EXPECT_GT(*now, seconds(1'700'000'000));
}

}  // namespace
}  // namespace pawvella
