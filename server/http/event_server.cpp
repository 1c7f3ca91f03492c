// Connections move through handshake, head, body, work and write; only the loop thread touches them.
// Workers hand replies back through a queue and an eventfd.
#include "http/event_server.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "util/log.h"

namespace pawvella::server {

namespace {

constexpr size_t kReadChunk = 16 * 1024;
// Bytes read from one connection before the loop turns to the others.
constexpr size_t kReadBudget = 256 * 1024;
constexpr int kMaxWriteCall = 1 << 20;
constexpr int kTickMs = 100;
constexpr auto kStopGrace = std::chrono::seconds(3);
constexpr uint64_t kWakeId = 0;
constexpr uint64_t kListenId = UINT64_MAX;

const char* reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 411: return "Length Required";
    case 413: return "Content Too Large";
    case 415: return "Unsupported Media Type";
    case 422: return "Unprocessable Content";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return status < 400 ? "OK" : status < 500 ? "Bad Request" : "Internal Server Error";
  }
}

std::string peer_address(const sockaddr_storage& address) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, text, sizeof text);
  } else if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address).sin6_addr;
    if (IN6_IS_ADDR_V4MAPPED(&v6)) {
      inet_ntop(AF_INET, &v6.s6_addr[12], text, sizeof text);
    } else {
      inet_ntop(AF_INET6, &v6, text, sizeof text);
    }
  }
  return text;
}

}  // namespace

struct EventServer::Connection {
  enum class Phase { kHandshake, kHead, kBody, kWorking, kWriting };

  uint64_t id = 0;
  int fd = -1;
  SSL* ssl = nullptr;
  std::string address;
  Phase phase = Phase::kHandshake;
  uint32_t events = 0;

  std::string in;  // bytes received and not yet taken
  RequestHead head;
  Admission admission;
  std::string body;
  bool holds_large = false;

  bool request_started = true;  // false while a kept-alive connection waits for its next request
  Clock::time_point started;    // of the request (or the connection, for the first one)
  Clock::time_point idle_since;
  Clock::time_point write_since;

  std::string out;
  size_t out_at = 0;
  bool close_after = false;
};

EventServer::EventServer(ServeLimits limits, Admit admit, std::vector<WorkLane*> lanes, ErrorReply error_reply)
    : limits_(limits), admit_(std::move(admit)), lanes_(std::move(lanes)), error_reply_(std::move(error_reply)) {}

EventServer::~EventServer() {
  for (auto& [id, c] : connections_) {
    SSL_free(c->ssl);
    ::close(c->fd);
  }
  if (listen_fd_ >= 0) ::close(listen_fd_);
  if (epoll_fd_ >= 0) ::close(epoll_fd_);
  if (wake_fd_ >= 0) ::close(wake_fd_);
}

std::variant<int, std::string> EventServer::listen(SSL_CTX* tls, const std::string& host, uint16_t port) {
  tls_ = tls;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (getaddrinfo(host.empty() ? nullptr : host.c_str(), service.c_str(), &hints, &found) != 0 || !found) {
    return "cannot resolve " + host;
  }
  std::string error = "cannot listen on " + host + " port " + service;
  for (addrinfo* a = found; a; a = a->ai_next) {
    const int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, 1024) == 0) {
      listen_fd_ = fd;
      break;
    }
    error += std::string(": ") + std::strerror(errno);
    ::close(fd);
  }
  freeaddrinfo(found);
  if (listen_fd_ < 0) return error;
  sockaddr_storage bound{};
  socklen_t size = sizeof bound;
  getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&bound), &size);
  const int bound_port = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(bound).sin6_port
                                                           : reinterpret_cast<sockaddr_in&>(bound).sin_port);
  epoll_fd_ = epoll_create1(EPOLL_CLOEXEC);
  wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (epoll_fd_ < 0 || wake_fd_ < 0) return std::string("cannot create the event loop: ") + std::strerror(errno);
  epoll_event e{};
  e.events = EPOLLIN;
  e.data.u64 = kListenId;
  epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, listen_fd_, &e);
  e.data.u64 = kWakeId;
  epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, wake_fd_, &e);
  return bound_port;
}

void EventServer::stop() {
  stopping_ = true;
  const uint64_t one = 1;
  if (wake_fd_ >= 0) (void)!write(wake_fd_, &one, sizeof one);
}

EventServer::Counts EventServer::counts() const { return Counts{connection_count_.load(), large_count_.load()}; }

bool EventServer::under_pressure() const { return connections_.size() * 4 >= limits_.max_connections * 3; }

void EventServer::run() {
  std::vector<epoll_event> events(256);
  auto last_tick = Clock::now();
  std::optional<Clock::time_point> stop_at;
  while (true) {
    if (stopping_ && !stop_at) {
      stop_at = Clock::now() + kStopGrace;
      epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, listen_fd_, nullptr);
    }
    if (stop_at) {
      std::vector<uint64_t> idle;
      for (const auto& [id, c] : connections_) {
        if (c->phase != Connection::Phase::kWorking && c->phase != Connection::Phase::kWriting) idle.push_back(id);
      }
      for (uint64_t id : idle) close_connection(id);
      if (connections_.empty() || Clock::now() >= *stop_at) break;
    }
    const int timeout = resume_.empty() ? kTickMs : 0;
    const int n = epoll_wait(epoll_fd_, events.data(), static_cast<int>(events.size()), timeout);
    if (n < 0 && errno != EINTR) {
      log_line(std::string("event loop failed: ") + std::strerror(errno));
      break;
    }
    for (int i = 0; i < n; ++i) {
      const uint64_t id = events[static_cast<size_t>(i)].data.u64;
      if (id == kListenId) {
        accept_all();
      } else if (id == kWakeId) {
        uint64_t value = 0;
        (void)!read(wake_fd_, &value, sizeof value);
        drain_done();
      } else {
        on_event(id, events[static_cast<size_t>(i)].events);
      }
    }
    std::vector<uint64_t> resume;
    resume.swap(resume_);
    for (uint64_t id : resume) {
      if (const auto it = connections_.find(id); it != connections_.end()) pump_read(*it->second);
    }
    const auto now = Clock::now();
    if (now - last_tick >= Millis(kTickMs)) {
      last_tick = now;
      check_deadlines(now);
    }
    connection_count_ = connections_.size();
    large_count_ = large_in_use_;
  }
  for (auto& [id, c] : connections_) {
    SSL_free(c->ssl);
    ::close(c->fd);
  }
  connections_.clear();
  per_address_.clear();
}

void EventServer::accept_all() {
  while (true) {
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    const int fd = accept4(listen_fd_, reinterpret_cast<sockaddr*>(&address), &size, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) log_line(std::string("accept failed: ") + std::strerror(errno));
      return;
    }
    const auto now = Clock::now();
    std::string peer = peer_address(address);
    const auto known = per_address_.find(peer);
    const size_t from_peer = known == per_address_.end() ? 0 : known->second;
    if (from_peer >= limits_.per_address || (connections_.size() >= limits_.max_connections && !make_room(now))) {
      ::close(fd);
      continue;
    }
    SSL* ssl = SSL_new(tls_);
    if (!ssl || SSL_set_fd(ssl, fd) != 1) {
      SSL_free(ssl);
      ::close(fd);
      continue;
    }
    ++per_address_[peer];
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    SSL_set_accept_state(ssl);
    auto c = std::make_unique<Connection>();
    c->id = next_id_++;
    c->fd = fd;
    c->ssl = ssl;
    c->address = std::move(peer);
    c->started = now;
    Connection& ref = *c;
    connections_.emplace(c->id, std::move(c));
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.u64 = ref.id;
    epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, fd, &e);
    ref.events = EPOLLIN;
    cut_slow(now);
  }
}

// At the connection limit: the connection waiting longest without a complete request goes.
bool EventServer::make_room(Clock::time_point now) {
  uint64_t victim = 0;
  Clock::time_point oldest = now;
  for (const auto& [id, c] : connections_) {
    if (c->phase == Connection::Phase::kWorking || c->phase == Connection::Phase::kWriting) continue;
    const auto since = c->request_started ? c->started : c->idle_since;
    if (since <= oldest) {
      oldest = since;
      victim = id;
    }
  }
  if (victim == 0) return false;
  close_connection(victim);
  return true;
}

// Above the reserve line, idle connections and requests arriving slowly are cut, oldest first.
void EventServer::cut_slow(Clock::time_point now) {
  const size_t line = limits_.max_connections > limits_.reserve ? limits_.max_connections - limits_.reserve : 0;
  if (connections_.size() <= line) return;
  std::vector<std::pair<Clock::time_point, uint64_t>> slow;
  for (const auto& [id, c] : connections_) {
    if (c->phase == Connection::Phase::kWorking || c->phase == Connection::Phase::kWriting) continue;
    if (!c->request_started) {
      slow.emplace_back(c->idle_since, id);
    } else if (now - c->started >= limits_.slow_after) {
      slow.emplace_back(c->started, id);
    }
  }
  std::sort(slow.begin(), slow.end());
  for (const auto& [since, id] : slow) {
    if (connections_.size() <= line) break;
    close_connection(id);
  }
}

// events 0 takes the socket out of the loop (a hang-up would otherwise be reported over and over).
void EventServer::watch(Connection& c, uint32_t events) {
  if (c.events == events) return;
  epoll_event e{};
  e.events = events;
  e.data.u64 = c.id;
  const int op = events == 0 ? EPOLL_CTL_DEL : c.events == 0 ? EPOLL_CTL_ADD : EPOLL_CTL_MOD;
  epoll_ctl(epoll_fd_, op, c.fd, events == 0 ? nullptr : &e);
  c.events = events;
}

void EventServer::on_event(uint64_t id, uint32_t events) {
  const auto it = connections_.find(id);
  if (it == connections_.end()) return;
  Connection& c = *it->second;
  if (c.phase == Connection::Phase::kWorking) return;
  if (c.phase == Connection::Phase::kWriting) {
    if (events & (EPOLLERR | EPOLLHUP)) {
      close_connection(id);
      return;
    }
    pump_write(c);
    return;
  }
  pump_read(c);
}

void EventServer::pump_read(Connection& c) {
  const uint64_t id = c.id;
  size_t budget = kReadBudget;
  char chunk[kReadChunk];
  while (true) {
    if (c.phase == Connection::Phase::kHandshake) {
      const int r = SSL_do_handshake(c.ssl);
      if (r == 1) {
        c.phase = Connection::Phase::kHead;
        continue;
      }
      const int error = SSL_get_error(c.ssl, r);
      ERR_clear_error();
      if (error == SSL_ERROR_WANT_READ) return watch(c, EPOLLIN);
      if (error == SSL_ERROR_WANT_WRITE) return watch(c, EPOLLOUT);
      return close_connection(id);
    }
    if (c.phase == Connection::Phase::kHead && !c.in.empty()) {
      if (!c.request_started) {
        c.request_started = true;
        c.started = Clock::now();
      }
      const HeadParse parsed = parse_request_head(c.in, limits_.head, c.head);
      if (parsed.state == HeadState::kRefused) {
        return answer(c, HttpResponse{parsed.status, error_reply_(parsed.status)}, true);
      }
      if (parsed.state == HeadState::kDone) {
        c.in.erase(0, parsed.consumed);
        if (!on_head(c)) return;
      }
    }
    if (c.phase == Connection::Phase::kBody) {
      const uint64_t missing = c.head.content_length - c.body.size();
      const size_t take = static_cast<size_t>(std::min<uint64_t>(missing, c.in.size()));
      c.body.append(c.in, 0, take);
      c.in.erase(0, take);
      if (c.body.size() == c.head.content_length) return dispatch(c);
    }
    if (c.phase != Connection::Phase::kHead && c.phase != Connection::Phase::kBody) return;
    if (budget == 0) {
      resume_.push_back(id);
      return;
    }
    const int n = SSL_read(c.ssl, chunk, sizeof chunk);
    if (n <= 0) {
      const int error = SSL_get_error(c.ssl, n);
      ERR_clear_error();
      if (error == SSL_ERROR_WANT_READ) return watch(c, EPOLLIN);
      if (error == SSL_ERROR_WANT_WRITE) return watch(c, EPOLLOUT);
      return close_connection(id);
    }
    budget -= std::min(budget, static_cast<size_t>(n));
    if (c.phase == Connection::Phase::kBody) {
      c.body.append(chunk, static_cast<size_t>(n));
      if (c.body.size() > c.head.content_length) {
        c.in.assign(c.body, c.head.content_length);
        c.body.resize(c.head.content_length);
      }
      if (c.body.size() == c.head.content_length) return dispatch(c);
    } else {
      c.in.append(chunk, static_cast<size_t>(n));
    }
  }
}

// Decides on the request from its head alone; false when it was answered without its body.
bool EventServer::on_head(Connection& c) {
  c.admission = admit_(c.head);
  if (c.admission.refusal) {
    answer(c, std::move(*c.admission.refusal), true);
    return false;
  }
  const uint64_t length = c.head.content_length;
  if (length > c.admission.body_limit) {
    answer(c, HttpResponse{413, error_reply_(413)}, true);
    return false;
  }
  if (length > limits_.large_body_bytes) {
    if (large_in_use_ >= limits_.large_bodies) {
      answer(c, HttpResponse{503, error_reply_(503), 1}, true);
      return false;
    }
    ++large_in_use_;
    c.holds_large = true;
    c.body.reserve(static_cast<size_t>(length));
  }
  c.phase = Connection::Phase::kBody;
  return true;
}

void EventServer::dispatch(Connection& c) {
  c.phase = Connection::Phase::kWorking;
  watch(c, 0);
  WorkLane* lane = lanes_.at(c.admission.lane);
  auto run = std::move(c.admission.run);
  const bool posted = lane->post([this, id = c.id, run = std::move(run), head = c.head, body = std::move(c.body),
                                  remote = c.address]() mutable {
    HttpResponse response = run(head, std::move(body), remote);
    Done done{id, format(response, response.close || !head.keep_alive), response.close || !head.keep_alive};
    {
      std::lock_guard lock(done_mutex_);
      done_.push_back(std::move(done));
    }
    const uint64_t one = 1;
    (void)!write(wake_fd_, &one, sizeof one);
  });
  c.body = std::string();
  if (!posted) {
    HttpResponse busy{429, error_reply_(429), lane->expected_wait_seconds()};
    answer(c, std::move(busy), !c.head.keep_alive);
  }
}

void EventServer::drain_done() {
  std::vector<Done> done;
  {
    std::lock_guard lock(done_mutex_);
    done.swap(done_);
  }
  for (Done& d : done) {
    const auto it = connections_.find(d.id);
    if (it == connections_.end()) continue;
    Connection& c = *it->second;
    c.out = std::move(d.bytes);
    c.out_at = 0;
    c.close_after = d.close || stopping_;
    c.phase = Connection::Phase::kWriting;
    c.write_since = Clock::now();
    pump_write(c);
  }
}

void EventServer::answer(Connection& c, HttpResponse response, bool close) {
  close = close || response.close || !c.head.keep_alive;
  c.out = format(response, close);
  c.out_at = 0;
  c.close_after = close;
  c.phase = Connection::Phase::kWriting;
  c.write_since = Clock::now();
  pump_write(c);
}

void EventServer::pump_write(Connection& c) {
  while (c.out_at < c.out.size()) {
    const int size = static_cast<int>(std::min<size_t>(c.out.size() - c.out_at, kMaxWriteCall));
    const int n = SSL_write(c.ssl, c.out.data() + c.out_at, size);
    if (n <= 0) {
      const int error = SSL_get_error(c.ssl, n);
      ERR_clear_error();
      if (error == SSL_ERROR_WANT_WRITE) return watch(c, EPOLLOUT);
      if (error == SSL_ERROR_WANT_READ) return watch(c, EPOLLIN);
      return close_connection(c.id);
    }
    c.out_at += static_cast<size_t>(n);
  }
  finish_reply(c);
}

void EventServer::finish_reply(Connection& c) {
  if (c.holds_large) {
    c.holds_large = false;
    --large_in_use_;
  }
  if (c.close_after) {
    SSL_shutdown(c.ssl);
    ERR_clear_error();
    return close_connection(c.id);
  }
  c.out = std::string();
  c.out_at = 0;
  c.head = RequestHead{};
  c.admission = Admission{};
  c.phase = Connection::Phase::kHead;
  c.request_started = false;
  c.idle_since = Clock::now();
  watch(c, EPOLLIN);
  // A pipelined request, or bytes already decrypted, wait in the buffers without a socket event.
  resume_.push_back(c.id);
}

void EventServer::close_connection(uint64_t id) {
  const auto it = connections_.find(id);
  if (it == connections_.end()) return;
  Connection& c = *it->second;
  if (c.holds_large) --large_in_use_;
  if (c.events != 0) epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, c.fd, nullptr);
  SSL_free(c.ssl);
  ::close(c.fd);
  if (const auto peer = per_address_.find(c.address); peer != per_address_.end() && --peer->second == 0) {
    per_address_.erase(peer);
  }
  connections_.erase(it);
}

void EventServer::check_deadlines(Clock::time_point now) {
  const Millis idle = under_pressure() ? limits_.pressure_idle_timeout : limits_.idle_timeout;
  std::vector<uint64_t> expired;
  std::vector<uint64_t> late;
  for (const auto& [id, c] : connections_) {
    switch (c->phase) {
      case Connection::Phase::kHandshake:
        if (now - c->started >= limits_.head_timeout) expired.push_back(id);
        break;
      case Connection::Phase::kHead:
        if (!c->request_started) {
          if (now - c->idle_since >= idle) expired.push_back(id);
        } else if (now - c->started >= limits_.head_timeout) {
          late.push_back(id);
        }
        break;
      case Connection::Phase::kBody:
        if (now - c->started >= limits_.request_timeout) late.push_back(id);
        break;
      case Connection::Phase::kWorking:
        break;
      case Connection::Phase::kWriting:
        if (now - c->write_since >= limits_.write_timeout) expired.push_back(id);
        break;
    }
  }
  for (uint64_t id : expired) close_connection(id);
  for (uint64_t id : late) {
    const auto it = connections_.find(id);
    if (it != connections_.end()) answer(*it->second, HttpResponse{408, error_reply_(408)}, true);
  }
  cut_slow(now);
}

std::string EventServer::format(const HttpResponse& r, bool close) const {
  std::string out = "HTTP/1.1 " + std::to_string(r.status) + " " + reason(r.status) +
                    "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " +
                    std::to_string(r.body.size()) + "\r\n";
  if (r.retry_after > 0) out += "Retry-After: " + std::to_string(r.retry_after) + "\r\n";
  if (close) out += "Connection: close\r\n";
  out += "\r\n";
  out += r.body;
  return out;
}

}  // namespace pawvella::server
