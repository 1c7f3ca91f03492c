/*
 * Reads version text into its parts, writes it back and orders two versions. parse_semver cuts the
 * text from the right, build part first, and either accepts the whole of it or returns nothing.
 * compare_semver relies on the identifier rules checked there, but compares numeric identifiers as
 * digit strings, so their length is unlimited while the three main numbers must fit 64 bits.
 */
#include "manifest/semver.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace pawvella {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ident_char(char c) { return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-'; }

std::optional<uint64_t> parse_number(std::string_view part) {
  // "0" passes, while "01" and an empty part, as in "1..3", do not.
  if (part.empty() || (part.size() > 1 && part.front() == '0')) return std::nullopt;
  for (char c : part)
    if (!is_digit(c)) return std::nullopt;
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
  // This catches overflow: 18446744073709551616 is all digits but one too large for uint64_t.
  if (error != std::errc() || end != part.data() + part.size()) return std::nullopt;
  return value;
}

// Dot-separated identifiers; numeric ones of a pre-release must not have leading zeros.
bool valid_identifiers(std::string_view text, bool numeric_rule) {
  if (text.empty()) return false;
  size_t start = 0;
  // The bound includes text.size() so that a trailing dot is caught: for "a." start becomes 2, the
  // identifier there is empty and the text is refused.
  while (start <= text.size()) {
    const size_t dot = text.find('.', start);
    const std::string_view ident = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (ident.empty()) return false;
    bool all_digits = true;
    for (char c : ident) {
      if (!is_ident_char(c)) return false;
      all_digits = all_digits && is_digit(c);
    }
    // Only purely numeric identifiers are affected: "01" fails in a pre-release but "0a1" passes,
    // and a build part may contain either.
    if (numeric_rule && all_digits && ident.size() > 1 && ident.front() == '0') return false;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return true;
}

// Dot-separated identifiers compared one by one; a shorter list that is a prefix sorts first.
int compare_identifiers(std::string_view a, std::string_view b) {
  while (true) {
    const size_t da = a.find('.'), db = b.find('.');
    const std::string_view ia = a.substr(0, da), ib = b.substr(0, db);
    // Digits are tested by character and never converted, so no identifier can overflow.
    const bool na = !ia.empty() && ia.find_first_not_of("0123456789") == std::string_view::npos;
    const bool nb = !ib.empty() && ib.find_first_not_of("0123456789") == std::string_view::npos;
    int order = 0;
    if (na && nb) {
      // Without leading zeros a longer digit string is the larger number; builds may keep zeros.
      const std::string_view ta = ia.substr(std::min(ia.find_first_not_of('0'), ia.size() - 1));
      // The min keeps one digit when the identifier is all zeros: "000" becomes "0", not an empty
      // string. For "rc.2" against "rc.10" the first pair ties, then the shorter "2" sorts first.
      const std::string_view tb = ib.substr(std::min(ib.find_first_not_of('0'), ib.size() - 1));
      order = ta.size() != tb.size() ? (ta.size() < tb.size() ? -1 : 1) : ta.compare(tb);
    } else if (na != nb) {
      order = na ? -1 : 1;
    } else {
      order = ia.compare(ib);
    }
    if (order != 0) return order < 0 ? -1 : 1;
    // Reached only on a tie. If both lists end here they are equal; otherwise the one that ended
    // first sorts first, so "rc" comes before "rc.1".
    if (da == std::string_view::npos || db == std::string_view::npos)
      return da == db ? 0 : (da == std::string_view::npos ? -1 : 1);
    a.remove_prefix(da + 1);
    b.remove_prefix(db + 1);
  }
}

}  // namespace

int compare_semver(const SemVer& a, const SemVer& b) {
  // The first differing number decides, so 1.10.0 sorts after 1.9.9.
  for (auto [x, y] : {std::pair{a.major, b.major}, {a.minor, b.minor}, {a.patch, b.patch}})
    if (x != y) return x < y ? -1 : 1;
  if (a.pre_release.empty() != b.pre_release.empty()) return a.pre_release.empty() ? 1 : -1;
  if (int order = a.pre_release.empty() ? 0 : compare_identifiers(a.pre_release, b.pre_release)) return order;
  // The build part is only a tie-breaker. Because leading zeros are ignored there, "1.0.0+007" and
  // "1.0.0+7" compare as 0 although operator== finds them different.
  if (a.build.empty() != b.build.empty()) return a.build.empty() ? -1 : 1;
  return a.build.empty() ? 0 : compare_identifiers(a.build, b.build);
}

// For a version that came from parse_semver this gives back exactly the text that was read.
std::string SemVer::to_string() const {
  std::string out = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre_release.empty()) out += "-" + pre_release;
  if (!build.empty()) out += "+" + build;
  return out;
}

std::optional<SemVer> parse_semver(std::string_view text) {
  SemVer version;
  // The build part must go first because it may contain "-": in "1.0.0+a-b" a search for the dash
  // would otherwise find a pre-release that is not there.
  if (const size_t plus = text.find('+'); plus != std::string_view::npos) {
    version.build = std::string(text.substr(plus + 1));
    if (!valid_identifiers(version.build, false)) return std::nullopt;
    text = text.substr(0, plus);
  }
  // Only the first dash separates, so "1.2.3-rc-1" has the pre-release "rc-1".
  if (const size_t dash = text.find('-'); dash != std::string_view::npos) {
    version.pre_release = std::string(text.substr(dash + 1));
    if (!valid_identifiers(version.pre_release, true)) return std::nullopt;
    text = text.substr(0, dash);
  }
  const size_t first = text.find('.');
  if (first == std::string_view::npos) return std::nullopt;
  const size_t second = text.find('.', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const auto major = parse_number(text.substr(0, first));
  const auto minor = parse_number(text.substr(first + 1, second - first - 1));
  const auto patch = parse_number(text.substr(second + 1));
  if (!major || !minor || !patch) return std::nullopt;
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

}  // namespace pawvella
