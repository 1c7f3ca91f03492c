/*
 * Turns pasted Base64 image data into a file in the clip folder and keeps that folder from growing
 * without limit. store_clipboard_image runs the whole path: it checks extension, data and
 * signature before touching the disk, writes under a fresh name, trims old clips and returns the
 * record of the new file. Trimming comes after the write and is told which file is new, so it
 * cannot delete the clip just stored. The only state shared between calls is a counter used in
 * file names.
 */
#include "file_shelf/shelf_clips.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include "file_recycle/recycle_guard.h"
#include "file_shelf/shelf_store.h"
#include "util/utf8_text.h"

namespace pawvella {
namespace fs = std::filesystem;
namespace {

constexpr int kNameAttempts = 100;

// Keeps names apart when two clips are stored in the same millisecond. It starts at 0 in each
// process, so a name from an earlier run can still turn up; the exclusive create in write_new_file
// catches that.
std::atomic<uint64_t> g_clip_counter{0};

// substr cuts at the end of the text, so input shorter than the prefix compares unequal and needs
// no length check.
bool starts_with(std::string_view bytes, std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; }

// The suffix appears only on retries: time 5000, counter 3 and "png" give clip_5000_3.png for n =
// 0 and clip_5000_3_1.png for n = 1. trim_clip_folder recognises clips by the "clip_" prefix, so
// the two must change together.
std::string clip_name(uint64_t ms, uint64_t counter, int n, const std::string& ext) {
  std::string name = "clip_" + std::to_string(ms) + "_" + std::to_string(counter);
  if (n > 0) name += "_" + std::to_string(n);
  return name + "." + ext;
}

// Writes every byte to a fresh file; false with errno set when the name exists or writing fails.
std::optional<std::string> write_new_file(const fs::path& path, std::string_view bytes, bool& exists) {
  exists = false;
  // O_EXCL makes the existence check and the creation one step, so an existing file is never
  // overwritten. Mode 0600 leaves the clip to its owner alone.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    if (errno == EEXIST) exists = true;
    return std::string(std::strerror(errno));
  }
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    // write may take fewer bytes than asked or be interrupted by a signal; the loop resumes after
    // the bytes already written.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const std::string error = std::strerror(errno);
      ::close(fd);
      return error;
    }
    written += static_cast<size_t>(n);
  }
  // Some file systems report a failed write only at close, so its result counts as well.
  if (::close(fd) != 0) return std::string(std::strerror(errno));
  return std::nullopt;
}

}  // namespace

std::optional<std::string> clip_extension(std::string_view ext) {
  std::string_view text = trim_unicode(ext);
  while (!text.empty() && text.front() == '.') text.remove_prefix(1);
  std::string lower(text);
  for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  if (lower == "png" || lower == "webp") return lower;
  // Both spellings end up as "jpg", so " .JPEG" gives "jpg" and stored files use one form.
  if (lower == "jpg" || lower == "jpeg") return std::string("jpg");
  return std::nullopt;
}

std::variant<std::string, std::string> decode_clip_data(std::string_view data) {
  using Out = std::variant<std::string, std::string>;
  std::string_view text = trim_unicode(data);
  if (const size_t comma = text.find(','); comma != std::string_view::npos) text = text.substr(comma + 1);
  if (text.empty()) return Out(std::in_place_index<1>, clip_text::kEmpty);
  // Bounds the work before the buffer is allocated. The limit of 16777344 characters can decode to
  // 12583008 bytes, slightly above the 12582912 allowed, so the exact size is checked again after
  // decoding.
  if (text.size() > kClipBase64MaxChars) return Out(std::in_place_index<1>, clip_text::kTooLong);
  // Strict: padding required, no white space, no stray bits.
  std::string bytes(text.size() / 4 * 3 + 3, '\0');
  size_t written = 0;
  const char* end = nullptr;
  if (text.size() % 4 != 0 ||
      sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(), text.size(),
                        nullptr, &written, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return Out(std::in_place_index<1>, clip_text::kUndecodable);
  }
  bytes.resize(written);
  if (bytes.empty() || bytes.size() > kClipMaxBytes) return Out(std::in_place_index<1>, clip_text::kBadSize);
  return Out(std::in_place_index<0>, std::move(bytes));
}

bool has_image_signature(std::string_view bytes) {
  if (starts_with(bytes, "\x89PNG")) return true;
  if (starts_with(bytes, "\xFF\xD8\xFF")) return true;
  if (starts_with(bytes, "GIF87a") || starts_with(bytes, "GIF89a")) return true;
  // A WebP file has "RIFF", four size bytes, then "WEBP" at offset 8. The length test comes first
  // because substr throws when the offset lies past the end.
  return bytes.size() >= 12 && starts_with(bytes, "RIFF") && bytes.substr(8, 4) == "WEBP";
}

std::variant<ShelfPathInfo, std::string> store_clipboard_image(const ClipStoreRequest& request) {
  using Out = std::variant<ShelfPathInfo, std::string>;
  const auto fail = [](std::string text) { return Out(std::in_place_index<1>, std::move(text)); };
  if (!request.app_data) return fail(clip_text::kNoDataDir);
  const fs::path folder = *request.app_data / kShelfClipFolder;
  const std::optional<std::string> ext = clip_extension(request.ext);
  if (!ext) return fail(clip_text::kBadExt);
  auto decoded = decode_clip_data(request.data_base64);
  if (decoded.index() == 1) return fail(std::get<1>(decoded));
  const std::string& bytes = std::get<0>(decoded);
  if (!has_image_signature(bytes)) return fail(clip_text::kBadFormat);

  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return fail(clip_text::kFolderFailed + error.message());
  const auto since_epoch = request.now.time_since_epoch();
  const int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
  const uint64_t now_ms = ms > 0 ? static_cast<uint64_t>(ms) : 0;
  const uint64_t counter = g_clip_counter.fetch_add(1);

  std::optional<fs::path> stored;
  // Only a taken name leads to another try with the next suffix; other failures end the store at
  // once, since a new name would not cure a full disk or a missing permission.
  for (int n = 0; n < kNameAttempts && !stored; ++n) {
    const fs::path path = folder / clip_name(now_ms, counter, n, *ext);
    bool exists = false;
    const std::optional<std::string> failure = write_new_file(path, bytes, exists);
    if (!failure) stored = path;
    else if (!exists) return fail(clip_text::kWriteFailed + *failure);
  }
  if (!stored) return fail(clip_text::kNoName);
  trim_clip_folder(folder, *stored, request.referenced, request.now);

  // The record is read back from the disk, so success is reported only for a file that can be
  // found after the trim.
  std::vector<ShelfPathInfo> records = inspect_paths({stored->string()});
  if (records.empty() || !records.front().exists) return fail(clip_text::kUnreadable);
  return Out(std::in_place_index<0>, std::move(records.front()));
}

void trim_clip_folder(const fs::path& folder, const fs::path& kept, const std::set<std::string>& referenced,
                      std::chrono::system_clock::time_point now) {
  struct Clip {
    fs::path path;
    int64_t mtime = 0;
  };
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return;
  std::vector<Clip> clips;
  for (auto it = entries; it != fs::directory_iterator(); it.increment(error)) {
    // A listing that breaks off is not fatal: the trim goes on with the clips gathered so far, and
    // the lower total can only make it delete fewer.
    if (error) break;
    if (it->path().filename().string().rfind("clip_", 0) != 0) continue;
    struct stat own {};
    // Links are never clips: deleting one would leave its target, and its target is not ours.
    if (::lstat(it->path().c_str(), &own) != 0 || !S_ISREG(own.st_mode)) continue;
    clips.push_back({it->path(), own.st_mtim.tv_sec});
  }
  if (clips.size() <= kClipFolderKeep) return;
  std::stable_sort(clips.begin(), clips.end(), [](const Clip& a, const Clip& b) { return a.mtime < b.mtime; });
  const int64_t now_s = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  const std::string kept_key = normalize_path_separators(kept.string());
  size_t remaining = clips.size();
  for (const Clip& clip : clips) {
    // Spared clips still count towards the total. With 53 clips of which the oldest is referenced,
    // that one is passed over and the next three that qualify are deleted.
    if (remaining <= kClipFolderKeep) break;
    // A modification time in the future gives age 0, which the grace period protects, instead of a
    // negative age.
    const int64_t age = now_s > clip.mtime ? now_s - clip.mtime : 0;
    if (age < kClipGrace.count()) continue;
    const std::string key = normalize_path_separators(clip.path.string());
    if (key == kept_key || referenced.count(key)) continue;
    std::error_code removed;
    // A failed removal leaves the total unchanged, so the loop moves on to the next oldest clip.
    if (fs::remove(clip.path, removed)) --remaining;
  }
}

}  // namespace pawvella
