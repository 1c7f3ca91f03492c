/*
 * Pins decide_exit as a table: the answer depends on the exit code, the quitting and rebuild flags
 * and the pending count, with no window or event loop involved.
 */
#include "app/exit_rule.h"

#include <gtest/gtest.h>

namespace pawvella {
namespace {

TEST(ExitRule, Table) {
  struct Row {
    const char* name;
    std::optional<int> code;
    bool quitting;
    bool rebuild;
    int pending;
    ExitDecision expected;
  };
  // In these rows an explicit code or quitting lets the exit through whatever else is going on.
  // With neither, a rebuild or a single pending destroy holds it back.
  const Row rows[] = {
      {"code, idle", 0, false, false, 0, {true, true}},
      {"code during a rebuild", 0, false, true, 2, {true, true}},
      {"code 3 during a pending destroy", 3, false, false, 1, {true, true}},
      {"last window closed, idle", std::nullopt, false, false, 0, {true, true}},
      {"last window closed during a rebuild", std::nullopt, false, true, 0, {false, false}},
      {"last window closed with a pending destroy", std::nullopt, false, false, 1, {false, false}},
      {"last window closed during a rebuild while quitting", std::nullopt, true, true, 1, {true, true}},
      {"quitting, idle", std::nullopt, true, false, 0, {true, true}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(decide_exit(row.code, row.quitting, row.rebuild, row.pending), row.expected);
  }
}

}  // namespace
}  // namespace pawvella
