// The records of the updater: what a check found, what the pages are told, and download progress.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "manifest/semver.h"

namespace pawvella {

// A newer release, as the check found it: everything the installation needs without asking again.
struct PendingUpdate {
  std::string current_version;
  std::string version;  // as the manifest wrote it, leading "v"s removed
  SemVer semver;
  std::optional<std::string> pub_date;  // rendered
  std::string notes;
  std::string url;        // of the platform entry
  std::string signature;  // Base64 of the minisign signature text
};

struct UpdateInfo {
  bool has_update = false;
  std::string current_version;
  std::string latest_version;
  std::string notes;
  std::optional<std::string> pub_date;
  bool can_auto_install = true;
  std::string fallback_url;

  bool operator==(const UpdateInfo&) const = default;
  // {hasUpdate, currentVersion, latestVersion, notes, pubDate, canAutoInstall, fallbackUrl}
  nlohmann::ordered_json to_json() const;
};

UpdateInfo no_update_info(const std::string& current_version, const std::string& fallback_url);
UpdateInfo update_info_for(const PendingUpdate& update, const std::string& fallback_url);

struct UpdateProgress {
  std::string stage;  // "downloading", "installing", "restarting" or "error"
  uint64_t downloaded = 0;
  std::optional<uint64_t> total;
  std::optional<unsigned> percent;
  std::optional<std::string> message;

  bool operator==(const UpdateProgress&) const = default;
  // {stage, downloaded, total, percent, message}
  nlohmann::ordered_json to_json() const;
};

// Decides which received chunks are announced: each change of the whole percentage (or of whether
// there is one), else every 32 KiB.
class ProgressRule {
 public:
  static constexpr uint64_t kStepBytes = 32768;
  // Counts the chunk; the event to send, if the rule fires.
  std::optional<UpdateProgress> on_chunk(uint64_t length, std::optional<uint64_t> content_length);
  uint64_t downloaded() const { return downloaded_; }

 private:
  uint64_t downloaded_ = 0;
  uint64_t emitted_at_ = 0;
  bool emitted_percent_ = false;
  unsigned last_percent_ = 0;
};

// RFC 3339 time re-rendered as "2026-01-15 20:05:09.12 +08:00:00"; the error names what is wrong.
std::optional<std::string> render_pub_date(std::string_view rfc3339, std::string* error = nullptr);

}  // namespace pawvella
