// The start-up sequence: its fixed order and what a failing, ending or unwired step does.
#include "app/setup.h"

#include "app/single_instance.h"

#include <gtest/gtest.h>

#include "manifest/context.h"
#include "manifest/identity.h"
#include "shell/app_handle.h"

namespace pawvella {
namespace {

TEST(SetupSequence, StepsRunInTheFixedOrder) {
  auto built = build_manifest_context(app_identity().version);
  AppHandle app = AppHandle::create(std::get<ManifestContext>(built), Environment::from_process());
  std::vector<std::string> names;
  for (const SetupStep& step : make_setup_steps(app, SetupEnvironment{})) names.emplace_back(step.name);
  // The elevated-launch step also writes the preference in force into the input state; global input
  // starts the password watcher, raw input and gamepads once the pet is placed and its loop runs.
  const std::vector<std::string> expected = {
      "installer quit handler", "single-instance window", "single-instance guard", "device identity",
      "account manager",        "state files",            "elevated launch",       "file shelf",
      "always on top",          "stream capture",         "tray menu scale",       "custom skin store",
      "custom keyboard store",  "tray icon",              "web-view cache version", "start-up windows",
      "pet window",             "surface watcher",        "window-control loop",   "global input",
      "quick-menu pre-build",   "cloud sync",             "update check"};
  EXPECT_EQ(names, expected);
}

// A recording stand-in for each step.
struct Recorder {
  std::vector<std::string> ran;
  bool ended = false;
  SetupStep plain(const char* name) {
    return {name, [this, name] {
              ran.emplace_back(name);
              return StepOutcome::kContinue;
            }};
  }
  SetupStep failing(const char* name, std::optional<std::string> error) {
    return {name, {}, "", [this, name, error] {
              ran.emplace_back(name);
              return error;
            }};
  }
  std::optional<std::string> run(const std::vector<SetupStep>& steps) {
    return run_setup_steps(steps, [this] { ended = true; });
  }
};

TEST(SetupSequence, FailuresRelaunchAndMissingServices) {
  {
    Recorder r;
    auto error = r.run({r.plain("a"), r.failing("tray icon", "no tray"), r.plain("after")});
    EXPECT_EQ(error, std::optional<std::string>("no tray"));
    EXPECT_EQ(r.ran, (std::vector<std::string>{"a", "tray icon"})) << "nothing runs after an aborting step";
  }
  {
    Recorder r;
    EXPECT_EQ(r.run({r.failing("start-up windows", std::nullopt), r.plain("after")}), std::nullopt);
    EXPECT_EQ(r.ran, (std::vector<std::string>{"start-up windows", "after"}));
  }
  {
    Recorder r;
    SetupStep relaunch{"elevated launch", [&r] {
                         r.ran.emplace_back("elevated launch");
                         return StepOutcome::kEndProcess;
                       }};
    EXPECT_EQ(r.run({r.plain("guard"), relaunch, r.plain("after")}), std::nullopt);
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(r.ran, (std::vector<std::string>{"guard", "elevated launch"}));
  }
  {
    Recorder r;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(r.run({SetupStep{"gamepad input", {}, "gamepads are not read"}, r.plain("after")}), std::nullopt);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[Pawvella] setup step not wired: gamepad input: gamepads are not read\n");
    EXPECT_EQ(r.ran, (std::vector<std::string>{"after"}));
  }
}

}  // namespace
}  // namespace pawvella
