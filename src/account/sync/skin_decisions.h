// Whether one skin goes down from its cloud backup or up from this device: two decision tables as data.
#pragma once

#include <cstdint>
#include <span>

namespace pawvella::sync {

// One skin seen from the side that would send the copy (the cloud for a download, this device for an upload).
struct SkinFacts {
  bool other_present = false;  // the receiving side has a copy
  bool catalog = false;        // the backup's source is "catalog"
  uint32_t from_version = 0;
  uint32_t to_version = 0;
  bool cloud_digest_empty = false;
  bool digests_equal = false;
  uint64_t from_time = 0;  // the sending copy's time
  uint64_t to_time = 0;
};

enum class Presence { kAbsent, kPresent };
enum class SourceRule { kAny, kCatalog, kOther };
enum class Comparison { kAlways, kFromNewerVersion, kFromOlderVersion, kCloudDigestEmpty, kSameDigest, kFromLater };

struct DecisionRow {
  Presence presence;
  SourceRule source;
  Comparison comparison;
  bool transfer;
};

// The first row that matches decides; no row means no transfer.
bool decide(std::span<const DecisionRow> table, const SkinFacts& facts);

extern const DecisionRow kDownloadTable[9];
extern const DecisionRow kUploadTable[8];

}  // namespace pawvella::sync
