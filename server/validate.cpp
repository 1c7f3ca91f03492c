// Text rules for e-mails, names, avatar tokens, device hashes, codes and skin ids.
#include "validate.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <regex>

#include "util/email_text.h"

namespace pawvella::server {

namespace {

// Decodes one UTF-8 scalar at pos; none for a malformed sequence.
std::optional<char32_t> decode_at(std::string_view s, size_t& pos) {
  const auto b0 = static_cast<unsigned char>(s[pos]);
  // The lead byte's top bits give the length: 110 means 2 bytes, 1110 means 3, 11110 means 4. A
  // stray continuation byte such as 0x80 matches none of them and gets 0, which is refused below.
  size_t len = b0 < 0x80 ? 1 : (b0 >> 5) == 6 ? 2 : (b0 >> 4) == 14 ? 3 : (b0 >> 3) == 30 ? 4 : 0;
  // Also refuses a sequence cut off by the end of the text, so the loop below never reads past it.
  if (len == 0 || pos + len > s.size()) return std::nullopt;
  char32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1f) : len == 3 ? (b0 & 0x0f) : (b0 & 0x07);
  for (size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(s[pos + i]);
    if ((b >> 6) != 2) return std::nullopt;
    // Each continuation byte adds six bits: C3 A9 gives 0x03, then (0x03 << 6) | 0x29 = 0xE9.
    cp = (cp << 6) | (b & 0x3f);
  }
  // Smallest value that needs each length, indexed by len. C0 80 decodes to 0, below 0x80, and is
  // refused, so a character has just one accepted spelling.
  constexpr std::array<char32_t, 5> kMin = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[len] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return std::nullopt;
  // pos moves only on success. A caller that went on after a failure would read the same byte
  // forever, so each loop here stops or has checked the whole text first.
  pos += len;
  return cp;
}

// Zero-width space is not in this set, so trim_white leaves it in place; is_invisible_mark covers
// it.
bool is_white(char32_t c) {
  return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f || c == 0x3000;
}

// Tab, line breaks and U+0085 are white space as well as controls, so clean_label drops them even
// between words instead of keeping a gap.
bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7f && c <= 0x9f); }

bool is_invisible_mark(char32_t c) {
  return (c >= 0x200b && c <= 0x200f) || (c >= 0x202a && c <= 0x202e) || (c >= 0x2060 && c <= 0x2064) ||
         (c >= 0x2066 && c <= 0x2069) || c == 0xfeff;
}

}  // namespace

bool has_invisible_marks(std::string_view text) {
  for (size_t pos = 0; pos < text.size();) {
    const auto cp = decode_at(text, pos);
    if (!cp || is_invisible_mark(*cp)) return true;
  }
  return false;
}

bool is_valid_utf8(std::string_view bytes) {
  for (size_t pos = 0; pos < bytes.size();) {
    if (!decode_at(bytes, pos)) return false;
  }
  return true;
}

// Counts the bytes that are not continuation bytes (10xxxxxx), hence code points, without checking
// validity. Callers that need real characters test is_valid_utf8 first.
size_t count_chars(std::string_view utf8) {
  size_t count = 0;
  for (unsigned char c : utf8) count += (c & 0xc0) != 0x80;
  return count;
}

std::string cut_chars(std::string_view utf8, size_t max) {
  size_t count = 0;
  for (size_t pos = 0; pos < utf8.size(); ++pos) {
    // The cut falls at the lead byte of character max + 1. With max 2, "aéb" has lead bytes at 0,
    // 1 and 3; the third finds count at 2 and the first 3 bytes, "aé", are returned.
    if ((static_cast<unsigned char>(utf8[pos]) & 0xc0) != 0x80 && count++ == max)
      return std::string(utf8.substr(0, pos));
  }
  return std::string(utf8);
}

// The result is a view into the caller's text and lives no longer than that text. Malformed text
// comes back untrimmed, and text of nothing but white space comes back empty.
std::string_view trim_white(std::string_view text) {
  size_t begin = 0;
  size_t end = 0;
  bool seen = false;
  for (size_t pos = 0; pos < text.size();) {
    const size_t at = pos;
    const auto cp = decode_at(text, pos);
    if (!cp) return text;
    if (!is_white(*cp)) {
      if (!seen) begin = at;
      seen = true;
      // pos is already past the character here, so end takes in all bytes of a multi-byte last
      // character.
      end = pos;
    }
  }
  return seen ? text.substr(begin, end - begin) : std::string_view();
}

std::optional<std::string> normalize_email(std::string_view text) {
  // The app's own normal form, so that both sides name one account by one address.
  auto normalized = normalize_email_text(text);
  if (!normalized) return std::nullopt;
  std::string email = std::move(*normalized);
  const auto at = email.find('@');
  // The length limits count bytes, not characters.
  if (email.size() < 5 || email.size() > 254 || at == std::string::npos || at == 0 || at + 1 == email.size() ||
      email.find('@', at + 1) != std::string::npos) {
    return std::nullopt;
  }
  for (size_t pos = 0; pos < email.size();) {
    if (const auto cp = decode_at(email, pos); !cp || is_control(*cp) || is_white(*cp) || is_invisible_mark(*cp)) {
      return std::nullopt;
    }
  }
  return email;
}

std::string clean_label(std::string_view text) {
  // Checking the whole text first is what allows *cp to be read below without a test.
  if (!is_valid_utf8(text)) return {};
  std::string out;
  for (size_t pos = 0; pos < text.size();) {
    const size_t at = pos;
    const auto cp = decode_at(text, pos);
    if (!is_control(*cp)) out.append(text.substr(at, pos - at));
  }
  // Trimming comes last because removing a control can expose a space: 0x01, space, "a" becomes "
  // a" and then "a".
  return std::string(trim_white(out));
}

std::string strip_hidden(std::string_view text) {
  if (!is_valid_utf8(text)) return {};
  std::string out;
  for (size_t pos = 0; pos < text.size();) {
    const size_t at = pos;
    const auto cp = decode_at(text, pos);
    if (!is_control(*cp) && !is_invisible_mark(*cp)) out.append(text.substr(at, pos - at));
  }
  return std::string(trim_white(out));
}

std::optional<std::string> normalize_avatar_color(std::string_view text) {
  static const std::regex pattern("^(?:(mono|cat|sleep|paw|hamster|frog|chinchilla|sheep):)?(#[0-9a-f]{6})$",
                                  std::regex::icase);
  std::string value(text);
  // The whole text must match, in either case; the loop below then folds ASCII letters, so
  // "CAT:#FFAA00" becomes "cat:#ffaa00".
  if (!std::regex_match(value, pattern)) return std::nullopt;
  for (char& c : value) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return value;
}

// Exactly 64 lower-case hex digits; upper case is refused, not folded, so one hash has one
// spelling.
bool is_device_hash(std::string_view text) {
  if (text.size() != 64) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

bool is_sign_in_code(std::string_view text) {
  if (text.size() != 6) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool is_work_id(std::string_view text) {
  return !text.empty() && text.size() <= 64 && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

bool is_skin_id(std::string_view text) {
  if (text.size() < 2 || text.size() > 48) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    // "_" and "-" are allowed from the second character on, so "a-1" passes and "-a1" does not.
    // is_work_id has no such rule for its first character.
    if (!(alnum || (i > 0 && (c == '_' || c == '-')))) return false;
  }
  return true;
}

// 1 to 32 lower-case letters, "_" or "-"; digits are refused.
bool is_client_type(std::string_view text) {
  if (text.empty() || text.size() > 32) return false;
  for (char c : text) {
    if (!((c >= 'a' && c <= 'z') || c == '_' || c == '-')) return false;
  }
  return true;
}

}  // namespace pawvella::server
