#include "state_store/notes_export.h"

#include <sodium.h>

#include <chrono>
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

// Padded standard Base64 only: no white space, no stray bits, the whole text consumed.
std::optional<std::string> decode_strict_base64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out(text.size() / 4 * 3, '\0');
  size_t written = 0;
  const char* end = nullptr;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &written, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(written);
  return out;
}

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
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

ExportAnswer write_notes_markdown_export(const StateStore& store, std::string_view markdown) {
  const auto folder = user_export_folder(store.folders(), "backups");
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
  if (bytes->size() > kRecapPngLimit) return std::string("PNG 文件过大，超出 4 MB 限制");
  if (bytes->size() < sizeof(kPngSignature) ||
      std::string_view(*bytes).substr(0, sizeof(kPngSignature)) !=
          std::string_view(reinterpret_cast<const char*>(kPngSignature), sizeof(kPngSignature))) {
    return std::string("导出内容不是合法的 PNG 图片");
  }
  const std::string_view label = trim(date_label);
  const std::string stem = "Pawvella-小票-" + std::string(is_calendar_date_key(label) ? label : "today");
  return create_export_file(store.files(), *folder, stem, "png", *bytes, kExportNameLimit);
}

}  // namespace pawvella
