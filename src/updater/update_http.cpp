/*
 * Performs one blocking HTTPS GET with libcurl and gives back the answer or an error text. A
 * Transfer on the stack ties the parts together: the header callback notes the status phrase and
 * length in it, and the body callback enforces the size limit, reports accepted chunks and
 * collects the bytes. Once curl returns, the recorded flags tell a real failure from a transfer
 * that was stopped on purpose because the status was outside 2xx.
 */
#include "updater/update_http.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include <curl/curl.h>

namespace pawvella {
namespace {

struct Transfer {
  const UpdateHttpGet* request = nullptr;
  CURL* easy = nullptr;
  long status = 0;
  std::string phrase;
  std::optional<uint64_t> content_length;
  std::string body;
  uint64_t received = 0;
  // Set when the body callback stopped the transfer over its status; curl then reports a write
  // error that is not a failure of the request.
  bool refused_status = false;
  std::optional<std::string> failure;
};

std::string_view trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

bool is_success(long status) { return status >= 200 && status <= 299; }

// Curl calls this per header line, status lines included. The text is not null-terminated, hence
// the view with an explicit length.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  if (line.rfind("HTTP/", 0) == 0) {
    // A new response (after a redirect or an interim answer): forget the last one's headers.
    transfer->content_length.reset();
    // In "HTTP/1.1 404 Not Found" the spaces are at 8 and 12, which leaves "Not Found". A line
    // without a second space gives an empty phrase.
    const size_t code_at = line.find(' ');
    const size_t phrase_at = code_at == std::string_view::npos ? code_at : line.find(' ', code_at + 1);
    transfer->phrase = phrase_at == std::string_view::npos ? "" : std::string(trim(line.substr(phrase_at + 1)));
  } else if (const size_t colon = line.find(':'); colon != std::string_view::npos) {
    std::string name(trim(line.substr(0, colon)));
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    // A repeated header overwrites the earlier value, and an unreadable one leaves the length
    // unknown instead of failing the request.
    if (name == "content-length") transfer->content_length = parse_content_length(trim(line.substr(colon + 1)));
  }
  // Any other count would make curl abort the transfer.
  return size * count;
}

// Returning 0 for a non-empty chunk makes curl stop with a write error; both early exits rely on
// this and first record why.
size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const size_t length = size * count;
  // Asked here because the status already decides about the first chunk, long before
  // curl_easy_perform returns.
  curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &transfer->status);
  if (!is_success(transfer->status)) {
    transfer->refused_status = true;
    return 0;  // the status is all the caller needs
  }
  const uint64_t limit = transfer->request->max_bytes;
  // An announced length over the limit stops at the first chunk, and the running sum catches a
  // missing or too small one. With a limit of 100 and 90 received, 10 more bytes pass and 11 are
  // refused. This has to precede the reserve below, which trusts the announced length.
  if ((transfer->content_length && *transfer->content_length > limit) || transfer->received + length > limit) {
    transfer->failure = "the answer is larger than " + std::to_string(limit) + " bytes";
    return 0;
  }
  // One allocation for a download of known size, so memory stays near the file's own size.
  if (transfer->body.empty() && transfer->content_length) transfer->body.reserve(*transfer->content_length);
  transfer->received += length;
  if (transfer->request->on_chunk) transfer->request->on_chunk(length, transfer->content_length);
  transfer->body.append(data, length);
  return length;
}

}  // namespace

// An empty result means "length unknown", not an error. "+42" gives 42; "++42", "-1", "42, 42" and
// numbers beyond 64 bits give nothing, since from_chars must consume the whole value without
// overflow.
std::optional<uint64_t> parse_content_length(std::string_view value) {
  for (char c : value)
    if (c < 0x21 || c > 0x7e) return std::nullopt;
  if (!value.empty() && value.front() == '+') value.remove_prefix(1);
  if (value.empty()) return std::nullopt;
  uint64_t out = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), out);
  if (error != std::errc() || end != value.data() + value.size()) return std::nullopt;
  return out;
}

// The table wins over the server's wording: 404 with the phrase "Gone Fishing" still reads "404
// Not Found". An unlisted 599 shows the server's phrase, or the placeholder if that is empty.
std::string http_status_text(long status, std::string_view server_phrase) {
  static constexpr std::pair<long, const char*> kReasons[] = {
      {200, "OK"}, {201, "Created"}, {202, "Accepted"}, {203, "Non Authoritative Information"},
      {204, "No Content"}, {205, "Reset Content"}, {206, "Partial Content"}, {300, "Multiple Choices"},
      {301, "Moved Permanently"}, {302, "Found"}, {303, "See Other"}, {304, "Not Modified"},
      {307, "Temporary Redirect"}, {308, "Permanent Redirect"}, {400, "Bad Request"}, {401, "Unauthorized"},
      {402, "Payment Required"}, {403, "Forbidden"}, {404, "Not Found"}, {405, "Method Not Allowed"},
      {406, "Not Acceptable"}, {407, "Proxy Authentication Required"}, {408, "Request Timeout"},
      {409, "Conflict"}, {410, "Gone"}, {411, "Length Required"}, {412, "Precondition Failed"},
      {413, "Payload Too Large"}, {414, "URI Too Long"}, {415, "Unsupported Media Type"},
      {416, "Range Not Satisfiable"}, {417, "Expectation Failed"}, {418, "I'm a teapot"},
      {421, "Misdirected Request"}, {422, "Unprocessable Entity"}, {425, "Too Early"}, {426, "Upgrade Required"},
      {428, "Precondition Required"}, {429, "Too Many Requests"}, {431, "Request Header Fields Too Large"},
      {451, "Unavailable For Legal Reasons"}, {500, "Internal Server Error"}, {501, "Not Implemented"},
      {502, "Bad Gateway"}, {503, "Service Unavailable"}, {504, "Gateway Timeout"},
      {505, "HTTP Version Not Supported"}, {507, "Insufficient Storage"}, {511, "Network Authentication Required"},
  };
  for (const auto& [code, reason] : kReasons)
    if (code == status) return std::to_string(status) + " " + reason;
  return std::to_string(status) + " " + (server_phrase.empty() ? "<unknown status code>" : std::string(server_phrase));
}

std::variant<UpdateHttpAnswer, std::string> update_http_get(const UpdaterSettings& settings,
                                                            const UpdateHttpGet& request) {
  CURL* easy = curl_easy_init();
  if (!easy) return std::string("cannot create an HTTP request");
  Transfer transfer;
  transfer.request = &request;
  transfer.easy = easy;
  // Starts empty, so that an error without details can be told apart and falls back to
  // curl_easy_strerror.
  char error_text[CURL_ERROR_SIZE] = {0};
  const std::string accept = "Accept: " + request.accept;
  // Curl does not copy this list, so it is freed only after the handle has been cleaned up.
  curl_slist* headers = curl_slist_append(nullptr, accept.c_str());

  curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
  // Keeps curl from using signals for its time-outs, which would affect the whole process and its
  // other threads.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
  // Redirects are held to https as well; one pointing to http fails the request.
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(easy, CURLOPT_USERAGENT, kUpdaterUserAgent);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!settings.extra_ca_file.empty()) {
    // The extra roots as the bundle, the system's through its hashed folder.
    curl_easy_setopt(easy, CURLOPT_CAINFO, settings.extra_ca_file.c_str());
    curl_easy_setopt(easy, CURLOPT_CAPATH, "/etc/ssl/certs");
  }
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connect_timeout.count()));
  if (request.total_timeout.count() > 0)
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(request.total_timeout.count()));
  // Ends a transfer that stays below the given speed for the whole window. Without a total
  // time-out, a slow but steady download may take as long as it needs.
  if (request.stall_guard) {
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, settings.stall_bytes_per_second);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(settings.stall_window.count()));
  }
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &on_header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_text);

  const CURLcode code = curl_easy_perform(easy);
  // Still 0 when the body callback never ran, as with an empty 204 answer. The handle must be
  // asked before its cleanup.
  if (transfer.status == 0) curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &transfer.status);
  curl_easy_cleanup(easy);
  curl_slist_free_all(headers);

  // Checked first: curl only knows of a write error here, while this text names the limit.
  if (transfer.failure) return *transfer.failure;
  if (code != CURLE_OK && !transfer.refused_status) {
    std::string text = error_text[0] ? error_text : curl_easy_strerror(code);
    return "error sending request for url (" + request.url + "): " + text;
  }
  UpdateHttpAnswer answer;
  answer.status = transfer.status;
  answer.status_text = http_status_text(transfer.status, transfer.phrase);
  answer.content_length = transfer.content_length;
  if (is_success(transfer.status)) answer.body = std::move(transfer.body);
  return answer;
}

}  // namespace pawvella
