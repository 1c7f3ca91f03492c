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

TEST(EarlyAnswer, HelpVersionAndUnknownSwitchesAnswerBeforeAnythingStarts) {
  struct Row {
    std::vector<const char*> args;
    std::optional<int> code;
    std::string out_starts, err;
  };
  const std::vector<Row> rows = {
      {{"pawvella"}, std::nullopt, "", ""},
      {{"pawvella", "--autostart", "--relaunch-elevated"}, std::nullopt, "", ""},
      {{"pawvella", "--help"}, 0, "Usage: pawvella", ""},
      {{"pawvella", "--autostart", "--version"}, 0, "pawvella 1.2.3\n", ""},
      {{"pawvella", "--remote-debugging-port=9222"}, 2, "",
       "pawvella: unknown switch --remote-debugging-port=9222 (see pawvella --help)\n"},
      {{"pawvella", "show"}, 2, "", "pawvella: unknown switch show (see pawvella --help)\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args.back());
    const auto answer = early_answer(row.args, "1.2.3");
    ASSERT_EQ(answer.has_value(), row.code.has_value());
    if (!answer) continue;
    EXPECT_EQ(answer->exit_code, *row.code);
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
