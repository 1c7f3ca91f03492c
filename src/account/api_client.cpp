#include "account/api_client.h"

#include <cstdlib>
#include <mutex>
#include <vector>

#include <curl/curl.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sodium.h>

#include "account/account_manager.h"
#include "util/atomic_file.h"
#include "util/json_strict.h"
#include "util/log.h"

namespace pawvella {
namespace {

constexpr size_t kMaxCaFileBytes = 4 * 1024 * 1024;

const char* method_name(HttpMethod method) {
  switch (method) {
    case HttpMethod::kGet:
      return "GET";
    case HttpMethod::kPost:
      return "POST";
    case HttpMethod::kPut:
      return "PUT";
    case HttpMethod::kDelete:
      return "DELETE";
    case HttpMethod::kPatch:
      return "PATCH";
  }
  return "GET";
}

std::string join_address(std::string base, const std::string& path) {
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + path;
}

struct ReplyBuffer {
  std::string bytes;
  size_t limit = 0;
  bool overflowed = false;
};

size_t collect_reply(char* data, size_t size, size_t count, void* user) {
  auto* buffer = static_cast<ReplyBuffer*>(user);
  const size_t length = size * count;
  if (buffer->bytes.size() + length > buffer->limit) {
    buffer->overflowed = true;
    return 0;  // ends the transfer with a write error
  }
  buffer->bytes.append(data, length);
  return length;
}

void free_certificates(std::vector<X509*>& certificates) {
  for (X509* certificate : certificates) X509_free(certificate);
  certificates.clear();
}

std::optional<std::string> load_certificates(const std::string& file, std::vector<X509*>& out) {
  auto text = read_file(file, kMaxCaFileBytes, LinkPolicy::kFollow);
  if (!text) return "cannot read the CA file " + file;
  BIO* bio = BIO_new_mem_buf(text->data(), static_cast<int>(text->size()));
  if (!bio) return std::string("cannot read the CA file");
  while (X509* certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) out.push_back(certificate);
  BIO_free(bio);
  if (out.empty()) return "no certificate in the CA file " + file;
  return std::nullopt;
}

CURLcode add_extra_roots(CURL*, void* ssl_context, void* user) {
  auto* certificates = static_cast<const std::vector<X509*>*>(user);
  X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(ssl_context));
  for (X509* certificate : *certificates) X509_STORE_add_cert(store, certificate);  // a duplicate is harmless
  return CURLE_OK;
}

}  // namespace

std::string api_busy_text(unsigned status) {
  return "服务器暂时繁忙（HTTP " + std::to_string(status) + "），请稍后重试";
}

void install_tls_crypto_provider() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

ApiConfig ApiConfig::from_environment() {
  ApiConfig config;
  auto base_from = [](const char* name, std::string& base) {
    const char* value = std::getenv(name);
    if (!value || !*value) return;
    if (std::string_view(value).rfind("https://", 0) != 0) {
      log_line(std::string(name) + " is not an https address; the built-in base is used");
      return;
    }
    base = value;
  };
  base_from("PAWVELLA_API_BASE_PRIMARY", config.primary_base);
  base_from("PAWVELLA_API_BASE_SECONDARY", config.secondary_base);
  if (const char* ca = std::getenv("PAWVELLA_API_EXTRA_CA_FILE"); ca && *ca) config.extra_ca_file = ca;
  return config;
}

// One client set-up: a shared connection, TLS session and name cache, built once.
struct ApiClient::Cell {
  ClientSetup setup = ClientSetup::kSystemProxy;
  std::once_flag built;
  std::optional<std::string> build_error;
  CURLSH* share = nullptr;
  std::mutex locks[CURL_LOCK_DATA_LAST];
  std::vector<X509*> extra_roots;

  ~Cell() {
    if (share) curl_share_cleanup(share);
    free_certificates(extra_roots);
  }

  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<Cell*>(user)->locks[data].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* user) { static_cast<Cell*>(user)->locks[data].unlock(); }

  void build(const ApiConfig& config) {
    if (config.build_check) {
      if (auto failure = config.build_check(setup)) {
        build_error = kApiClientBuildFailedPrefix + *failure;
        return;
      }
    }
    if (!config.extra_ca_file.empty()) {
      if (auto failure = load_certificates(config.extra_ca_file, extra_roots)) {
        build_error = kApiClientBuildFailedPrefix + *failure;
        return;
      }
    }
    share = curl_share_init();
    if (!share) {
      build_error = std::string(kApiClientBuildFailedPrefix) + "cannot create the connection cache";
      return;
    }
    curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &Cell::lock);
    curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &Cell::unlock);
    curl_share_setopt(share, CURLSHOPT_USERDATA, this);
    for (auto data : {CURL_LOCK_DATA_CONNECT, CURL_LOCK_DATA_SSL_SESSION, CURL_LOCK_DATA_DNS}) {
      if (CURLSHcode code = curl_share_setopt(share, CURLSHOPT_SHARE, data); code != CURLSHE_OK) {
        build_error = kApiClientBuildFailedPrefix + std::string(curl_share_strerror(code));
        return;
      }
    }
  }
};

namespace {

enum class AttemptOutcome { kAnswered, kNoAnswer, kTimedOut, kBusy, kUnreadable };

struct Attempt {
  AttemptOutcome outcome = AttemptOutcome::kNoAnswer;
  long status = 0;
  nlohmann::json reply;
  std::string text;
};

bool body_fits(const ApiRequest& request, const std::string& body, nlohmann::json& out) {
  StrictJsonLimits limits;
  limits.allow_duplicate_keys = !request.reject_duplicate_keys;
  auto parsed = parse_json_strict(body, limits);
  if (!std::holds_alternative<nlohmann::json>(parsed)) return false;
  out = std::move(std::get<nlohmann::json>(parsed));
  return !request.fits || request.fits(out);
}

struct Exchange {
  CURLcode code = CURLE_FAILED_INIT;
  long status = 0;
  ReplyBuffer reply;
};

Exchange exchange_once(const ApiClient::Cell& cell, const ApiConfig& config, const std::string& address,
                       const ApiRequest& request, const std::string& body_text) {
  Exchange exchange;
  exchange.reply.limit = config.max_reply_bytes;
  ReplyBuffer& reply = exchange.reply;
  CURL* easy = curl_easy_init();
  if (!easy) return exchange;
  curl_slist* headers = nullptr;
  std::string authorization;
  if (request.session_token) {
    authorization = "authorization: Bearer " + *request.session_token;
    headers = curl_slist_append(headers, authorization.c_str());
  }
  // A bodiless POST still says it has no body (else the server waits for one), without a content type.
  const bool has_body = request.body || request.body_text;
  const bool empty_body = !has_body && request.method != HttpMethod::kGet && request.method != HttpMethod::kDelete;
  if (has_body) headers = curl_slist_append(headers, "content-type: application/json");
  if (empty_body) headers = curl_slist_append(headers, "Content-Type:");
  headers = curl_slist_append(headers, "Expect:");

  curl_easy_setopt(easy, CURLOPT_URL, address.c_str());
  curl_easy_setopt(easy, CURLOPT_SHARE, cell.share);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(easy, CURLOPT_USERAGENT, kApiUserAgent);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(config.connect_timeout.count()));
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  // The system proxy on Linux is the one the environment names; curl reads it, with its bypass list.
  if (cell.setup == ClientSetup::kDirect) curl_easy_setopt(easy, CURLOPT_PROXY, "");
  if (!cell.extra_roots.empty()) {
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &add_extra_roots);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, &cell.extra_roots);
  }
  if (has_body || empty_body) {
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body_text.data());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_text.size()));
  }
  if (request.method != HttpMethod::kGet || has_body)
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method_name(request.method));
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &collect_reply);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &reply);

  exchange.code = curl_easy_perform(easy);
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &exchange.status);
  curl_easy_cleanup(easy);
  curl_slist_free_all(headers);
  sodium_memzero(authorization.data(), authorization.size());
  return exchange;
}

Attempt attempt_once(const ApiClient::Cell& cell, const ApiConfig& config, const std::string& address,
                     const ApiRequest& request, const std::string& body_text) {
  Exchange exchange = exchange_once(cell, config, address, request, body_text);
  const CURLcode code = exchange.code;
  const ReplyBuffer& reply = exchange.reply;
  Attempt attempt;
  attempt.status = exchange.status;

  if (attempt.status <= 0) {
    attempt.outcome = code == CURLE_OPERATION_TIMEDOUT ? AttemptOutcome::kTimedOut : AttemptOutcome::kNoAnswer;
  } else if (attempt.status >= 500) {
    attempt.outcome = AttemptOutcome::kBusy;
  } else if (code != CURLE_OK || reply.overflowed || !body_fits(request, reply.bytes, attempt.reply)) {
    attempt.outcome = AttemptOutcome::kUnreadable;
  } else {
    attempt.outcome = AttemptOutcome::kAnswered;
    attempt.text = std::move(exchange.reply.bytes);
  }
  return attempt;
}

}  // namespace

ApiClient::ApiClient(ApiConfig config) : config_(std::move(config)) {
  install_tls_crypto_provider();
  cells_[0] = std::make_unique<Cell>();
  cells_[1] = std::make_unique<Cell>();
  cells_[1]->setup = ClientSetup::kDirect;
}

ApiClient::~ApiClient() = default;

ApiClient::Cell& ApiClient::cell(ClientSetup setup) const {
  Cell& chosen = *cells_[setup == ClientSetup::kSystemProxy ? 0 : 1];
  std::call_once(chosen.built, [&] { chosen.build(config_); });
  return chosen;
}

namespace {

std::string dump_body(const ApiRequest& request) {
  if (!request.body || request.body_text) return std::string();
  return request.body->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::optional<RawApiReply> ApiClient::send_once(ClientSetup setup, int base_index, const ApiRequest& request) const {
  const Cell& client = cell(setup);
  if (client.build_error) return std::nullopt;
  const std::string& base = base_index == 0 ? config_.primary_base : config_.secondary_base;
  const std::string dumped = dump_body(request);
  Exchange exchange = exchange_once(client, config_, join_address(base, request.path), request,
                                    request.body_text ? *request.body_text : dumped);
  if (exchange.status <= 0 || exchange.code != CURLE_OK || exchange.reply.overflowed) return std::nullopt;
  return RawApiReply{static_cast<uint16_t>(exchange.status), std::move(exchange.reply.bytes)};
}

std::optional<std::string> ApiClient::build_error(ClientSetup setup) const { return cell(setup).build_error; }

ApiResult ApiClient::request(const ApiRequest& request) const {
  std::string body_text = dump_body(request);
  ApiResult result = exchange(request, request.body_text ? *request.body_text : body_text);
  if (request.secret_body) sodium_memzero(body_text.data(), body_text.size());
  return result;
}

ApiResult ApiClient::exchange(const ApiRequest& request, const std::string& body_text) const {
  std::string failure = kApiConnectFailedText;
  for (ClientSetup setup : {ClientSetup::kSystemProxy, ClientSetup::kDirect}) {
    const Cell& client = cell(setup);
    if (client.build_error) continue;  // never reported: the next set-up is tried
    for (const std::string* base : {&config_.primary_base, &config_.secondary_base}) {
      Attempt attempt = attempt_once(client, config_, join_address(*base, request.path), request, body_text);
      switch (attempt.outcome) {
        case AttemptOutcome::kAnswered:
          return ApiResponse{static_cast<uint16_t>(attempt.status), std::move(attempt.reply), std::move(attempt.text)};
        case AttemptOutcome::kNoAnswer:
          failure = kApiConnectFailedText;
          break;
        case AttemptOutcome::kTimedOut:
          failure = kApiTimeoutText;
          break;
        case AttemptOutcome::kBusy:
          failure = api_busy_text(static_cast<unsigned>(attempt.status));
          break;
        case AttemptOutcome::kUnreadable:
          failure = kApiUnexpectedText;
          break;
      }
    }
  }
  return failure;
}

const ApiClient& shared_api_client() {
  static const ApiClient client(ApiConfig::from_environment());
  return client;
}

ApiResult account_api_request(const ApiRequest& request) { return shared_api_client().request(request); }

std::variant<AuthedResponse, std::string> account_authed_request(const ApiClient& client, const AccountManager& manager,
                                                                 ApiRequest request,
                                                                 const std::string& signed_out_text) {
  auto copy = manager.current_session_token(signed_out_text);
  if (auto* text = std::get_if<std::string>(&copy)) return *text;
  auto& session = std::get<PersistedAccountSession>(copy);
  request.session_token = session.session_token;
  auto result = client.request(request);
  sodium_memzero(request.session_token->data(), request.session_token->size());
  if (request.secret_body && request.body) wipe_json_strings(*request.body);
  if (auto* text = std::get_if<std::string>(&result)) return *text;
  auto& response = std::get<ApiResponse>(result);
  return AuthedResponse{std::move(session), response.status, std::move(response.reply), std::move(response.text)};
}

void wipe_json_strings(nlohmann::json& value) {
  if (value.is_string()) {
    auto& text = value.get_ref<std::string&>();
    sodium_memzero(text.data(), text.size());
  } else if (value.is_structured()) {
    for (auto& member : value) wipe_json_strings(member);
  }
}

}  // namespace pawvella
