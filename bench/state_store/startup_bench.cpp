// Reports what reading the stored states at start costs with a large settings file (1 to 8 MB in both
// folders) against the floor of one best-copy load of that file, and against reading each of the four
// settings setup copies apart (as start-up once did): a ratio near 1 means the settings are read once.
// Each size runs in a child process, so its peak memory is its own.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "state_store/best_copy.h"
#include "state_store/settings_access.h"
#include "state_store/startup.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Settings of about `bytes`: the members setup reads, and a large map beside them.
std::string settings_of(size_t bytes) {
  std::string text = R"({"petScale":1.25,"alwaysOnTop":true,"streamCaptureMode":false,"updatedAt":1700000000000,"notes":{)";
  for (size_t i = 0; text.size() < bytes; ++i) text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":\"value " + std::to_string(i) + "\"";
  return text + "}}";
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void run_size(size_t mb) {
  const fs::path root = fs::temp_directory_path() / ("pawvella-startup-bench-" + std::to_string(::getpid()));
  pawvella::StoreFolders folders;
  folders.app_data = root / "data";
  folders.legacy = root / "legacy";
  fs::create_directories(*folders.app_data);
  fs::create_directories(*folders.legacy);
  const std::string text = settings_of(mb * 1000 * 1000);
  for (const auto& dir : {*folders.app_data, *folders.legacy}) std::ofstream(dir / "settings.json") << text;
  const pawvella::StateStore store(folders);
  auto start = Clock::now();
  if (!pawvella::read_settings_json(store)) std::abort();
  const double floor = seconds_since(start);
  start = Clock::now();
  const pawvella::StartupSettings read = pawvella::load_states_at_startup(store);
  const double startup = seconds_since(start);
  if (read.pet_scale != 1.25) std::abort();
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  start = Clock::now();
  (void)pawvella::read_settings_json(store);
  (void)pawvella::read_prefer_admin_launch(store);
  (void)pawvella::read_always_on_top_setting(store);
  (void)pawvella::read_stream_capture_mode_setting(store);
  (void)pawvella::read_pet_scale_setting(store);
  const double apart = seconds_since(start);
  std::printf("%6zu MB %10.3f s %10.3f s %10.3f s %8.2f %10ld MB\n", mb, startup, apart, floor, startup / floor,
              usage.ru_maxrss / 1024);
  fs::remove_all(root);
}

}  // namespace

int main() {
  std::printf("%9s %12s %12s %12s %8s %13s\n", "settings", "start-up", "read apart", "one load", "ratio", "peak memory");
  for (size_t mb : {1, 2, 4, 8}) {
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child == 0) {
      run_size(mb);
      std::fflush(stdout);
      std::_Exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
  }
  return 0;
}
