// Reports the median time of a guarded save of a 256 KiB state (both folders, the guard reading all four
// copies) as a ratio against a plain write, flush and rename of the same bytes, measured in the same run.
#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "state_store/guarded_save.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kStateBytes = 256 * 1024;
constexpr int kRounds = 60;

// A progressed fishing state of exactly kStateBytes; `catches` keeps each save different.
std::string fishing_state(int catches) {
  // The counter goes into two fields: round 0 writes totalCatches 1000 and updatedAt 0, round 1
  // writes 1001 and 1.
  std::string head = "{\"totalCatches\":" + std::to_string(1000 + catches) +
                     ",\"speciesRecords\":{\"carp\":{\"count\":3}},\"updatedAt\":" + std::to_string(catches) +
                     ",\"log\":\"";
  const std::string tail = "\"}";
  // The filler takes up whatever the digits leave: when updatedAt goes from 9 to 10 the head grows
  // by one character and the filler shrinks by one, so the total stays 262144 bytes.
  head.append(kStateBytes - head.size() - tail.size(), 'x');
  return head + tail;
}

// The temporary file sits beside its target, so the rename stays within one file system and
// replaces the previous round's file in one step.
void plain_write(const std::filesystem::path& path, const std::string& bytes) {
  const std::filesystem::path temp = path.string() + ".tmp";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  // A short write counts as a failure. The flush comes before the rename, so its cost is part of
  // the baseline.
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) || ::fsync(fd) != 0) {
    std::perror("plain write");
    std::exit(1);
  }
  ::close(fd);
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    std::perror("rename");
    std::exit(1);
  }
}

double median_ms(std::vector<double> samples) {
  // With 60 samples this picks index 30, the upper of the two middle values.
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

}  // namespace

int main() {
  // mkdtemp writes the chosen name over the X characters, so this must be a writable array.
  char pattern[] = "/tmp/pawvella-save-bench-XXXXXX";
  if (!::mkdtemp(pattern)) return 1;
  const std::filesystem::path root = pattern;
  pawvella::StoreFolders folders;
  folders.app_data = root / "data";
  folders.legacy = root / "legacy";
  const pawvella::StateStore store(folders);
  std::filesystem::create_directories(root / "plain");

  std::vector<double> guarded, plain;
  for (int round = 0; round < kRounds; ++round) {
    // Built before the clock starts, so making the text is in neither time.
    const std::string bytes = fishing_state(round);
    auto start = Clock::now();
    // A returned value is the error text; an empty result means the save succeeded.
    if (auto error = pawvella::write_fishing_state(store, bytes)) {
      std::fprintf(stderr, "guarded save failed: %s\n", error->c_str());
      return 1;
    }
    guarded.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    start = Clock::now();
    plain_write(root / "plain" / "fishing_state.json", bytes);
    plain.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  const double g = median_ms(guarded);
  const double p = median_ms(plain);
  std::printf("guarded save of %zu bytes (two folders): median %.3f ms\n", kStateBytes, g);
  std::printf("plain write+flush+rename of the same bytes: median %.3f ms\n", p);
  // The guarded save writes two folders, hence the halving: 6 ms against 2 ms would print 3.00 and
  // 1.50 per folder.
  std::printf("ratio guarded/plain: %.2f (per folder written: %.2f)\n", g / p, g / p / 2.0);
  std::filesystem::remove_all(root);
  return 0;
}
