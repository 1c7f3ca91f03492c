/*
 * Drives one client socket to the test server, with TLS on top or as plain TCP when no handshake
 * is asked for. The constructor sets everything up and records the outcome in connected_, without
 * throwing on a failed connection. Incoming data passes through read_some(), which sets eof_ once
 * the stream ends or fails; after that, sending and reading both refuse. Bytes that read_reply()
 * takes beyond one reply wait in pending_ for the next read, while the const probes look at the
 * socket without consuming anything.
 */
#include "raw_tls.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace pawvella::testing {

RawTls::RawTls(const ServerProcess& server, const TlsOptions& options) {
  // The server may close first on purpose; a write then must fail, not end the test.
  signal(SIGPIPE, SIG_IGN);
  fd_ = socket(AF_INET, SOCK_STREAM, 0);
  const int on = 1;
  // Sends small writes at once instead of holding them back to merge, so partial requests arrive
  // in the pieces the test wrote.
  setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  if (options.receive_buffer > 0) {
    // Set before connect, because the TCP handshake settles the window scaling from it.
    setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &options.receive_buffer, sizeof options.receive_buffer);
  }
  if (options.arrival_time) setsockopt(fd_, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  inet_pton(AF_INET, options.source.c_str(), &from.sin_addr);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(server.port()));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The source port is left 0, so the kernel picks a free one. On failure connected_ stays false
  // and close() still releases the socket.
  if (bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
      connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    return;
  }
  // Bounds each blocking receive at 10 seconds, so a silent server cannot hang the handshake or a
  // plain recv.
  timeval wait{10, 0};
  setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  if (!options.handshake) {
    connected_ = true;
    return;
  }
  ctx_ = SSL_CTX_new(TLS_client_method());
  SSL_CTX_load_verify_locations(ctx_, server.ca_file().c_str(), nullptr);
  SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, nullptr);
  if (options.max_version != 0) SSL_CTX_set_max_proto_version(ctx_, options.max_version);
  // This list covers TLS 1.2 and below; TLS 1.3 suites are not affected by it.
  if (!options.ciphers.empty()) SSL_CTX_set_cipher_list(ctx_, options.ciphers.c_str());
  ssl_ = SSL_new(ctx_);
  SSL_set_fd(ssl_, fd_);
  connected_ = SSL_connect(ssl_) == 1;
  ERR_clear_error();
  // Reads wait by poll with their own deadlines; a TLS record without data (a session ticket) must not
  // block them.
  fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
}

RawTls::~RawTls() { close(); }

// Sends no TLS close notice, so the server sees just the TCP connection end. SSL_free leaves a
// descriptor given by SSL_set_fd open, hence the separate close. The reset fields make a second
// call harmless, as when the destructor follows an explicit close.
void RawTls::close() {
  if (ssl_) SSL_free(ssl_);
  if (ctx_) SSL_CTX_free(ctx_);
  if (fd_ >= 0) ::close(fd_);
  ssl_ = nullptr;
  ctx_ = nullptr;
  fd_ = -1;
  connected_ = false;
}

std::string RawTls::protocol() const { return ssl_ && connected_ ? SSL_get_version(ssl_) : ""; }
std::string RawTls::cipher() const { return ssl_ && connected_ ? SSL_get_cipher_name(ssl_) : ""; }

// True only when all bytes were handed over. Over TLS, a call that cannot proceed waits up to 10
// seconds for the direction OpenSSL names and then repeats with the same buffer, as SSL_write
// requires.
bool RawTls::send(std::string_view bytes) {
  if (!connected_ || eof_) return false;
  if (!ssl_) return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  while (true) {
    const int n = SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size()));
    const int error = n > 0 ? SSL_ERROR_NONE : SSL_get_error(ssl_, n);
    // The error queue belongs to the thread, and an entry left in it could make SSL_get_error
    // misjudge a later call. The result must be fetched before clearing.
    ERR_clear_error();
    if (n > 0) return n == static_cast<int>(bytes.size());
    if (error != SSL_ERROR_WANT_WRITE && error != SSL_ERROR_WANT_READ) return false;
    pollfd p{fd_, static_cast<short>(error == SSL_ERROR_WANT_WRITE ? POLLOUT : POLLIN), 0};
    if (poll(&p, 1, 10000) <= 0) return false;
  }
}

// True means that reading may go on, not that bytes were added to out. False means the deadline
// passed or the stream ended, and eof_ tells which.
bool RawTls::read_some(std::chrono::steady_clock::time_point deadline, std::string& out) {
  if (!connected_ || eof_) return false;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) return false;
  // Bytes already decrypted inside OpenSSL do not show up in poll, so waiting for the socket then
  // could stall with data at hand.
  if (!ssl_ || SSL_pending(ssl_) == 0) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
  }
  char buffer[16384];
  const int n = ssl_ ? SSL_read(ssl_, buffer, sizeof buffer) : static_cast<int>(::recv(fd_, buffer, sizeof buffer, 0));
  const int error = !ssl_ || n > 0 ? SSL_ERROR_NONE : SSL_get_error(ssl_, n);
  ERR_clear_error();
  if (n <= 0) {
    // The socket had data but no complete application bytes, such as a session ticket; the
    // caller's loop comes back with the same deadline.
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) return true;
    eof_ = true;
    return false;
  }
  out.append(buffer, static_cast<size_t>(n));
  return true;
}

std::string RawTls::read_all(std::chrono::milliseconds wait) {
  std::string out = std::move(pending_);
  pending_.clear();
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (read_some(deadline, out)) {
  }
  return out;
}

std::string RawTls::read_reply(std::chrono::milliseconds wait) {
  std::string out = std::move(pending_);
  pending_.clear();
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (true) {
    if (const size_t end = out.find("\r\n\r\n"); end != std::string::npos) {
      size_t length = 0;
      // Only a match inside the head counts, so the same text in a body is ignored. The name and
      // its space take 16 characters, and without the field the body length is 0.
      if (const size_t at = out.find("Content-Length: "); at != std::string::npos && at < end) {
        length = std::stoul(out.substr(at + 16));
      }
      // With the blank line at 60 and a length of 12, the reply ends at 76; if 80 bytes came, the
      // last 4 go to pending_.
      if (out.size() >= end + 4 + length) {
        pending_ = out.substr(end + 4 + length);
        out.resize(end + 4 + length);
        return out;
      }
    }
    if (!read_some(deadline, out)) return out;
  }
}

bool RawTls::closed_within(std::chrono::milliseconds wait) {
  if (!connected_) return true;
  (void)read_all(wait);
  return eof_;
}

bool RawTls::readable_within(std::chrono::milliseconds wait) {
  if (fd_ < 0) return false;
  // Bytes held in pending_ or inside OpenSSL have left the socket, so poll alone would miss them.
  if (!pending_.empty() || (ssl_ && SSL_pending(ssl_) > 0)) return true;
  pollfd p{fd_, POLLIN, 0};
  return poll(&p, 1, static_cast<int>(wait.count())) > 0 && (p.revents & POLLIN) != 0;
}

size_t RawTls::unread_bytes() const {
  int n = 0;
  // Counts what the kernel holds, not bytes already in OpenSSL or pending_.
  return fd_ >= 0 && ioctl(fd_, FIONREAD, &n) == 0 && n > 0 ? static_cast<size_t>(n) : 0;
}

bool RawTls::peer_closed() const {
  if (fd_ < 0) return true;
  // POLLRDHUP reports the server's end even while unread data is queued, which a read would show
  // only after draining it. The zero timeout makes this an instant check.
  pollfd p{fd_, POLLRDHUP, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

std::optional<std::chrono::nanoseconds> RawTls::arrival() const {
  if (fd_ < 0) return std::nullopt;
  char byte = 0;
  iovec data{&byte, 1};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
  msghdr message{};
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  // Peeking at one byte delivers the timestamp message and leaves the byte queued. MSG_DONTWAIT
  // matters for plain connections, whose socket still blocks.
  if (recvmsg(fd_, &message, MSG_PEEK | MSG_DONTWAIT) != 1) return std::nullopt;
  for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
      timespec at{};
      // Copied because the control data is not guaranteed to be aligned for a timespec.
      std::memcpy(&at, CMSG_DATA(c), sizeof at);
      return std::chrono::seconds(at.tv_sec) + std::chrono::nanoseconds(at.tv_nsec);
    }
  }
  return std::nullopt;
}

std::string request_head(const std::string& method, const std::string& path, const std::string& extra) {
  // The last CRLF is the blank line that ends the head, so a body can follow directly.
  return method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "\r\n";
}

}  // namespace pawvella::testing
