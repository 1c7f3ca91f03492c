// export_recap_png's body (prefix and strict Base64 decoding, the checks, the export folder, a new
// numbered file written through a flushed temporary file) against an atomic write of the same bytes
// (temporary file, write, flush, rename) in the same folder's file system, rounds alternating; medians and
// the ratio of the medians (goal: at most 1.5) for a typical receipt and for the 4 MiB limit.
// Run: build/bench/recap_export_bench [folder, default $TMPDIR or /tmp]
#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "state_store/notes_export.h"
#include "state_store/state_store_cmds.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;
constexpr int kRounds = 41;

// A PNG signature followed by incompressible bytes (a receipt's pixels are compressed data too).
std::string png_bytes(size_t size) {
  std::string bytes = "\x89PNG\r\n\x1a\n";
  std::mt19937 random(7);
  while (bytes.size() < size) bytes.push_back(static_cast<char>(random() & 0xff));
  return bytes;
}

std::string data_url(const std::string& bytes) {
  std::string b64(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(b64.data(), b64.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  b64.resize(b64.size() - 1);
  return "data:image/png;base64," + b64;
}

void atomic_write(const fs::path& path, const std::string& bytes) {
  const fs::path temp = path.string() + ".tmp";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) || ::fsync(fd) != 0) {
    std::perror("atomic write");
    std::exit(1);
  }
  ::close(fd);
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    std::perror("rename");
    std::exit(1);
  }
}

double ms_since(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (sodium_init() < 0) return 1;
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = (argc > 1 ? std::string(argv[1]) : std::string(tmp && *tmp ? tmp : "/tmp")) + "/pawvella-export-bench-XXXXXX";
  if (!::mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path root = pattern;
  pawvella::StoreFolders folders;
  folders.downloads = root / "Downloads";
  folders.legacy = root / "legacy";
  const pawvella::StateStore store(folders);
  fs::create_directories(root / "plain");
  fs::create_directories(root / "Downloads");

  bool met = true;
  for (const size_t size : {size_t{900} * 1024, pawvella::kRecapPngLimit}) {
    const std::string bytes = png_bytes(size);
    const std::string text = data_url(bytes);
    std::vector<double> command, plain;
    for (int round = 0; round < kRounds; ++round) {
      const auto run_command = [&] {
        const auto start = Clock::now();
        const pawvella::CommandOutcome out = pawvella::export_recap_png(store, "2026-03-07", text);
        command.push_back(ms_since(start));
        if (!out.is_ok()) {
          std::fprintf(stderr, "export failed: %s\n", out.value().dump().c_str());
          std::exit(1);
        }
      };
      const auto run_plain = [&] {
        const auto start = Clock::now();
        atomic_write(root / "plain" / "receipt.png", bytes);
        plain.push_back(ms_since(start));
      };
      if (round % 2) {
        run_command();
        run_plain();
      } else {
        run_plain();
        run_command();
      }
      // The next round finds its name free again, as a user's first save of the day does.
      for (const auto& entry : fs::directory_iterator(root / "Downloads")) fs::remove(entry.path());
      fs::remove(root / "plain" / "receipt.png");
    }
    const double c = median(command), p = median(plain);
    std::printf("%zu bytes (%zu Base64 characters): export_recap_png %.3f ms, atomic write %.3f ms (medians of %d)\n",
                size, text.size(), c, p, kRounds);
    std::printf("  ratio %.2f (goal <= 1.5): %s\n", c / p, c / p <= 1.5 ? "met" : "missed");
    met = met && c / p <= 1.5;
  }
  fs::remove_all(root);
  std::printf("%s\n", met ? "all goals met" : "some goals missed");
  return 0;
}
