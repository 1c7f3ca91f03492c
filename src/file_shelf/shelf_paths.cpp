/*
 * Turns path strings into records of name, extension, size and time, checks web links before they
 * are opened, and shows an item in the file manager. inspect_paths drives the path helpers: the
 * name comes from the text alone, lstat and the size estimate supply the rest, and the extension
 * is worked out last because it depends on the folder flag. Nothing is kept between calls. A
 * record's path keeps its exact bytes, while its name is repaired for display.
 */
#include "file_shelf/shelf_paths.h"

#include <sys/stat.h>

#include <chrono>
#include <limits>
#include <set>

#include "file_recycle/recycle_guard.h"
#include "file_recycle/recycle_ops.h"
#include "platform/file_manager_reveal.h"
#include "platform/folder_opener.h"
#include "system/link_opener.h"
#include "util/utf8_text.h"

namespace pawvella {
namespace fs = std::filesystem;
namespace {

constexpr auto kInspectBudget = std::chrono::milliseconds(200);
constexpr size_t kExtMaxChars = 10;

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The next scalar of valid UTF-8 text at `i`, advancing `i`.
char32_t next_scalar(std::string_view text, size_t& i) {
  // Needs valid UTF-8 and `i` inside the text, so callers repair the text first.
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return text[i++];
  const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  // The mask drops the length bits of the lead byte. For E3 80 80 the length is 3, the mask is
  // 0x3F >> 2 = 0x0F and 3 remains; two shifts by 6 then give 0x3000, the ideographic space.
  char32_t value = lead & (0x3F >> (length - 1));
  for (size_t k = 1; k < length && i + k < text.size(); ++k) value = (value << 6) | (byte(i + k) & 0x3F);
  i += length;
  return value;
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}
bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

// A path ending in "/" has an empty filename(), so the slashes go first. One character always
// stays, which keeps "/" itself intact.
std::string without_trailing_slashes(std::string_view text) {
  while (text.size() > 1 && text.back() == '/') text.remove_suffix(1);
  return std::string(text);
}

}  // namespace

nlohmann::ordered_json ShelfPathInfo::to_json() const {
  // Starts from the brief form, and ordered_json keeps insertion order, so a key added there also
  // moves the two keys here.
  nlohmann::ordered_json out = to_brief_json();
  out["modifiedMs"] = modified_ms;
  out["exists"] = exists;
  return out;
}

nlohmann::ordered_json ShelfPathInfo::to_brief_json() const {
  nlohmann::ordered_json out;
  out["path"] = path;
  out["name"] = name;
  out["ext"] = ext;
  out["isDir"] = is_dir;
  out["sizeBytes"] = size_bytes;
  return out;
}

std::string shelf_path_ext(const fs::path& path, bool is_dir) {
  if (is_dir) return "dir";
  const std::string name = fs::path(without_trailing_slashes(path.string())).filename().string();
  const size_t dot = name.rfind('.');
  // "archive.tar.gz" gives "gz"; ".bashrc" and "notes" give none.
  if (dot == std::string::npos || dot == 0) return "";
  const std::string_view ext = std::string_view(name).substr(dot + 1);
  if (!is_valid_utf8(ext)) return "";
  std::string out(take_scalars(ext, kExtMaxChars));
  for (char& c : out) c = ascii_lower(c);
  return out;
}

std::string shelf_path_name(std::string_view path_text) {
  const std::string name = fs::path(without_trailing_slashes(path_text)).filename().string();
  // Happens for "/", which has no last component and is shown as it stands.
  if (name.empty()) return replace_invalid_utf8(path_text);
  return replace_invalid_utf8(name);
}

uint64_t unix_ms_of(int64_t seconds, int64_t nanoseconds) {
  if (seconds < 0) return 0;
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  const auto s = static_cast<uint64_t>(seconds);
  // Tested by division before multiplying, so the product by 1000 cannot wrap. In the usual case 5
  // s and 250,000,000 ns give 5250.
  if (s > kMax / 1000) return kMax;
  return s * 1000 + static_cast<uint64_t>(nanoseconds / 1'000'000);
}

std::vector<ShelfPathInfo> inspect_paths(const std::vector<std::string>& paths) {
  const auto deadline = std::chrono::steady_clock::now() + kInspectBudget;
  uint64_t counter = 0;
  std::set<std::string> seen;
  std::vector<ShelfPathInfo> records;
  // The limit counts input positions, so blank and repeated entries use it up too.
  const size_t count = std::min(paths.size(), kInspectEntryLimit);
  for (size_t i = 0; i < count; ++i) {
    const std::string& path = paths[i];  // exactly as given: names are case-sensitive and may end in spaces
    if (trim_unicode(path).empty() || !seen.insert(path).second) continue;
    ShelfPathInfo info;
    info.path = path;
    info.name = shelf_path_name(path);
    struct stat own {};
    // lstat describes a symbolic link itself, so a dangling link still exists here. A path that
    // fails keeps its record, with exists false and zero size and time.
    if (::lstat(path.c_str(), &own) == 0) {
      info.exists = true;
      info.modified_ms = unix_ms_of(own.st_mtim.tv_sec, own.st_mtim.tv_nsec);
      // The counter and deadline carry over from path to path, so a large folder early in the list
      // leaves less for the later ones.
      const SizeEstimate size = estimate_path_size(path, counter, deadline);
      info.is_dir = size.is_dir;
      info.size_bytes = size.bytes;
    }
    info.ext = shelf_path_ext(path, info.is_dir);
    records.push_back(std::move(info));
  }
  return records;
}

UrlCheck validate_shelf_url(std::string_view url) {
  const std::string_view text = trim_unicode(url);
  if (text.empty() || text.size() > kShelfUrlMaxBytes) return {false, shelf_text::kUrlLength};
  // The scan needs valid UTF-8, so it runs on a repaired copy; the link handed back is the trimmed
  // original.
  const std::string repaired = replace_invalid_utf8(text);
  for (size_t i = 0; i < repaired.size();) {
    const char32_t c = next_scalar(repaired, i);
    if (is_white_space(c) || is_control(c)) return {false, shelf_text::kUrlSpace};
  }
  std::string lower(text);
  for (char& c : lower) c = ascii_lower(c);
  size_t scheme = 0;
  if (lower.rfind("https://", 0) == 0) scheme = 8;
  else if (lower.rfind("http://", 0) == 0) scheme = 7;
  else return {false, shelf_text::kUrlScheme};
  if (text.size() == scheme || text[scheme] == '/') return {false, shelf_text::kUrlHost};
  return {true, std::string(text)};
}

std::optional<std::string> reveal_in_file_manager(std::string_view path, FileManagerReveal& manager,
                                                  FolderOpener& folders) {
  // The path stays exact: every byte of a Linux file name (quotes included) is legal.
  const fs::path item{std::string(path)};
  struct stat own {};
  if (::lstat(item.c_str(), &own) != 0) return std::string(shelf_text::kGone);
  // A false result means the item was shown; any error text is dropped and the parent folder is
  // tried instead.
  if (!manager.show_item(file_url_from_path(item))) return std::nullopt;
  // Made absolute first, since a bare "a.txt" has an empty parent path.
  const fs::path parent = fs::absolute(item).parent_path();
  if (auto error = folders.open_folder(parent)) return shelf_text::kRevealFailed + *error;
  return std::nullopt;
}

}  // namespace pawvella
