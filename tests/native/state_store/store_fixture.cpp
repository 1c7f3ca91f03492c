#include "store_fixture.h"

#include <fstream>
#include <sstream>

#include "state_store/state_files.h"

namespace pawvella::testing {

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_text(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

std::map<std::string, std::string> snapshot(const std::filesystem::path& dir) {
  std::map<std::string, std::string> out;
  if (!std::filesystem::exists(dir)) return out;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) out[entry.path().string()] = read_text(entry.path());
  }
  return out;
}

std::string fixture(const std::string& name) {
  const char* source = std::getenv("PAWVELLA_SOURCE_DIR");
  const std::filesystem::path root = source ? source : ".";
  const std::filesystem::path path = root / "tests" / "fixtures" / "state_store" / name;
  if (!std::filesystem::exists(path)) throw std::runtime_error("missing fixture " + path.string());
  return read_text(path);
}

StoreTest::StoreTest() {
  app_dir_ = home_.path() / "data" / "com.pawvella.desktop";
  legacy_dir_ = home_.path() / ".pawvella";
  StoreFolders folders;
  folders.app_data = app_dir_;
  folders.legacy = legacy_dir_;
  folders.downloads = home_.path() / "Downloads";
  folders.desktop = home_.path() / "Desktop";
  store_ = std::make_unique<StateStore>(folders, files_, clock_, [this] {
    return std::optional<std::chrono::nanoseconds>(std::chrono::milliseconds(wall_ms_));
  });
}

void StoreTest::put_copies(const std::string& name, const std::optional<std::string>& app_main,
                           const std::optional<std::string>& legacy_main, const std::optional<std::string>& app_backup,
                           const std::optional<std::string>& legacy_backup) {
  if (app_main) write_text(app(name), *app_main);
  if (legacy_main) write_text(legacy(name), *legacy_main);
  if (app_backup) write_text(backup_path_of(app(name)), *app_backup);
  if (legacy_backup) write_text(backup_path_of(legacy(name)), *legacy_backup);
}

}  // namespace pawvella::testing
