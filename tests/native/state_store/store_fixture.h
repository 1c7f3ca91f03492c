// Shared test helpers: a private temporary home with both state folders, and a file system that fails on cue.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/fake/fake_clock.h"
#include "state_store/file_ops.h"
#include "state_store/state_store.h"
#include "support/temp_dir.h"

namespace pawvella::testing {

// Real calls, with failures injected by path and step.
class FaultyFileOps final : public FileOps {
 public:
  using PathRule = std::function<bool(const std::filesystem::path&)>;

  // The errno a matching call fails with.
  void fail_create_dirs(PathRule rule, int code) { create_dirs_rule_ = {std::move(rule), code}; }
  void fail_write(PathRule rule, FsStep step, int code) { write_rule_ = {std::move(rule), code, step}; }
  void fail_rename(PathRule rule, int code) { rename_rule_ = {std::move(rule), code}; }
  void fail_link(int code) { link_code_ = code; }
  // Throws from every read and folder creation, as a broken worker would.
  void throw_on_use(bool on) { throw_on_use_ = on; }
  int writes() const { return writes_; }
  // Every write, rename and folder flush in call order: "write <path> excl|trunc flush|noflush",
  // "rename <from> <to>", "sync <dir>".
  const std::vector<std::string>& ops() const { return ops_; }
  void clear_ops() { ops_.clear(); }
  // Every path read, in call order.
  const std::vector<std::filesystem::path>& reads() const { return reads_; }
  // The first `count` exclusive creations fail with EEXIST, as a name planted in advance would.
  void fail_exclusive_creates(int count) { taken_names_ = count; }

  FsResult create_dirs(const std::filesystem::path& dir) override {
    if (throw_on_use_) throw std::runtime_error("disk on fire");
    if (create_dirs_rule_.matches(dir)) return create_dirs_rule_.error();
    return real_.create_dirs(dir);
  }
  FsResult write_file(const std::filesystem::path& path, std::string_view bytes, CreateMode mode, bool flush) override {
    ++writes_;
    ops_.push_back("write " + path.string() + (mode == CreateMode::kExclusive ? " excl" : " trunc") +
                   (flush ? " flush" : " noflush"));
    if (mode == CreateMode::kExclusive && taken_names_ > 0) {
      --taken_names_;
      return FsError{EEXIST, std::strerror(EEXIST), FsStep::kOpen};
    }
    if (write_rule_.matches(path)) {
      // A failure after the open leaves the file behind, as the real call would.
      if (write_rule_.step != FsStep::kOpen) (void)real_.write_file(path, "", mode, false);
      return write_rule_.error();
    }
    return real_.write_file(path, bytes, mode, flush);
  }
  FsResult rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    ops_.push_back("rename " + from.string() + " " + to.string());
    if (rename_rule_.matches(to)) return rename_rule_.error();
    return real_.rename(from, to);
  }
  FsResult link(const std::filesystem::path& target, const std::filesystem::path& name) override {
    if (link_code_) return FsError{link_code_, std::strerror(link_code_), FsStep::kOther};
    return real_.link(target, name);
  }
  void remove(const std::filesystem::path& path) override { real_.remove(path); }
  void sync_dir(const std::filesystem::path& dir) override {
    ops_.push_back("sync " + dir.string());
    real_.sync_dir(dir);
  }
  bool exists(const std::filesystem::path& path) override { return real_.exists(path); }
  std::optional<std::string> read_file(const std::filesystem::path& path, size_t max_bytes) override {
    if (throw_on_use_) throw std::runtime_error("disk on fire");
    reads_.push_back(path);
    return real_.read_file(path, max_bytes);
  }

 private:
  struct Rule {
    PathRule rule;
    int code = 0;
    FsStep step = FsStep::kOther;
    bool matches(const std::filesystem::path& path) const { return rule && rule(path); }
    FsError error() const { return FsError{code, std::strerror(code), step}; }
  };
  PosixFileOps real_;
  Rule create_dirs_rule_, write_rule_, rename_rule_;
  int link_code_ = 0;
  bool throw_on_use_ = false;
  int writes_ = 0;
  int taken_names_ = 0;
  std::vector<std::string> ops_;
  std::vector<std::filesystem::path> reads_;
};

inline FaultyFileOps::PathRule under(const std::filesystem::path& dir) {
  return [dir](const std::filesystem::path& path) {
    const std::string text = path.string();
    return text.rfind(dir.string(), 0) == 0;
  };
}

inline FaultyFileOps::PathRule named(std::string name) {
  return [name](const std::filesystem::path& path) { return path.filename() == name; };
}

inline FaultyFileOps::PathRule named_tmp() {
  return [](const std::filesystem::path& path) { return path.extension() == ".tmp"; };
}

std::string read_text(const std::filesystem::path& path);
void write_text(const std::filesystem::path& path, const std::string& text);
// Every regular file below `dir` with its content.
std::map<std::string, std::string> snapshot(const std::filesystem::path& dir);
// A fixture file of tests/fixtures/state_store.
std::string fixture(const std::string& name);

// Both folders under one temporary home, a fake monotonic clock and a settable wall clock.
class StoreTest : public ::testing::Test {
 protected:
  StoreTest();
  StateStore& store() { return *store_; }
  std::filesystem::path app(const std::string& name) const { return app_dir_ / name; }
  std::filesystem::path legacy(const std::string& name) const { return legacy_dir_ / name; }
  // Four copies of one file: app main, legacy main, app backup, legacy backup; none leaves it missing.
  void put_copies(const std::string& name, const std::optional<std::string>& app_main,
                  const std::optional<std::string>& legacy_main, const std::optional<std::string>& app_backup,
                  const std::optional<std::string>& legacy_backup);

  TempDir home_;
  std::filesystem::path app_dir_;
  std::filesystem::path legacy_dir_;
  FaultyFileOps files_;
  FakeClock clock_;
  int64_t wall_ms_ = 1'740'812'709'000;  // 2025-03-01 07:05:09 UTC
  std::unique_ptr<StateStore> store_;
};

}  // namespace pawvella::testing
