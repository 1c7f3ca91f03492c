// Start at login: the four ways of switching, the repair at start and the task probe on a scripted
// system; the XDG entry for real in a temporary config folder, read back by the desktop's tools.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "platform/fake/fake_autostart_platform.h"
#include "platform/fake/fake_clock.h"
#include "platform/linux/xdg_autostart.h"
#include "support/eventually.h"
#include "support/temp_dir.h"
#include "system/autostart.h"
#include "system/elevated_task_xml.h"
#include "util/atomic_file.h"

namespace pawvella {
namespace {

const std::string kPath = "/opt/pawvella/pawvella";
const std::string kEntry = "\"/opt/pawvella/pawvella\" --autostart";

class AutostartTest : public ::testing::Test {
 protected:
  void TearDown() override { wait_for_probe(); }
  void wait_for_probe() {
    ASSERT_TRUE(testing::eventually([this] { return !control_.probe_running(); })) << "the probe ended";
  }
  AutostartStatus status(const AutostartResult& result) {
    if (auto* error = std::get_if<std::string>(&result)) ADD_FAILURE() << *error;
    return std::holds_alternative<AutostartStatus>(result) ? std::get<AutostartStatus>(result) : AutostartStatus{};
  }
  const AutostartStatus task_mode_{true, true, "scheduled_task_elevated", std::string(kTaskModeDetail)};
  const AutostartStatus entry_on_{true, true, "registry_run", std::nullopt};
  const AutostartStatus entry_off_{false, true, "registry_run", std::nullopt};

  std::shared_ptr<FakeAutostartPlatform> platform_ = std::make_shared<FakeAutostartPlatform>();
  FakeClock clock_;
  AutostartControl control_{platform_, clock_};
};

TEST_F(AutostartTest, TheFourWaysOfSwitching) {
  // Entry mode: the login entry, and an elevated process drops a task it finds.
  platform_->set_task(kPath);
  EXPECT_EQ(status(control_.set_autostart(true, false, true)), entry_on_);
  EXPECT_EQ(platform_->login_entry(), kEntry);
  EXPECT_FALSE(platform_->task());

  // Task mode in an elevated process: the task for this path, and no login entry.
  EXPECT_EQ(status(control_.set_autostart(true, true, true)), task_mode_);
  EXPECT_EQ(platform_->task(), kPath);
  EXPECT_FALSE(platform_->login_entry());

  // Task mode wanted without rights: the login entry, the task left as it is.
  platform_->set_task("/old/place");
  EXPECT_EQ(status(control_.set_autostart(true, true, false)), task_mode_);
  EXPECT_EQ(platform_->login_entry(), kEntry);
  EXPECT_EQ(platform_->task(), "/old/place");

  // Off: both go.
  EXPECT_EQ(status(control_.set_autostart(false, true, true)), entry_off_);
  EXPECT_FALSE(platform_->login_entry());
  EXPECT_FALSE(platform_->task());
}

TEST_F(AutostartTest, FailuresKeepTheKnownState) {
  platform_->set_task(kPath);
  platform_->set_login_entry(kEntry);
  platform_->fail_task_remove("拒绝访问");
  platform_->fail_login_write("写入失败");
  EXPECT_EQ(std::get<std::string>(control_.set_autostart(false, false, false)), "拒绝访问")
      << "the task's error wins over the entry's";
  EXPECT_EQ(control_.read_autostart_status(), task_mode_) << "the task is still there";

  platform_->fail_task_remove(std::nullopt);
  platform_->fail_login_write(std::nullopt);
  platform_->fail_task_create("注册管理员自启计划任务失败");
  EXPECT_EQ(std::get<std::string>(control_.set_autostart(true, true, true)), "注册管理员自启计划任务失败");
  wait_for_probe();
  EXPECT_EQ(platform_->task_queries(), 2) << "the turn-off query and the probe a failed creation starts";

  platform_->set_path(std::nullopt);
  EXPECT_EQ(std::get<std::string>(control_.set_autostart(true, true, true)), "无法获取当前程序路径：no path");
}

TEST_F(AutostartTest, TheProbeAnswersFromTheCacheAndNeverOverwritesANewerWrite) {
  platform_->set_task(kPath);
  platform_->hold_queries(true);
  EXPECT_EQ(control_.read_autostart_status(), entry_off_) << "nothing cached yet: the entry mode, at once";
  EXPECT_EQ(control_.read_autostart_status(), entry_off_);
  EXPECT_TRUE(testing::eventually([this] { return platform_->task_queries() > 0; })) << "a probe asked";
  EXPECT_EQ(platform_->task_queries(), 1) << "one probe for two reads";
  platform_->hold_queries(false);
  wait_for_probe();
  EXPECT_EQ(control_.read_autostart_status(), task_mode_);

  // A probe that asked before a creation comes back with the older answer, which is dropped.
  clock_.advance(std::chrono::seconds(60));
  platform_->set_task(std::nullopt);
  platform_->hold_queries(true);
  EXPECT_TRUE(control_.elevated_autostart_active()) << "stale: answered, and a probe starts";
  EXPECT_TRUE(testing::eventually([this] { return platform_->task_queries() >= 2; })) << "the second probe asked";
  EXPECT_EQ(status(control_.set_autostart(true, true, true)), task_mode_);
  platform_->hold_queries(false);
  wait_for_probe();
  EXPECT_TRUE(control_.elevated_autostart_active()) << "the probe's answer (no task) predates the creation";
}

TEST_F(AutostartTest, StartUpRepairAndReconcile) {
  platform_->set_login_entry("   ");
  control_.refresh_autostart_entry(false);
  EXPECT_EQ(platform_->login_writes(), 0) << "a blank entry counts as off and stays";
  EXPECT_EQ(control_.read_autostart_status(), entry_off_);

  platform_->set_login_entry("\"/OPT/Pawvella/pawvella\" --autostart");
  control_.refresh_autostart_entry(false);
  EXPECT_EQ(platform_->login_writes(), 0) << "this system compares paths without case";
  platform_->set_login_entry("\"/elsewhere/pawvella\" --autostart");
  control_.refresh_autostart_entry(false);
  EXPECT_EQ(platform_->login_entry(), kEntry);

  platform_->set_task("/elsewhere/pawvella");
  control_.refresh_autostart_entry(true);
  EXPECT_EQ(platform_->task(), kPath) << "an elevated start rewrites the task for this path";

  EXPECT_EQ(status(control_.reconcile_autostart(false, true)), entry_on_);
  EXPECT_FALSE(platform_->task()) << "the preference off moves the task to the entry";
  platform_->set_login_entry(std::nullopt);
  EXPECT_EQ(status(control_.reconcile_autostart(true, true)), entry_off_) << "off stays off";
  EXPECT_FALSE(platform_->task());
}

TEST(ElevatedTaskDocument, MatchesTheGoldenBytes) {
  const char* source = std::getenv("PAWVELLA_SOURCE_DIR");
  ASSERT_NE(source, nullptr) << "run through ctest";
  const auto expected = read_file(std::string(source) + "/tests/fixtures/system/elevated_task_ampersand_apostrophe.xml", 1 << 16);
  ASSERT_TRUE(expected);
  EXPECT_TRUE(elevated_task_file_bytes("  \"C:\\Tools\\R&D's <Pawvella>\\pawvella.exe\"  ") == *expected);
}

// --- the XDG entry ---

class XdgAutostartTest : public ::testing::Test {
 protected:
  testing::TempDir dir_{"pawvella-xdg"};
  std::filesystem::path autostart_ = dir_.path() / "config" / "autostart";
  std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    char buffer[512];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    last_status_ = pipe ? ::pclose(pipe) : -1;
    return out;
  }
  int last_status_ = 0;
};

TEST_F(XdgAutostartTest, AnAwkwardPathSurvivesTheDesktopsOwnReaders) {
  // GLib checks the program exists before it expands "%%", so a path with "%" is checked on its own below.
  const std::filesystem::path program_dir = dir_.path() / "My \"Apps\" $HOME `x` \\";
  std::filesystem::create_directories(program_dir);
  const std::filesystem::path program = program_dir / "pawvella";
  const std::filesystem::path record = dir_.path() / "launched";
  std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" << record.string() << "'\n";
  ::chmod(program.c_str(), 0755);

  auto platform = std::make_shared<XdgAutostart>(autostart_, program.string());
  ASSERT_EQ(platform->write_login_entry(true), std::nullopt);
  const std::filesystem::path entry = autostart_ / "pawvella.desktop";
  EXPECT_EQ(run("desktop-file-validate '" + entry.string() + "'"), "");
  EXPECT_EQ(last_status_, 0);

  run("gio launch '" + entry.string() + "'");
  for (int i = 0; i < 250 && !std::filesystem::exists(record); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::ifstream launched(record);
  std::string argv0, argv1;
  std::getline(launched, argv0);
  std::getline(launched, argv1);
  EXPECT_EQ(argv0, program.string()) << "GLib read the path back";
  EXPECT_EQ(argv1, "--autostart");

  EXPECT_EQ(platform->read_login_entry(), desktop_exec_value(program.string()));
  EXPECT_TRUE(platform->same_login_command(*platform->read_login_entry(), desktop_exec_value(program.string())));
  EXPECT_FALSE(platform->same_login_command(desktop_exec_value("/A/pawvella"), desktop_exec_value("/a/pawvella")));
  EXPECT_EQ(desktop_exec_value("/opt/100% \"new\"\n/pawvella"), "\"/opt/100%% \\\\\"new\\\\\"\\n/pawvella\" --autostart");
}

TEST_F(XdgAutostartTest, OnOffAndAMovedCopy) {
  auto old_place = std::make_shared<XdgAutostart>(autostart_, "/old/pawvella");
  EXPECT_EQ(old_place->write_login_entry(false), std::nullopt) << "removing what is not there succeeds";
  ASSERT_EQ(old_place->write_login_entry(true), std::nullopt);
  struct stat info {};
  ASSERT_EQ(::stat((autostart_ / "pawvella.desktop").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);

  FakeClock clock;
  auto new_place = std::make_shared<XdgAutostart>(autostart_, "/new/pawvella");
  AutostartControl control(new_place, clock);
  EXPECT_TRUE(control.read_autostart_status().enabled);
  control.refresh_autostart_entry(false);
  EXPECT_EQ(new_place->read_login_entry(), "\"/new/pawvella\" --autostart");
  EXPECT_FALSE(control.elevated_autostart_active()) << "no elevated task on this system";

  EXPECT_EQ(std::get<AutostartStatus>(control.set_autostart(false, false, false)).enabled, false);
  EXPECT_FALSE(std::filesystem::exists(autostart_ / "pawvella.desktop"));
}

TEST_F(XdgAutostartTest, AnEntryIsOffWhenHiddenDisabledBlankOrALink) {
  const char* off[] = {"[Desktop Entry]\nExec=\"/p\" --autostart\nHidden=true\n",
                       "[Desktop Entry]\nExec=\"/p\"\nX-GNOME-Autostart-enabled=false\n",
                       "[Desktop Entry]\nExec=   \n", "[Other]\nExec=/p\n"};
  for (const char* text : off) EXPECT_EQ(enabled_desktop_exec(text), std::nullopt) << text;
  EXPECT_EQ(enabled_desktop_exec("# c\n[Desktop Entry]\nName=P\nExec = \"/p\" --autostart\n"), "\"/p\" --autostart");

  std::filesystem::create_directories(autostart_);
  std::ofstream(dir_.path() / "elsewhere.desktop") << "[Desktop Entry]\nExec=/p\n";
  std::filesystem::create_symlink(dir_.path() / "elsewhere.desktop", autostart_ / "pawvella.desktop");
  XdgAutostart platform(autostart_, "/p");
  EXPECT_EQ(platform.read_login_entry(), std::nullopt);
}

}  // namespace
}  // namespace pawvella
