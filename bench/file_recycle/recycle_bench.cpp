// Reports, as ratios measured in the same run inside a temporary folder (its own home and trash):
// inspecting 10,000 dragged files against one lstat and one realpath of each (target at most 3), and
// recycling a 1 GiB file against a 1-byte file (a rename: target at most 2).
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "file_recycle/recycle_ops.h"
#include "platform/linux/trash_linux.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class LocalStorage final : public pawvella::StorageLocator {
 public:
  std::vector<pawvella::StorageKind> classify(const std::vector<fs::path>& paths) override {
    return std::vector<pawvella::StorageKind>(paths.size(), pawvella::StorageKind::kLocal);
  }
};

template <class F>
double median_ms(int rounds, F&& run) {
  std::vector<double> times;
  for (int i = 0; i < rounds; ++i) {
    const auto start = Clock::now();
    run(i);
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main() {
  std::string pattern = (fs::temp_directory_path() / "pawvella-recycle-bench-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return 1;
  const fs::path root = fs::canonical(pattern);
  const fs::path home = root / "home", work = root / "work", data = home / ".local/share";
  fs::create_directories(data);
  fs::create_directories(work);
  std::vector<std::string> paths;
  for (int i = 0; i < 10000; ++i) {
    const fs::path file = work / ("f" + std::to_string(i) + ".txt");
    const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY, 0600);
    ::close(fd);
    paths.push_back(file.string());
  }
  pawvella::RecycleGuardInputs inputs;
  inputs.home = home;
  inputs.xdg_data_home = data;
  inputs.program_folders = {root / "app"};

  const double plain = median_ms(5, [&](int) {
    char resolved[PATH_MAX];
    for (const std::string& path : paths) {
      struct stat st{};
      ::lstat(path.c_str(), &st);
      ::realpath(path.c_str(), resolved);
    }
  });
  const double inspect = median_ms(5, [&](int) {
    (void)pawvella::inspect_recycle_paths(paths, pawvella::prepare_recycle_guard(inputs));
  });
  std::printf("inspect 10000 files: %.2f ms, lstat+realpath %.2f ms, ratio %.2f (target <= 3)\n", inspect, plain,
              inspect / plain);

  const auto trash = pawvella::make_linux_trash(data);
  LocalStorage storage;
  const pawvella::RecycleDeps deps{pawvella::prepare_recycle_guard(inputs), *trash, storage};
  const auto recycle_one = [&](off_t size) {
    return median_ms(5, [&](int round) {
      const fs::path file = work / ("big" + std::to_string(size) + "-" + std::to_string(round));
      const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY, 0600);
      if (::ftruncate(fd, size) != 0) std::perror("ftruncate");
      ::close(fd);
      (void)pawvella::recycle_paths({file.string()}, deps);
    });
  };
  const double small = recycle_one(1);
  const double big = recycle_one(off_t{1} << 30);
  std::printf("recycle 1 GiB: %.3f ms, 1 byte %.3f ms, ratio %.2f (target <= 2)\n", big, small, big / small);
  std::error_code ignored;
  fs::remove_all(root, ignored);
  return 0;
}
