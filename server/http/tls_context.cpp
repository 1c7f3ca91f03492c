/*
 * Builds an OpenSSL server context in a fixed order: protocol versions with their cipher and group
 * lists, then options and modes, then the certificate chain and key. The first step whose result
 * is checked and fails ends the build with a text taken from OpenSSL's error queue, and the owning
 * pointer frees the half-built context on that return.
 */
#include "http/tls_context.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

namespace pawvella::server {

namespace {

// TLS 1.2: ephemeral (EC)DH key exchange with GCM or ChaCha20-Poly1305 only. TLS 1.3 suites are all AEAD
// with forward secrecy.
constexpr const char* kTls12Ciphers =
    "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:ECDHE-ECDSA-AES256-GCM-SHA384:"
    "ECDHE-RSA-AES256-GCM-SHA384:ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305";
constexpr const char* kTls13Suites = "TLS_AES_128_GCM_SHA256:TLS_AES_256_GCM_SHA384:TLS_CHACHA20_POLY1305_SHA256";
constexpr const char* kGroups = "X25519:P-256:P-384";

// Takes the oldest entry of the calling thread's error queue, then empties the queue so a later
// failure cannot report leftovers of this one.
std::string last_error() {
  const unsigned long code = ERR_get_error();
  char text[256] = {};
  ERR_error_string_n(code, text, sizeof text);
  ERR_clear_error();
  return text;
}

}  // namespace

void TlsContextFree::operator()(SSL_CTX* ctx) const { SSL_CTX_free(ctx); }

std::variant<TlsContext, std::string> make_tls_context(const std::string& cert_file, const std::string& key_file) {
  TlsContext ctx(SSL_CTX_new(TLS_server_method()));
  if (!ctx) return "cannot create the TLS context: " + last_error();
  SSL_CTX* c = ctx.get();
  // OpenSSL keeps TLS 1.2 ciphers and TLS 1.3 suites in separate lists, so both have to be set.
  const bool set = SSL_CTX_set_min_proto_version(c, TLS1_2_VERSION) == 1 &&
                   SSL_CTX_set_max_proto_version(c, TLS1_3_VERSION) == 1 &&
                   SSL_CTX_set_cipher_list(c, kTls12Ciphers) == 1 && SSL_CTX_set_ciphersuites(c, kTls13Suites) == 1 &&
                   SSL_CTX_set1_groups_list(c, kGroups) == 1;
  if (!set) return "cannot set the TLS versions and ciphers: " + last_error();
  SSL_CTX_set_options(c, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION | SSL_OP_CIPHER_SERVER_PREFERENCE |
                             SSL_OP_NO_SSLv3 | SSL_OP_NO_TLSv1 | SSL_OP_NO_TLSv1_1);
  // Replies are written in pieces from a buffer that may move; idle connections give their buffers back.
  SSL_CTX_set_mode(c, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER | SSL_MODE_RELEASE_BUFFERS);
  // The chain file starts with the server's own certificate, followed by any intermediates. A key
  // that does not belong to it is refused here, not at the first handshake.
  if (SSL_CTX_use_certificate_chain_file(c, cert_file.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(c, key_file.c_str(), SSL_FILETYPE_PEM) != 1 || SSL_CTX_check_private_key(c) != 1) {
    return "cannot load the TLS certificate " + cert_file + " or key " + key_file + ": " + last_error();
  }
  return ctx;
}

}  // namespace pawvella::server
