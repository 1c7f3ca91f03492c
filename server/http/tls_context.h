// The server's TLS settings: TLS 1.2 with forward-secret AEAD suites only, TLS 1.3 preferred, whatever the
// system's OpenSSL defaults say.
#pragma once

#include <memory>
#include <string>
#include <variant>

typedef struct ssl_ctx_st SSL_CTX;

namespace pawvella::server {

struct TlsContextFree {
  void operator()(SSL_CTX* ctx) const;
};
using TlsContext = std::unique_ptr<SSL_CTX, TlsContextFree>;

// The context with the certificate chain and key loaded, or why it could not be made.
[[nodiscard]] std::variant<TlsContext, std::string> make_tls_context(const std::string& cert_file,
                                                                     const std::string& key_file);

}  // namespace pawvella::server
