/*
 * Applies UTF-8 rules to byte strings, returning views into the input except for the repair, which
 * builds a new string. Trimming, validation and repair rest on decode_at, which reports a
 * malformed sequence as length 0. Counting and cutting only look for bytes that are not
 * continuation bytes, so their numbers are true scalar counts only for valid input.
 */
#include "util/utf8_text.h"

#include <algorithm>
#include <array>

namespace pawvella {
namespace {

// Unicode White_Space.
constexpr std::array<char32_t, 25> kWhiteSpace = {
    0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x0020, 0x0085, 0x00A0, 0x1680, 0x2000, 0x2001, 0x2002, 0x2003,
    0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};

bool is_white(char32_t c) { return std::find(kWhiteSpace.begin(), kWhiteSpace.end(), c) != kWhiteSpace.end(); }

// Decodes the scalar starting at `at`; `length` 0 on a malformed sequence.
char32_t decode_at(std::string_view text, size_t at, size_t& length) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  size_t need = 0;
  char32_t value = 0;
  if (lead < 0x80) {
    length = 1;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    need = 1, value = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    need = 2, value = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    need = 3, value = lead & 0x07;
  } else {
    length = 0;
    return 0;
  }
  // The last byte needed sits at at + need, so a sequence cut off by the end is malformed: E4 BD
  // has need 2 and size 2 and stops here, before a read past the view.
  if (at + need >= text.size()) {
    length = 0;
    return 0;
  }
  for (size_t i = 1; i <= need; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) {
      length = 0;
      return 0;
    }
    value = (value << 6) | (byte(at + i) & 0x3F);
  }
  // Smallest value allowed for each number of continuation bytes; anything lower is an overlong
  // form. C0 80 decodes to 0, below 0x80, and is refused.
  static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  if (value < kMin[need] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    length = 0;
    return 0;
  }
  length = need + 1;
  return value;
}

// Start offset of the last scalar ending at `end` (exclusive).
size_t last_scalar_start(std::string_view text, size_t end) {
  // Needs end > 0. The walk back covers at most three continuation bytes, the most one scalar can
  // have.
  size_t at = end - 1;
  while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80 && end - at < 4) --at;
  return at;
}

}  // namespace

std::string_view trim_unicode(std::string_view text) {
  while (!text.empty()) {
    size_t length = 0;
    const char32_t c = decode_at(text, 0, length);
    if (length == 0 || !is_white(c)) break;
    text.remove_prefix(length);
  }
  while (!text.empty()) {
    const size_t start = last_scalar_start(text, text.size());
    size_t length = 0;
    const char32_t c = decode_at(text, start, length);
    // The scalar must finish exactly at the end of the text; otherwise stray bytes follow it and
    // trimming stops.
    if (length == 0 || start + length != text.size() || !is_white(c)) break;
    text.remove_suffix(length);
  }
  return text;
}

size_t count_scalars(std::string_view text) {
  return static_cast<size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

bool is_valid_utf8(std::string_view bytes) {
  for (size_t at = 0; at < bytes.size();) {
    size_t length = 0;
    decode_at(bytes, at, length);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

std::string_view take_scalars(std::string_view text, size_t count) {
  size_t at = 0;
  for (size_t seen = 0; at < text.size(); ++at) {
    // Stops at the start byte of the scalar after the last wanted one, so the kept scalar retains
    // its continuation bytes.
    if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80 && seen++ == count) break;
  }
  return text.substr(0, at);
}

std::string replace_invalid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t at = 0; at < bytes.size();) {
    size_t length = 0;
    decode_at(bytes, at, length);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      // Only one byte is skipped, so decoding resumes inside the bad sequence: E4 BD followed by
      // "a" gives two U+FFFD and then "a".
      ++at;
    } else {
      out.append(bytes.substr(at, length));
      at += length;
    }
  }
  return out;
}

}  // namespace pawvella
