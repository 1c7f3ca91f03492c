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

TEST(EarlyAnswer, HelpAndVersionExitAndUnknownSwitchesAreNamedButDoNotStopTheStart) {
  enum class Then { kStart, kStartAfterSaying, kExit };
  struct Row {
    std::vector<const char*> args;
    Then then;
    std::string out_starts, err;
  };
  const std::vector<Row> rows = {
      {{"pawvella"}, Then::kStart, "", ""},
      {{"pawvella", "--autostart", "--relaunch-elevated"}, Then::kStart, "", ""},
      {{"pawvella", "second word", "-"}, Then::kStart, "", ""},
      {{"pawvella", "--help"}, Then::kExit, "Usage: pawvella", ""},
      {{"pawvella", "--frobnicate", "-h"}, Then::kExit, "Usage: pawvella", ""},
      {{"pawvella", "--autostart", "--version"}, Then::kExit, "pawvella 1.2.3\n", ""},
      // A restart after an update passes the app's own arguments on: unknown ones are named, then ignored.
      {{"pawvella", "--remote-debugging-port=9222", "word", "-x"}, Then::kStartAfterSaying, "",
       "pawvella: unknown switch --remote-debugging-port=9222 ignored (see pawvella --help)\n"
       "pawvella: unknown switch -x ignored (see pawvella --help)\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args.back());
    const auto answer = early_answer(row.args, "1.2.3");
    ASSERT_EQ(answer.has_value(), row.then != Then::kStart);
    if (!answer) continue;
    EXPECT_EQ(answer->exits, row.then == Then::kExit);
    EXPECT_EQ(answer->out.rfind(row.out_starts, 0), 0u) << answer->out;
    EXPECT_EQ(answer->err, row.err);
  }
  // The help names the files and the server settings.
  const std::string help = early_answer(std::vector<const char*>{"pawvella", "--help"}, "1").value().out;
  for (const char* needle : {"com.pawvella.desktop", "~/.pawvella", "PAWVELLA_API_BASE_PRIMARY", "PAWVELLA_API_EXTRA_CA_FILE"})
    EXPECT_NE(help.find(needle), std::string::npos) << needle;
}

}  // namespace
}  // namespace pawvella
