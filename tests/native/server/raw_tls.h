// A bare TLS connection to the test server from a chosen loopback address, for requests written byte by
// byte: slow, partial, oversized or never finished.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "server_process.h"

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace pawvella::testing {

struct TlsOptions {
  std::string source = "127.0.0.1";  // any 127.x.y.z address: the server sees it as the client's
  bool handshake = true;
  int max_version = 0;      // e.g. TLS1_1_VERSION; 0 for the library's highest
  std::string ciphers;      // TLS 1.2 cipher list; empty for the library's defaults
  int receive_buffer = 0;   // SO_RCVBUF in bytes (a client that never reads takes little); 0 for the default
  bool arrival_time = false;  // the kernel stamps what arrives (see arrival())
};

// Options that differ only by the client's address.
inline TlsOptions from_address(std::string source) {
  TlsOptions options;
  options.source = std::move(source);
  return options;
}

class RawTls {
 public:
  RawTls(const ServerProcess& server, const TlsOptions& options = {});
  ~RawTls();
  RawTls(const RawTls&) = delete;
  RawTls& operator=(const RawTls&) = delete;

  // True when TCP (and TLS, when asked) came up.
  [[nodiscard]] bool connected() const { return connected_; }
  [[nodiscard]] std::string protocol() const;
  [[nodiscard]] std::string cipher() const;
  bool send(std::string_view bytes);
  // Reads until the server closes or `wait` passes; what came.
  std::string read_all(std::chrono::milliseconds wait);
  // Reads one whole reply (head and Content-Length body), or what came until `wait` passed.
  std::string read_reply(std::chrono::milliseconds wait);
  // True when the server ended the connection within `wait` (with or without a reply first).
  bool closed_within(std::chrono::milliseconds wait);
  // True when bytes from the server wait to be read now or arrive within `wait`; nothing is read.
  bool readable_within(std::chrono::milliseconds wait);
  // Bytes from the server that wait to be read, TLS records as they are; and whether the server has ended
  // its side. Neither reads anything.
  [[nodiscard]] size_t unread_bytes() const;
  [[nodiscard]] bool peer_closed() const;
  // When the kernel took in the first bytes not yet read (system clock), with TlsOptions::arrival_time;
  // nothing when none wait. Unlike the moment a poll sees them, this does not move when the test thread is
  // late to look.
  [[nodiscard]] std::optional<std::chrono::nanoseconds> arrival() const;
  void close();

 private:
  SSL_CTX* ctx_ = nullptr;
  SSL* ssl_ = nullptr;
  int fd_ = -1;
  bool connected_ = false;
  bool eof_ = false;
  std::string pending_;  // read past the end of the last reply
  bool read_some(std::chrono::steady_clock::time_point deadline, std::string& out);
};

// A request head for the path with the given extra header lines (each ending in CRLF).
std::string request_head(const std::string& method, const std::string& path, const std::string& extra = {});

}  // namespace pawvella::testing
