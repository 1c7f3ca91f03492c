#include "app/quit_signals.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace pawvella {
namespace {

// Each case runs in a child of its own: the handlers and the pipe are the process's.
TEST(QuitSignalsDeathTest, EachQuitSignalWaitsInThePipeAndTheProcessRunsOn) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (int signal_number : kQuitSignals) {
    EXPECT_EXIT(
        {
          if (install_quit_signal_pipe()) std::_Exit(2);
          ::raise(signal_number);
          const std::vector<int> taken = take_quit_signals();
          std::fprintf(stderr, "taken %zu %s; again %zu\n", taken.size(), quit_signal_name(taken.at(0)),
                       take_quit_signals().size());
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), std::string("taken 1 ") + quit_signal_name(signal_number) + "; again 0");
  }
}

TEST(QuitSignalsDeathTest, ASignalFromAnotherThreadReachesThePipe) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        if (install_quit_signal_pipe()) std::_Exit(2);
        std::thread([] { ::kill(::getpid(), SIGINT); }).join();
        std::vector<int> taken;
        for (int i = 0; i < 100 && taken.empty(); ++i) {
          taken = take_quit_signals();
          ::usleep(10000);
        }
        std::fprintf(stderr, "taken %s\n", taken.empty() ? "nothing" : quit_signal_name(taken.front()));
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "taken SIGINT");
}

TEST(QuitSignalsDeathTest, ASecondSignalEndsTheProcessAtOnceBySignal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        if (install_quit_signal_pipe()) std::_Exit(2);
        ::raise(SIGHUP);
        ::raise(SIGTERM);
        std::fputs("still running after the second signal\n", stderr);
        std::_Exit(0);
      },
      ::testing::KilledBySignal(SIGTERM), "^\\[Pawvella\\] another SIGTERM during the quit; ending now\n$");
}

// A signal that came before the loop ran quits once the loop runs, and only once.
void quit_through_the_loop() {
  int argc = 1;
  char name[] = "quit_signals_test";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  if (install_quit_signal_pipe()) std::_Exit(2);
  ::raise(SIGTERM);
  int quits = 0;
  watch_quit_signals([&quits] {
    ++quits;
    QTimer::singleShot(200, [] { QCoreApplication::quit(); });
  });
  QTimer::singleShot(5000, [] { std::_Exit(3); });
  app.exec();
  std::fprintf(stderr, "quits %d\n", quits);
  std::_Exit(0);
}

TEST(QuitSignalsDeathTest, TheWatcherQuitsOnceTheLoopRunsForASignalThatCameBefore) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(quit_through_the_loop(), ::testing::ExitedWithCode(0), "SIGTERM received: quitting\n(.|\n)*quits 1\n");
}

}  // namespace
}  // namespace pawvella
