// A linear, copy-once reader of the request line and header fields (RFC 9112), strict where a lax reading
// could be smuggled past a front proxy: one Content-Length, no chunked or encoded bodies, no folded lines.
#include "http/request_head.h"

#include <algorithm>
#include <charconv>

namespace pawvella::server {

namespace {

constexpr std::string_view kTokenChars = "!#$%&'*+-.^_`|~";

// The cast matters: isalnum is undefined for negative char values.
bool is_token(std::string_view text) {
  if (text.empty()) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || kTokenChars.find(c) != std::string_view::npos;
  });
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Compares whole comma-separated items, ignoring case in the list only, so `token` must be lower
// case; "closed" does not match "close".
bool has_token(std::string_view list, std::string_view token) {
  while (!list.empty()) {
    const size_t comma = list.find(',');
    if (lower(trim(list.substr(0, comma))) == token) return true;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

HeadParse refused(int status) { return HeadParse{HeadState::kRefused, 0, status}; }

}  // namespace

// Names are stored in lower case, so `name` must be too. The first match wins, and the view lasts
// only as long as the stored field.
std::optional<std::string_view> RequestHead::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (key == name) return value;
  }
  return std::nullopt;
}

HeadParse parse_request_head(std::string_view data, const HeadLimits& limits, RequestHead& out) {
  // Blank lines before a request are allowed (RFC 9112 2.2).
  size_t start = 0;
  while (start + 1 < data.size() && data[start] == '\r' && data[start + 1] == '\n') start += 2;
  const size_t end = data.find("\r\n\r\n", start);
  if (end == std::string_view::npos) {
    // An unfinished head past the limit is refused here, so a client cannot make the buffer grow
    // by never sending the blank line.
    return data.size() > limits.max_bytes ? refused(431) : HeadParse{};
  }
  if (end + 4 > limits.max_bytes) return refused(431);
  // Keeps the last field's own CRLF, so every line in `head` ends in one and the searches for it
  // below cannot fail. With no fields, removing the request line leaves `head` empty.
  std::string_view head = data.substr(start, end + 2 - start);

  // Clears what an earlier request left in `out`; after a refusal below it may be partly filled.
  out = RequestHead{};
  const size_t line_end = head.find("\r\n");
  const std::string_view line = head.substr(0, line_end);
  const size_t sp1 = line.find(' ');
  const size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
  // Exactly two spaces are accepted: "GET /a b HTTP/1.1" gets 400.
  if (sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos) return refused(400);
  const std::string_view method = line.substr(0, sp1);
  const std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  const std::string_view version = line.substr(sp2 + 1);
  // Only targets starting with a slash pass, so "*" and absolute URLs are refused.
  if (!is_token(method) || target.empty() || target.front() != '/') return refused(400);
  if (version == "HTTP/1.1") {
    out.minor_version = 1;
  } else if (version == "HTTP/1.0") {
    out.minor_version = 0;
  } else {
    return refused(version.rfind("HTTP/", 0) == 0 ? 505 : 400);
  }
  if (std::any_of(target.begin(), target.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x20; })) {
    return refused(400);
  }
  out.method = std::string(method);
  // The path stays percent-encoded. For "/a?b=1#c" the path is "/a" and the query "b=1": mark is 2
  // and the '#' is at 6, which leaves 3 characters.
  out.path = std::string(target.substr(0, target.find_first_of("?#")));
  if (const size_t mark = target.find('?'); mark != std::string_view::npos) {
    out.query = std::string(target.substr(mark + 1, target.find('#') == std::string_view::npos
                                                          ? std::string_view::npos
                                                          : target.find('#') - mark - 1));
  }

  std::optional<std::string_view> length;
  head.remove_prefix(line_end + 2);
  while (!head.empty()) {
    const size_t eol = head.find("\r\n");
    const std::string_view field = head.substr(0, eol);
    head.remove_prefix(eol + 2);
    const size_t colon = field.find(':');
    // The token check also refuses a space before the colon and a folded line, whose leading space
    // would be part of the name.
    if (colon == std::string_view::npos || !is_token(field.substr(0, colon))) return refused(400);
    if (out.headers.size() >= limits.max_headers) return refused(431);
    const std::string_view value = trim(field.substr(colon + 1));
    // The split was on CRLF pairs, so a lone CR or LF can still be inside a value.
    if (std::any_of(value.begin(), value.end(), [](char c) { return c == '\0' || c == '\r' || c == '\n'; })) {
      return refused(400);
    }
    std::string name = lower(field.substr(0, colon));
    if (name == "content-length") {
      // Repeats pass only when their text is identical: "5" and "5" do, "5" and "05" do not.
      // `length` views the input, not out.headers, so growth of that list cannot invalidate it.
      if (length && *length != value) return refused(400);
      length = value;
    }
    out.headers.emplace_back(std::move(name), std::string(value));
  }
  // Refused even beside a Content-Length, so there is never a choice between two body lengths.
  if (out.header("transfer-encoding")) return refused(411);
  if (const auto coding = out.header("content-encoding"); coding && lower(*coding) != "identity") return refused(415);
  if (length) {
    uint64_t n = 0;
    const auto [ptr, ec] = std::from_chars(length->data(), length->data() + length->size(), n);
    // The digits must fill the whole value: "+5", "12a" and "5, 5" get 400, as does a number
    // beyond 64 bits.
    if (length->empty() || ec != std::errc() || ptr != length->data() + length->size()) return refused(400);
    out.content_length = n;
  }
  const auto connection = out.header("connection");
  // HTTP/1.1 stays open unless told "close"; HTTP/1.0 closes unless told "keep-alive".
  out.keep_alive = out.minor_version == 1 ? !(connection && has_token(*connection, "close"))
                                          : connection && has_token(*connection, "keep-alive");
  // Counted from the start of `data`, skipped blank lines included, so the body begins at this
  // offset.
  return HeadParse{HeadState::kDone, end + 4, 0};
}

namespace {

// %XX escapes decoded; none when one is malformed or decodes to a NUL (or a slash when refused).
std::optional<std::string> percent_decode(std::string_view text, bool refuse_slash) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    unsigned value = 0;
    if (i + 2 >= text.size()) return std::nullopt;
    const auto [ptr, ec] = std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
    // The pointer check demands two hex digits, since "%4g" would otherwise parse as 4.
    if (ec != std::errc() || ptr != text.data() + i + 3 || value == 0 || (refuse_slash && value == '/')) {
      return std::nullopt;
    }
    out.push_back(static_cast<char>(value));
    i += 2;
  }
  return out;
}

}  // namespace

// The first pair with the name decides, and names are compared without decoding. Both "flag" and
// "flag=" give an empty string; a malformed value gives none, just like a missing name.
std::optional<std::string> query_param(std::string_view query, std::string_view name) {
  while (!query.empty()) {
    const size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    const size_t eq = pair.find('=');
    if (pair.substr(0, eq) != name) continue;
    if (eq == std::string_view::npos) return std::string();
    std::string value(pair.substr(eq + 1));
    // Must come before decoding, so an escaped plus survives: "a+b%2Bc" becomes "a b+c".
    std::replace(value.begin(), value.end(), '+', ' ');
    return percent_decode(value, false);
  }
  return std::nullopt;
}

// An escaped slash is refused because decoding it would put a separator inside one segment. A '+'
// stays a plus here.
std::optional<std::string> decode_path_segment(std::string_view text) { return percent_decode(text, true); }

}  // namespace pawvella::server
