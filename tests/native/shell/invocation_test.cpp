/*
 * Checks that a reply and its copies settle as one: the callback runs once, with the first answer,
 * or with a rejection when every handle goes unanswered.
 */
#include "shell/invocation.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace pawvella {
namespace {

struct Settled {
  int count = 0;
  bool ok = false;
  std::string payload;
};

// The callback writes through a reference, so `settled` must outlive every copy of the reply; the
// tests declare it outside the inner scope.
InvokeReply recording(Settled& settled) {
  return InvokeReply([&settled](bool ok, std::string payload) {
    ++settled.count;
    settled.ok = ok;
    settled.payload = std::move(payload);
  });
}

TEST(InvokeReply, FirstAnswerWinsAndLaterOnesAreIgnored) {
  Settled settled;
  {
    InvokeReply reply = recording(settled);
    InvokeReply copy = reply;
    copy.resolve_json("{\"a\":1}");
    reply.reject("late error");
    reply.resolve_json("2");
    EXPECT_TRUE(reply.settled());
  }
  EXPECT_EQ(settled.count, 1);
  EXPECT_TRUE(settled.ok);
  EXPECT_EQ(settled.payload, "{\"a\":1}");
}

TEST(InvokeReply, DroppedUnsettledReplyRejectsOnce) {
  Settled settled;
  {
    InvokeReply reply = recording(settled);
    // Four handles die at the end of this scope, yet the count must be 1.
    std::vector<InvokeReply> copies(3, reply);
  }
  EXPECT_EQ(settled.count, 1);
  EXPECT_FALSE(settled.ok);
  EXPECT_EQ(settled.payload, kDroppedReplyText);
}

TEST(InvokeReply, RacingThreadsSettleExactlyOnce) {
  std::atomic<int> calls{0};
  {
    InvokeReply reply([&](bool, std::string) { calls.fetch_add(1); });
    std::vector<std::thread> threads;
    // Four threads reject and four resolve, each through its own copy of the reply.
    for (int i = 0; i < 8; ++i) threads.emplace_back([reply, i] { i % 2 ? reply.reject("x") : reply.resolve_json("1"); });
    for (auto& t : threads) t.join();
  }
  EXPECT_EQ(calls.load(), 1);
}

TEST(InvokeReply, NotFoundText) { EXPECT_EQ(command_not_found_text("foo"), "Command foo not found"); }

}  // namespace
}  // namespace pawvella
