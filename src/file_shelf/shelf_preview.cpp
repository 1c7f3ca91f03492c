/*
 * Builds the JSON preview of one item, lists folders, renders thumbnails as inline BMP images and
 * hands files to their default program. preview_path looks at the item with lstat and then
 * branches: folders get a size estimate and the head of a listing, known text extensions a
 * snippet, and other files a thumbnail if one arrives in time. What cannot be read falls back to a
 * plainer preview instead of an error. The one state shared between threads is the counter of
 * running thumbnail workers.
 */
#include "file_shelf/shelf_preview.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <future>
#include <system_error>

#include "file_recycle/recycle_ops.h"
#include "system/link_opener.h"
#include "util/thread.h"
#include "util/utf8_text.h"

namespace pawvella {
namespace fs = std::filesystem;
namespace {

using ordered_json = nlohmann::ordered_json;

constexpr auto kFolderSizeBudget = std::chrono::milliseconds(140);
constexpr size_t kDirPreviewEntries = 6;
constexpr int kVisualThumbnail = 320;
constexpr int kOtherThumbnail = 128;

// clang-format off
constexpr std::array<std::string_view, 47> kTextExts = {
  "c", "h", "m", "md", "js", "ts", "rs", "py", "go", "kt", "mm", "cs", "rb", "sh", "txt", "mjs", "cjs", "tsx",
  "jsx", "cpp", "hpp", "php", "zsh", "ps1", "htm", "css", "xml", "yml", "ini", "cfg", "csv", "tsv", "sql", "log",
  "env", "json", "java", "bash", "html", "scss", "less", "yaml", "toml", "conf", "swift", "markdown", "gitignore"};
// Matched exactly against the output of shelf_path_ext, so entries must be lower case, without a
// dot and at most 10 characters. The array size must equal the number of entries: a spare slot
// would hold an empty view and match files that have no extension.
constexpr std::array<std::string_view, 31> kVisualExts = {
  "ai", "png", "jpg", "gif", "bmp", "tif", "svg", "ico", "pdf", "mp4", "mov", "m4v", "mkv", "avi", "psd", "fig",
  "key", "jpeg", "webp", "heic", "heif", "tiff", "avif", "icns", "webm", "pptx", "docx", "xlsx", "pages", "sketch",
  "numbers"};
// clang-format on

template <size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view ext) {
  return std::find(list.begin(), list.end(), ext) != list.end();
}

std::string ascii_lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return out;
}

// Little-endian, as BMP requires, whatever the byte order of the machine. Through put32 the value
// 1078 (0x0436) becomes 36 04 00 00. The string must already be long enough.
void put16(std::string& out, size_t at, uint32_t value) {
  out[at] = static_cast<char>(value & 0xFF);
  out[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}
void put32(std::string& out, size_t at, uint32_t value) {
  put16(out, at, value & 0xFFFF);
  put16(out, at + 2, value >> 16);
}

std::string base64(std::string_view bytes) {
  // libsodium's length includes the terminating NUL: 3 input bytes need 4 characters plus 1.
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();  // the terminating NUL
  return out;
}

// Names left out of both the listing and its count. Case is ignored, so "Thumbs.db" matches; other
// dot files are still listed.
bool is_hidden_system_name(std::string_view name) {
  const std::string lower = ascii_lowered(name);
  return lower == "desktop.ini" || lower == ".ds_store" || lower == "thumbs.db" || lower.rfind("._", 0) == 0;
}

// A folder gets size 0 here instead of a walk through its contents, which keeps long listings
// quick. If lstat fails the entry still appears, with zero size and time, because the directory
// did name it.
ShelfPathInfo listing_entry(const fs::path& path) {
  ShelfPathInfo info;
  info.path = replace_invalid_utf8(path.string());
  info.name = replace_invalid_utf8(path.filename().string());
  info.exists = true;
  struct stat own {};
  if (::lstat(path.c_str(), &own) == 0) {
    info.is_dir = S_ISDIR(own.st_mode);
    info.size_bytes = info.is_dir ? 0 : static_cast<uint64_t>(own.st_size);
    info.modified_ms = unix_ms_of(own.st_mtim.tv_sec, own.st_mtim.tv_nsec);
  }
  info.ext = shelf_path_ext(path, info.is_dir);
  return info;
}

// Sets every key up front, so each kind of preview has the same shape and key order. Later
// assignments replace values in place without moving the keys.
ordered_json base_preview(std::string_view kind, const std::string& path, const std::string& name) {
  ordered_json out;
  out["kind"] = kind;
  out["path"] = path;
  out["name"] = name;
  out["ext"] = "";
  out["isDir"] = false;
  out["sizeBytes"] = 0;
  out["modifiedMs"] = 0;
  out["dataUrl"] = nullptr;
  out["textSnippet"] = nullptr;
  out["textLineCount"] = nullptr;
  out["textTruncated"] = false;
  out["dirTotalCount"] = nullptr;
  out["dirPreviewEntries"] = ordered_json::array();
  return out;
}

bool own_metadata_readable(const fs::path& path) {
  struct stat own {};
  return ::lstat(path.c_str(), &own) == 0;
}

}  // namespace

ordered_json DirListing::to_json() const {
  ordered_json out;
  out["dirPath"] = dir_path;
  ordered_json list = ordered_json::array();
  for (const ShelfPathInfo& entry : entries) list.push_back(entry.to_json());
  out["entries"] = std::move(list);
  out["totalCount"] = total_count;
  out["truncated"] = truncated;
  return out;
}

std::optional<std::string> encode_bmp(const RgbImage& image) {
  if (image.width <= 0 || image.height <= 0) return std::nullopt;
  const auto width = static_cast<size_t>(image.width);
  const auto height = static_cast<size_t>(image.height);
  // BMP rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes 16.
  const size_t stride = (width * 3 + 3) / 4 * 4;
  // The limit applies to padded bytes, not to pixels: 800 x 800 takes 1,920,000 and passes, 900 x
  // 900 takes 2,430,000 and does not. Checking the stride first keeps the product small enough to
  // compute.
  if (stride > kBmpPixelLimit || stride * height > kBmpPixelLimit) return std::nullopt;
  // The source rows are packed without padding; a shorter buffer would be read past its end by the
  // loop below.
  if (image.rgb.size() < width * height * 3) return std::nullopt;
  const size_t pixels = stride * height;
  // 54 is the 14-byte file header plus the 40-byte info header. The zero fill also supplies the
  // header fields not set below, such as no compression, and the row padding.
  std::string out(54 + pixels, '\0');
  out[0] = 'B';
  out[1] = 'M';
  put32(out, 2, static_cast<uint32_t>(54 + pixels));
  put32(out, 10, 54);
  put32(out, 14, 40);
  put32(out, 18, static_cast<uint32_t>(image.width));
  // A positive height declares the rows bottom-up, so its sign and the row order of the loop must
  // change together.
  put32(out, 22, static_cast<uint32_t>(image.height));
  put16(out, 26, 1);
  put16(out, 28, 24);
  put32(out, 34, static_cast<uint32_t>(pixels));
  for (size_t row = 0; row < height; ++row) {
    const uint8_t* source = image.rgb.data() + (height - 1 - row) * width * 3;  // bottom-up
    char* target = out.data() + 54 + row * stride;
    for (size_t x = 0; x < width; ++x) {
      // BMP stores blue, green, red, so the outer two channels swap places.
      target[x * 3] = static_cast<char>(source[x * 3 + 2]);
      target[x * 3 + 1] = static_cast<char>(source[x * 3 + 1]);
      target[x * 3 + 2] = static_cast<char>(source[x * 3]);
    }
  }
  return out;
}

std::optional<std::string> bmp_data_url(const RgbImage& image) {
  std::optional<std::string> bmp = encode_bmp(image);
  if (!bmp) return std::nullopt;
  return "data:image/bmp;base64," + base64(*bmp);
}

std::optional<std::string> ThumbnailRequests::request(const fs::path& path, int size) {
  // A size of 20 becomes 32 and one of 320 becomes 256.
  size = std::clamp(size, 32, 256);
  // The slot is taken before the test, so two callers cannot both claim the last one. fetch_add
  // returns the old value: the fifth caller sees 4, gives its slot back and gets none.
  if (running_->fetch_add(1) >= kThumbnailThreadLimit) {
    running_->fetch_sub(1);
    return std::nullopt;
  }
  // Shared with the worker, because the caller may give up waiting and return before the value is
  // set.
  auto result = std::make_shared<std::promise<std::optional<std::string>>>();
  std::future<std::optional<std::string>> answer = result->get_future();
  try {
    // The thread is detached, so it captures its own shared pointers to the source and the counter
    // and never touches `this`; the ThumbnailRequests object may be destroyed while it runs.
    spawn_named("pavo-shelf-thumb", [source = source_, running = running_, result, path, size] {
      std::optional<std::string> url;
      if (std::optional<RgbImage> image = source->render(path, size)) url = bmp_data_url(*image);
      // The answer is set before the slot is released, so running() can still count a worker whose
      // caller already has its picture.
      result->set_value(std::move(url));
      running->fetch_sub(1);
    }).detach();
  } catch (const std::system_error&) {
    // No thread started, so nobody else would give this slot back.
    running_->fetch_sub(1);
    return std::nullopt;
  }
  // Giving up does not stop the worker. It holds its slot until the render ends, so four slow
  // renders turn away further requests.
  if (answer.wait_for(wait_) != std::future_status::ready) return std::nullopt;
  return answer.get();
}

std::optional<TextSnippet> read_text_snippet(const fs::path& path) {
  // Non-blocking, regular files only: a FIFO or device named like text never hangs the reader.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  // Checked on the open descriptor, so the answer concerns the very file that will be read, even
  // if the path is replaced meanwhile.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  // One byte more than is shown: if it arrives, the file goes on past 4096 bytes and the snippet
  // is marked as cut.
  std::string bytes(kPreviewReadBytes, '\0');
  size_t got = 0;
  // read may return less than asked for or be interrupted by a signal, so it repeats until the
  // buffer is full or the file ends.
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  bytes.resize(got);
  const std::string_view head = std::string_view(bytes).substr(0, std::min(got, kPreviewTextBytes));
  // A NUL marks the content as binary, whatever the extension says. The extra byte is not
  // examined.
  if (head.find('\0') != std::string_view::npos) return std::nullopt;

  // The lines below are views into this string, so it must outlive them. The 4096-byte cut may
  // split a character, which is repaired here too.
  const std::string text = replace_invalid_utf8(head);
  TextSnippet snippet;
  std::vector<std::string_view> lines;
  std::string_view rest = text;
  bool fifteenth = false;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    // Only a CR directly before a newline is dropped; one at the end of an unfinished last line
    // stays.
    if (end != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Seeing a fifteenth line is enough. A file of 20 short lines gives 14 lines of text, a count
    // of 15 and truncated set. "a\nb\n" counts 2, as the final newline starts no further line.
    if (lines.size() == kPreviewLineLimit) {
      fifteenth = true;
      break;
    }
    lines.push_back(line);
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) snippet.text += '\n';
    snippet.text += lines[i];
  }
  snippet.line_count = lines.size() + (fifteenth ? 1 : 0);
  snippet.truncated = got > kPreviewTextBytes || fifteenth;
  return snippet;
}

ordered_json preview_path(std::string_view path_text, ThumbnailRequests& thumbnails) {
  const fs::path path{std::string(path_text)};
  const std::string text = replace_invalid_utf8(path_text);
  const std::string name = shelf_path_name(path_text);
  struct stat own {};
  // lstat does not follow links, so a dangling link is not missing, and a link to a folder takes
  // the file route below.
  if (::lstat(path.c_str(), &own) != 0) return base_preview("missing", text, name);
  ordered_json out = base_preview("binary", text, name);
  out["modifiedMs"] = unix_ms_of(own.st_mtim.tv_sec, own.st_mtim.tv_nsec);

  if (S_ISDIR(own.st_mode)) {
    uint64_t counter = 0;
    const SizeEstimate size =
        estimate_path_size(path, counter, std::chrono::steady_clock::now() + kFolderSizeBudget);
    out["kind"] = "dir";
    out["ext"] = "dir";
    out["isDir"] = true;
    out["sizeBytes"] = size.bytes;
    auto listing = list_directory_entries(path_text);
    out["dirTotalCount"] = 0;
    // When the listing fails, the preview still stands, with a count of 0 and no entries.
    if (const auto* found = std::get_if<DirListing>(&listing)) {
      out["dirTotalCount"] = found->total_count;
      // The listing is already sorted, so these are the first names with folders ahead of files.
      const size_t n = std::min(found->entries.size(), kDirPreviewEntries);
      for (size_t i = 0; i < n; ++i) out["dirPreviewEntries"].push_back(found->entries[i].to_brief_json());
    }
    return out;
  }

  const std::string ext = shelf_path_ext(path, false);
  out["ext"] = ext;
  out["sizeBytes"] = static_cast<uint64_t>(own.st_size);
  // A text file that yields no snippet, for instance because it holds a NUL, goes on to the
  // thumbnail at the end.
  if (listed(kTextExts, ext)) {
    if (std::optional<TextSnippet> snippet = read_text_snippet(path)) {
      out["kind"] = "text";
      out["textSnippet"] = snippet->text;
      out["textLineCount"] = snippet->line_count;
      out["textTruncated"] = snippet->truncated;
      return out;
    }
  } else if (listed(kVisualExts, ext)) {
    if (own_metadata_readable(path)) {
      if (std::optional<std::string> url = thumbnails.request(path, kVisualThumbnail)) {
        out["kind"] = "visual";
        out["dataUrl"] = *url;
      }
    }
    return out;
  }
  // Reached by unlisted extensions and by text files without a snippet. The kind remains "binary"
  // even when a picture is found.
  if (own_metadata_readable(path)) {
    if (std::optional<std::string> url = thumbnails.request(path, kOtherThumbnail)) out["dataUrl"] = *url;
  }
  return out;
}

std::variant<DirListing, std::string> list_directory_entries(std::string_view path_text) {
  using Out = std::variant<DirListing, std::string>;
  const fs::path path{std::string(path_text)};
  struct stat st {};
  // stat follows links, so a link to a folder can be listed although its preview is that of a
  // file.
  if (::stat(path.c_str(), &st) != 0) return Out(std::in_place_index<1>, preview_text::kNoDir);
  if (!S_ISDIR(st.st_mode)) return Out(std::in_place_index<1>, preview_text::kNotDir);
  std::error_code error;
  fs::directory_iterator entries(path, error);
  if (error) return Out(std::in_place_index<1>, preview_text::kListFailed + error.message());

  DirListing listing;
  listing.dir_path = replace_invalid_utf8(path_text);
  // An error midway ends the walk, and the entries gathered so far are still returned.
  for (auto it = entries; it != fs::directory_iterator(); it.increment(error)) {
    if (error) break;
    if (is_hidden_system_name(it->path().filename().string())) continue;
    ++listing.total_count;
    // Entries are collected up to 400 and only counted after that, until 1000. A folder of 5000
    // files reports 1000, sends 200 and is marked truncated.
    if (listing.entries.size() < kListCollectLimit) listing.entries.push_back(listing_entry(it->path()));
    else if (listing.total_count >= kListCountLimit) break;
  }
  // Folders first, then names without regard to ASCII case; equal names keep the order of the
  // directory. In a folder with more than 400 entries only the 400 met first take part.
  std::stable_sort(listing.entries.begin(), listing.entries.end(), [](const ShelfPathInfo& a, const ShelfPathInfo& b) {
    if (a.is_dir != b.is_dir) return a.is_dir;
    return ascii_lowered(a.name) < ascii_lowered(b.name);
  });
  if (listing.entries.size() > kListSendLimit) listing.entries.resize(kListSendLimit);
  listing.truncated = listing.total_count > kListSendLimit;
  return Out(std::in_place_index<0>, std::move(listing));
}

int thumbnail_size_of(std::optional<uint32_t> max_px) {
  if (!max_px) return 96;
  return static_cast<int>(std::clamp<uint32_t>(*max_px, 32, 256));
}

std::optional<std::string> open_with_default_app(std::string_view path_text, ProcessLauncher& launcher) {
  const fs::path path{std::string(path_text)};
  if (!own_metadata_readable(path)) return std::string(shelf_text::kGone);
  // A preview never runs anything: the opener would start a program or a desktop entry.
  struct stat target {};
  // stat follows links, so a link to a program is judged by its target. One execute bit of the
  // three is enough; the regular-file test matters because folders normally carry these bits too.
  const bool executable =
      ::stat(path.c_str(), &target) == 0 && S_ISREG(target.st_mode) && (target.st_mode & 0111) != 0;
  const std::string lower = ascii_lowered(path.filename().string());
  // The length test comes first, since the unsigned subtraction would wrap for names under 8
  // bytes.
  const bool desktop_entry = lower.size() >= 8 && lower.compare(lower.size() - 8, 8, ".desktop") == 0;
  if (executable || desktop_entry) return std::string(preview_text::kOpenFailed);
  // A true result means failure; its detail is replaced by the general message.
  if (shell_open(file_url_from_path(path), launcher)) return std::string(preview_text::kOpenFailed);
  return std::nullopt;
}

}  // namespace pawvella
