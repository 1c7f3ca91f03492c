/*
 * Writes the notes' Markdown text and the receipt PNG as new files in a folder found by
 * user_export_folder. Both write functions follow one path: find the folder, check the content,
 * build a file stem, then return the answer of create_export_file unchanged. A check that fails
 * returns its error text before anything is created. The PNG arrives as Base64, so it also passes
 * through trim, decode_strict_base64 and a signature test. Nothing is kept between calls.
 */
#include "state_store/notes_export.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>

#include "state_store/user_export.h"

namespace pawvella {
namespace {

constexpr std::string_view kNoFolder = "无法定位导出目录";
constexpr std::string_view kPngPrefix = "data:image/png;base64,";
constexpr unsigned char kPngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

// Per position in a group of four characters, each character's 6 bits shifted into place; any other
// character has bit 24 set, so one test per group finds it.
constexpr uint32_t kBad = 1u << 24;
// Built at compile time. 'T' is 19, so table 0 holds 19 << 18 for it and table 3 holds plain 19;
// OR-ing the four lookups of "TWFu" gives 0x4D616E, the bytes "Man".
constexpr std::array<std::array<uint32_t, 256>, 4> kBase64Bits = [] {
  std::array<std::array<uint32_t, 256>, 4> bits{};
  for (auto& table : bits) table.fill(kBad);
  constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (uint32_t i = 0; i < kAlphabet.size(); ++i) {
    for (uint32_t at = 0; at < 4; ++at) bits[at][static_cast<unsigned char>(kAlphabet[i])] = i << (18 - 6 * at);
  }
  return bits;
}();

}  // namespace

std::optional<std::string> decode_strict_base64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  size_t pad = 0;
  while (pad < 2 && pad < text.size() && text[text.size() - 1 - pad] == '=') ++pad;
  const size_t chars = text.size() - pad;
  std::string out(chars * 6 / 8, '\0');
  auto* to = reinterpret_cast<unsigned char*>(out.data());
  // Read as unsigned, since a byte above 127 in a signed char would index the tables below zero.
  const auto* from = reinterpret_cast<const unsigned char*>(text.data());
  const size_t whole = chars / 4 * 4;
  // A bad character anywhere is seen once the loop is done: no branch per group.
  uint32_t seen = 0;
  for (size_t i = 0; i < whole; i += 4, to += 3) {
    const uint32_t group = kBase64Bits[0][from[i]] | kBase64Bits[1][from[i + 1]] | kBase64Bits[2][from[i + 2]] |
                           kBase64Bits[3][from[i + 3]];
    seen |= group;
    to[0] = static_cast<unsigned char>(group >> 16);
    to[1] = static_cast<unsigned char>(group >> 8);
    to[2] = static_cast<unsigned char>(group);
  }
  if (seen & kBad) return std::nullopt;
  // The last group before the padding: 3 characters make 2 bytes, 2 make 1; the bits left over must be 0.
  if (pad > 0) {
    uint32_t group = 0;
    for (size_t i = whole; i < chars; ++i) group |= kBase64Bits[i - whole][from[i]];
    // "TQ==" gives 0x4D0000 and passes as "M"; "TR==" gives 0x4D1000, whose low 16 bits are not
    // zero, and is refused. A third '=' is left among the characters and fails as kBad.
    if (group & kBad || group & (pad == 1 ? 0xffu : 0xffffu)) return std::nullopt;
    to[0] = static_cast<unsigned char>(group >> 16);
    if (pad == 1) to[1] = static_cast<unsigned char>(group >> 8);
  }
  return out;
}

namespace {

// A missing clock reading and a time before 1970 both give 0, so the file stem still gets a plain
// number.
int64_t unix_seconds(const StateStore& store) {
  const auto now = store.unix_now();
  const int64_t seconds = now ? std::chrono::duration_cast<std::chrono::seconds>(*now).count() : 0;
  return seconds < 0 ? 0 : seconds;
}

}  // namespace

bool is_calendar_date_key(std::string_view key) {
  if (key.size() != 10 || key[4] != '-' || key[7] != '-') return false;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (key[i] < '0' || key[i] > '9') return false;
  }
  const auto num = [&](size_t at, size_t len) {
    int value = 0;
    for (size_t i = at; i < at + len; ++i) value = value * 10 + (key[i] - '0');
    return value;
  };
  const int year = num(0, 4), month = num(5, 2), day = num(8, 2);
  if (year < 2020 || year > 2100 || month < 1 || month > 12 || day < 1) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // The month was range-checked above, which keeps this index inside kDays. 2024-02-29 passes,
  // while 2100-02-29 does not: 2100 divides by 100 but not by 400.
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

ExportAnswer write_notes_markdown_export(const StateStore& store, std::string_view markdown) {
  const auto folder = user_export_folder(store.folders(), "backups");
  // The explicit std::string matters: a string_view converts implicitly to a path but not to a
  // string, so returning kNoFolder itself would produce the success alternative.
  if (!folder) return std::string(kNoFolder);
  if (markdown.size() > kNotesMarkdownLimit) return std::string("导出的 Markdown 内容超出大小上限");
  const std::string stem = "Pawvella-Notes-" + std::to_string(unix_seconds(store));
  return create_export_file(store.files(), *folder, stem, "md", markdown, kExportNameLimit);
}

ExportAnswer write_recap_png_export(const StateStore& store, std::string_view date_label, std::string_view png_base64) {
  const auto folder = user_export_folder(store.folders(), "exports");
  if (!folder) return std::string(kNoFolder);
  std::string_view text = trim(png_base64);
  if (text.size() > kPngPrefix.size() - 1 && text.substr(0, kPngPrefix.size()) == kPngPrefix) {
    text.remove_prefix(kPngPrefix.size());
  }
  if (text.empty()) return std::string("PNG 数据为空");
  // Refused before decoding, so an oversized text costs no memory.
  if (text.size() > kRecapPngBase64Limit) return std::string("PNG 文件过大，超出 4 MB 限制");
  const std::optional<std::string> bytes = decode_strict_base64(text);
  if (!bytes) return std::string("PNG 编码格式无效");
  // Needed besides the text limit: 5,592,408 characters without padding decode to 4,194,306 bytes,
  // two over kRecapPngLimit.
  if (bytes->size() > kRecapPngLimit) return std::string("PNG 文件过大，超出 4 MB 限制");
  if (bytes->size() < sizeof(kPngSignature) ||
      std::string_view(*bytes).substr(0, sizeof(kPngSignature)) !=
          std::string_view(reinterpret_cast<const char*>(kPngSignature), sizeof(kPngSignature))) {
    return std::string("导出内容不是合法的 PNG 图片");
  }
  const std::string_view label = trim(date_label);
  // A label that is no calendar date is replaced, not reported, so only digits and dashes from the
  // caller can reach the file name.
  const std::string stem = "Pawvella-小票-" + std::string(is_calendar_date_key(label) ? label : "today");
  return create_export_file(store.files(), *folder, stem, "png", *bytes, kExportNameLimit);
}

}  // namespace pawvella
