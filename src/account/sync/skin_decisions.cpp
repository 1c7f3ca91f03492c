#include "account/sync/skin_decisions.h"

namespace pawvella::sync {
namespace {

constexpr Presence kA = Presence::kAbsent;
constexpr Presence kP = Presence::kPresent;

bool holds(Comparison comparison, const SkinFacts& facts) {
  switch (comparison) {
    case Comparison::kAlways: return true;
    case Comparison::kFromNewerVersion: return facts.from_version > facts.to_version;
    case Comparison::kFromOlderVersion: return facts.from_version < facts.to_version;
    case Comparison::kCloudDigestEmpty: return facts.cloud_digest_empty;
    case Comparison::kSameDigest: return facts.digests_equal;
    case Comparison::kFromLater: return facts.from_time > facts.to_time;
  }
  return false;
}

bool source_matches(SourceRule rule, bool catalog) {
  return rule == SourceRule::kAny || (rule == SourceRule::kCatalog) == catalog;
}

}  // namespace

// Rows after the version rows only see equal versions.
const DecisionRow kDownloadTable[9] = {
    {kA, SourceRule::kAny, Comparison::kAlways, true},
    {kP, SourceRule::kCatalog, Comparison::kFromNewerVersion, true},
    {kP, SourceRule::kCatalog, Comparison::kAlways, false},
    {kP, SourceRule::kOther, Comparison::kFromNewerVersion, true},
    {kP, SourceRule::kOther, Comparison::kFromOlderVersion, false},
    {kP, SourceRule::kOther, Comparison::kCloudDigestEmpty, false},
    {kP, SourceRule::kOther, Comparison::kSameDigest, false},
    {kP, SourceRule::kOther, Comparison::kFromLater, true},
    {kP, SourceRule::kOther, Comparison::kAlways, false},
};

// An empty cloud digest never equals the local one, so it counts as different.
const DecisionRow kUploadTable[8] = {
    {kA, SourceRule::kAny, Comparison::kAlways, true},
    {kP, SourceRule::kCatalog, Comparison::kFromNewerVersion, true},
    {kP, SourceRule::kCatalog, Comparison::kAlways, false},
    {kP, SourceRule::kOther, Comparison::kFromNewerVersion, true},
    {kP, SourceRule::kOther, Comparison::kFromOlderVersion, false},
    {kP, SourceRule::kOther, Comparison::kSameDigest, false},
    {kP, SourceRule::kOther, Comparison::kFromLater, true},
    {kP, SourceRule::kOther, Comparison::kAlways, false},
};

bool decide(std::span<const DecisionRow> table, const SkinFacts& facts) {
  for (const DecisionRow& row : table) {
    if ((row.presence == kP) != facts.other_present) continue;
    if (!source_matches(row.source, facts.catalog)) continue;
    if (holds(row.comparison, facts)) return row.transfer;
  }
  return false;
}

}  // namespace pawvella::sync
