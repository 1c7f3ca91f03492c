// The file-system calls the state store makes, behind one seam so tests can fail any of them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pawvella {

// Which part of a call failed.
enum class FsStep { kOpen, kWrite, kFlush, kOther };

// A failed call: the errno value, the platform's text for it and the step.
struct FsError {
  int code = 0;
  std::string text;
  FsStep step = FsStep::kOther;
};

// "No such file or directory (os error 2)".
std::string describe(const FsError& error);

using FsResult = std::optional<FsError>;  // none on success

enum class CreateMode {
  kTruncate,   // create or truncate
  kExclusive,  // create only when absent (EEXIST otherwise)
};

class FileOps {
 public:
  virtual ~FileOps() = default;
  // Creates the folder with its missing ancestors, each with mode 0700.
  virtual FsResult create_dirs(const std::filesystem::path& dir) = 0;
  // Opens (mode 0600 when created), writes every byte and, with `flush`, forces the data to disk.
  virtual FsResult write_file(const std::filesystem::path& path, std::string_view bytes, CreateMode mode,
                              bool flush) = 0;
  virtual FsResult rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  virtual FsResult link(const std::filesystem::path& target, const std::filesystem::path& name) = 0;
  virtual void remove(const std::filesystem::path& path) = 0;
  // Forces a folder's entries (a finished rename) to disk; failures are not reported.
  virtual void sync_dir(const std::filesystem::path& dir) = 0;
  virtual bool exists(const std::filesystem::path& path) = 0;
  // The whole content; none when missing, unreadable or larger than `max_bytes`.
  virtual std::optional<std::string> read_file(const std::filesystem::path& path, size_t max_bytes) = 0;
};

// The real calls (POSIX).
class PosixFileOps : public FileOps {
 public:
  FsResult create_dirs(const std::filesystem::path& dir) override;
  FsResult write_file(const std::filesystem::path& path, std::string_view bytes, CreateMode mode, bool flush) override;
  FsResult rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
  FsResult link(const std::filesystem::path& target, const std::filesystem::path& name) override;
  void remove(const std::filesystem::path& path) override;
  void sync_dir(const std::filesystem::path& dir) override;
  bool exists(const std::filesystem::path& path) override;
  std::optional<std::string> read_file(const std::filesystem::path& path, size_t max_bytes) override;

  static PosixFileOps& instance();
};

}  // namespace pawvella
