// Semantic version numbers (major.minor.patch with optional pre-release and build parts).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pawvella {

struct SemVer {
  uint64_t major = 0;
  uint64_t minor = 0;
  uint64_t patch = 0;
  std::string pre_release;  // without the leading "-"
  std::string build;        // without the leading "+"

  bool operator==(const SemVer&) const = default;
  std::string to_string() const;
};

// Strict reading: no leading zeros in numeric parts, no empty identifiers, no "v" prefix.
std::optional<SemVer> parse_semver(std::string_view text);

// Orders by major, minor, patch, then pre-release (a release sorts after its pre-releases; numeric
// identifiers numerically, below alphanumeric ones), then build metadata (none first, then the same
// identifier rule). Negative, zero or positive.
int compare_semver(const SemVer& a, const SemVer& b);

}  // namespace pawvella
