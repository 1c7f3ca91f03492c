#include "app/switches.h"

#include <gtest/gtest.h>

namespace pawvella {
namespace {

TEST(Switches, ExactCaseSensitiveAnywhereInArguments) {
  struct Row {
    std::vector<const char*> args;
    bool relaunch;
    bool persist;
  };
  const Row rows[] = {
      {{"pawvella"}, false, false},
      {{"pawvella", "--relaunch-elevated"}, true, false},
      {{"--relaunch-elevated"}, true, false},  // the program path counts too
      {{"pawvella", "--relaunch-elevated=1"}, false, false},
      {{"pawvella", "--RELAUNCH-ELEVATED"}, false, false},
      {{"pawvella", "--relaunch"}, false, false},
      {{"pawvella", " --relaunch-elevated"}, false, false},
      {{"pawvella", "--autostart", "--enable-admin-persist"}, false, true},
      {{"pawvella", "--enable-admin-persistent"}, false, false},
  };
  for (const Row& row : rows) {
    std::string joined;
    for (const char* a : row.args) joined += std::string(a) + " ";
    SCOPED_TRACE(joined);
    EXPECT_EQ(has_relaunch_elevated_switch(row.args), row.relaunch);
    EXPECT_EQ(has_enable_admin_persist_switch(row.args), row.persist);
  }
}

}  // namespace
}  // namespace pawvella
