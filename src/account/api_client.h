// The product API client: one request routine over two client set-ups (system proxy, then direct) and
// two base addresses, judging only transport and status.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "account/account_records.h"

namespace pawvella {

class AccountManager;

inline constexpr const char* kApiUserAgent = "Pawvella/2.0.0";
inline constexpr const char* kDefaultPrimaryApiBase = "https://pawvella.com/api";
inline constexpr const char* kDefaultSecondaryApiBase = "https://api.pawvella.com";
inline constexpr size_t kMaxApiReplyBytes = 32 * 1024 * 1024;
inline constexpr std::chrono::milliseconds kDefaultApiTimeout{7000};

inline constexpr const char* kApiConnectFailedText = "无法连接帕维账号服务器，请检查网络后重试";
inline constexpr const char* kApiTimeoutText = "连接帕维账号服务器超时，请检查网络或代理后重试";
inline constexpr const char* kApiUnexpectedText = "服务器返回了非预期响应，请稍后重试";
inline constexpr const char* kApiClientBuildFailedPrefix = "初始化网络客户端失败：";
inline constexpr const char* kSignedOutText = "请先登录帕维账号";
inline constexpr const char* kSignedOutLeaderboardText = "请先登录帕维账号后再调整排行隐私设置";

// "服务器暂时繁忙（HTTP 503），请稍后重试"
std::string api_busy_text(unsigned status);

enum class HttpMethod { kGet, kPost, kPut, kDelete, kPatch };
enum class ClientSetup { kSystemProxy, kDirect };

struct ApiConfig {
  std::string primary_base = kDefaultPrimaryApiBase;
  std::string secondary_base = kDefaultSecondaryApiBase;
  // A PEM file of extra trusted roots (self-hosted servers); the system roots stay trusted too.
  std::string extra_ca_file;
  std::chrono::milliseconds connect_timeout{3500};
  size_t max_reply_bytes = kMaxApiReplyBytes;
  // Answers a failure text to make a set-up's build fail (for tests of the fallbacks).
  std::function<std::optional<std::string>(ClientSetup)> build_check;

  // The deployment's settings: PAWVELLA_API_BASE_PRIMARY, PAWVELLA_API_BASE_SECONDARY (https only) and
  // PAWVELLA_API_EXTRA_CA_FILE; the built-in bases otherwise.
  static ApiConfig from_environment();
};

struct ApiRequest {
  HttpMethod method = HttpMethod::kGet;
  std::string path;  // "/v1/…", with an already encoded query
  std::optional<std::string> session_token;
  std::optional<nlohmann::json> body;  // sent compact, keys ascending
  // A body already written as compact JSON text, sent as it is in place of `body` (large bodies).
  std::shared_ptr<const std::string> body_text;
  std::chrono::milliseconds timeout = kDefaultApiTimeout;
  // The reply record: whether a parsed body fits it (empty: any JSON value). Records refuse repeated keys.
  std::function<bool(const nlohmann::json&)> fits;
  bool reject_duplicate_keys = false;
  // The body holds a password: its text is wiped once sent.
  bool secret_body = false;
};

struct ApiResponse {
  uint16_t status = 0;  // always below 500
  nlohmann::json reply;
  std::string text;  // the body as it came, for replies passed on with the server's key order
};

using ApiResult = std::variant<ApiResponse, std::string>;

// An answer as it came, for callers with status rules of their own.
struct RawApiReply {
  uint16_t status = 0;
  std::string body;
};

class ApiClient {
 public:
  explicit ApiClient(ApiConfig config);
  ~ApiClient();
  ApiClient(const ApiClient&) = delete;
  ApiClient& operator=(const ApiClient&) = delete;

  // At most four attempts: (proxy, base 1), (proxy, base 2), (direct, base 1), (direct, base 2); the
  // first readable answer below 500 ends the exchange, else the text of the last attempt.
  ApiResult request(const ApiRequest& request) const;

  // One attempt on one set-up and base (0 or 1), judging nothing: the status and the whole body, or
  // none when the client could not be built, nothing answered or the body broke off.
  std::optional<RawApiReply> send_once(ClientSetup setup, int base_index, const ApiRequest& request) const;
  // The set-up's client, built once; the build's failure text when it could not be built.
  std::optional<std::string> build_error(ClientSetup setup) const;
  // The bases in their order; relative market addresses are joined to the first.
  const std::string& primary_base() const { return config_.primary_base; }

  struct Cell;

 private:
  Cell& cell(ClientSetup setup) const;
  ApiResult exchange(const ApiRequest& request, const std::string& body_text) const;
  ApiConfig config_;
  std::unique_ptr<Cell> cells_[2];
};

// Sets up the TLS library once per process; the app calls it at start, before any thread.
void install_tls_crypto_provider();

// The process-wide client, built on first use from the deployment's settings.
const ApiClient& shared_api_client();
ApiResult account_api_request(const ApiRequest& request);

struct AuthedResponse {
  PersistedAccountSession session;  // the copy the request was made with
  uint16_t status = 0;
  nlohmann::json reply;
  std::string text;
};

// Overwrites every string of the value (a request body that held a password) before it is dropped.
void wipe_json_strings(nlohmann::json& value);

// The request for the signed-in user: fails with `signed_out_text` (sending nothing) when signed out.
std::variant<AuthedResponse, std::string> account_authed_request(const ApiClient& client, const AccountManager& manager,
                                                                 ApiRequest request,
                                                                 const std::string& signed_out_text);

}  // namespace pawvella
