// Elevation on this system and on one that has it (scripted), and the install diagnostics.
#include <gtest/gtest.h>

#include <thread>

#include "platform/fake/fake_autostart_platform.h"
#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_environment_probe.h"
#include "platform/fake/fake_process_privileges.h"
#include "platform/linux/process_privileges_linux.h"
#include "system/install_diagnostics.h"
#include "system/privilege.h"

namespace pawvella {
namespace {

struct Harness {
  explicit Harness(std::shared_ptr<ProcessPrivileges> chosen) : privileges(std::move(chosen)) {}
  // A status read may have started a task probe that still uses the clock.
  ~Harness() {
    while (autostart.probe_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::shared_ptr<ProcessPrivileges> privileges;
  std::shared_ptr<FakeAutostartPlatform> platform = std::make_shared<FakeAutostartPlatform>();
  FakeClock clock;
  AutostartControl autostart{platform, clock};
  InputHookState input;
  std::vector<std::string> log;
  std::vector<bool> stored;
  std::optional<std::string> store_error;

  PrivilegeDeps deps() {
    return PrivilegeDeps{*privileges,
                         autostart,
                         input,
                         [this](bool value) {
                           stored.push_back(value);
                           return store_error;
                         },
                         [this](const std::string& event, const nlohmann::ordered_json&) { log.push_back(event); },
                         [this] { log.push_back("refresh_tray"); },
                         [this] { log.push_back("restore_cursors"); },
                         [this] { log.push_back("release_guard"); },
                         [this] { log.push_back("exit"); },
                         [this] { log.push_back("restart"); }};
  }
};

TEST(PrivilegeOnLinux, RefusesAdministratorRunsAndChangesNothing) {
  Harness h(std::make_shared<LinuxProcessPrivileges>());
  PrivilegeDeps deps = h.deps();
  EXPECT_EQ(relaunch_elevated_and_exit(deps), "当前平台不支持以管理员身份运行帕维");
  EXPECT_EQ(std::get<std::string>(set_prefer_admin_launch(deps, true)), "当前平台不支持以管理员身份运行帕维");
  EXPECT_TRUE(h.log.empty());
  EXPECT_TRUE(h.stored.empty());
  EXPECT_FALSE(h.input.prefer_admin_launch.load());

  const bool root = ::geteuid() == 0;
  EXPECT_EQ(privilege_status(deps).dump(),
            std::string(R"({"platform":"linux","isElevated":)") + (root ? "true" : "false") +
                R"(,"detectedElevatedWindow":false,"canRelaunchAsAdmin":false,"preferAdminLaunch":false,)"
                R"("canPersistAdmin":false,"elevatedAutostartActive":false})");

  auto off = set_prefer_admin_launch(deps, false);
  ASSERT_TRUE(std::holds_alternative<nlohmann::ordered_json>(off));
  EXPECT_EQ(h.stored, std::vector<bool>{false});
  EXPECT_EQ(h.log, (std::vector<std::string>{"autostart-changed", "input-privilege-changed", "refresh_tray"}));

  h.log.clear();
  h.input.prefer_admin_launch.store(true);
  EXPECT_EQ(relaunch_as_normal_user(deps), std::nullopt);
  EXPECT_FALSE(h.input.prefer_admin_launch.load());
  EXPECT_EQ(h.log, std::vector<std::string>{"restart"});

  // A stored preference never prompts here.
  h.input.prefer_admin_launch.store(false);
  EXPECT_FALSE(run_privilege_startup(deps, true, false, true));
  EXPECT_FALSE(h.input.prefer_admin_launch.load());
  EXPECT_EQ(h.log, std::vector<std::string>{"restart"});
}

TEST(PrivilegeWithElevation, FollowsThePreferenceThroughRelaunches) {
  auto unelevated = std::make_shared<FakeProcessPrivileges>(false, true);
  Harness h(unelevated);
  PrivilegeDeps deps = h.deps();
  unelevated->fail_launch_with("已取消管理员权限授权，当前继续以普通模式运行");
  EXPECT_EQ(std::get<std::string>(set_prefer_admin_launch(deps, true)), "已取消管理员权限授权，当前继续以普通模式运行");
  EXPECT_TRUE(h.stored.empty()) << "a refused prompt stores nothing";
  EXPECT_TRUE(h.log.empty());

  unelevated->fail_launch_with(std::nullopt);
  auto status = std::get<nlohmann::ordered_json>(set_prefer_admin_launch(deps, true));
  EXPECT_EQ(unelevated->launches().back(), std::vector<std::string>{"--enable-admin-persist"});
  EXPECT_EQ(h.log, (std::vector<std::string>{"restore_cursors", "release_guard", "exit"}));
  EXPECT_TRUE(status["canRelaunchAsAdmin"].get<bool>());
  EXPECT_FALSE(status["preferAdminLaunch"].get<bool>());

  h.log.clear();
  h.input.detected_elevated_window.store(true);
  EXPECT_FALSE(run_privilege_startup(deps, true, true, false)) << "after a refused relaunch no second prompt";
  EXPECT_EQ(unelevated->launches().size(), 2u);
  EXPECT_TRUE(privilege_status(deps)["detectedElevatedWindow"].get<bool>());
  EXPECT_TRUE(run_privilege_startup(deps, true, false, false)) << "otherwise it relaunches elevated";
  EXPECT_EQ(h.log, std::vector<std::string>{"release_guard"});

  auto elevated = std::make_shared<FakeProcessPrivileges>(true, true);
  Harness e(elevated);
  PrivilegeDeps elevated_deps = e.deps();
  e.input.detected_elevated_window.store(true);
  e.platform->set_login_entry("\"/opt/pawvella/pawvella\" --autostart");
  EXPECT_FALSE(run_privilege_startup(elevated_deps, false, true, true));
  EXPECT_EQ(e.stored, std::vector<bool>{true});
  EXPECT_TRUE(e.input.prefer_admin_launch.load());
  EXPECT_EQ(e.platform->task(), "/opt/pawvella/pawvella") << "the existing entry became the elevated task";
  EXPECT_FALSE(e.platform->login_entry());
  const auto record = privilege_status(elevated_deps);
  EXPECT_FALSE(record["detectedElevatedWindow"].get<bool>());
  EXPECT_FALSE(record["canRelaunchAsAdmin"].get<bool>());
  EXPECT_TRUE(record["elevatedAutostartActive"].get<bool>());

  e.store_error = "disk full";
  EXPECT_EQ(std::get<std::string>(set_prefer_admin_launch(elevated_deps, false)), "disk full");
  EXPECT_TRUE(e.input.prefer_admin_launch.load()) << "a failed store changes nothing";
}

TEST(InstallDiagnostics, FindsTheStoreEditionByItsFolderName) {
  struct Row {
    const char* name;
    bool conflict;
  } rows[] = {{"Brindlex.Pawvella_8wekyb3d8bbwe", true}, {"PAWVELLA_desktop", true},
              {"Brindlex.Tovalynx_1", true},             {"tovalynx_1", false},
              {"Other.Pawvella_1", false},                {"Brindlex.Pawvella", false}};
  for (const Row& row : rows) EXPECT_EQ(is_store_edition_folder(row.name), row.conflict) << row.name;

  FakeEnvironmentProbe environment;
  EXPECT_EQ(detect_dual_install(environment, "linux-zip", false).to_json().dump(),
            R"({"channel":"linux-zip","dualChannelConflict":false,"conflictMessage":null,"canOpenAppsSettings":false})");
  environment.variables["LOCALAPPDATA"] = "/home/u/AppData/Local";
  EXPECT_FALSE(detect_dual_install(environment, "linux-zip", false).dual_channel_conflict) << "no Packages folder";
  environment.folders["/home/u/AppData/Local/Packages"] = {"Microsoft.Photos", "pawvella_x.txt"};
  const InstallDiagnostics found = detect_dual_install(environment, "linux-zip", false);
  EXPECT_TRUE(found.dual_channel_conflict) << "a file counts like a folder";
  EXPECT_EQ(found.conflict_message, kDualInstallText);
  EXPECT_EQ(std::string(kDualInstallText).size(), 228u);
  EXPECT_EQ(install_diagnostics_worker_failure(false).channel, "other");
}

}  // namespace
}  // namespace pawvella
