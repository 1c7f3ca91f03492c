// Connections move through handshake, head, body, work and write; only their own loop's thread touches
// them. The first loop accepts and hands each new connection to the loop with the fewest; workers hand
// replies back to the connection's loop through a queue and an eventfd.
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
#include <deque>

#include "http/body_scan.h"
#include "util/log.h"
#include "util/thread.h"

namespace pawvella::server {

namespace {

constexpr size_t kReadChunk = 16 * 1024;
// Bytes read from one connection before the loop turns to the others.
constexpr size_t kReadBudget = 32 * 1024;
constexpr int kMaxWriteCall = 1 << 20;
constexpr int kTickMs = 100;
constexpr auto kStopGrace = std::chrono::seconds(3);
constexpr uint64_t kWakeId = 0;
constexpr uint64_t kListenId = UINT64_MAX;
constexpr double kBurstSeconds = 2;
// What a large body may cost while it is read and parsed: the text, and a string as long as it growing
// by doubling inside the JSON reader.
constexpr uint64_t kLargeBodyCost = 4;
constexpr size_t kAddressesKept = 4096;
// After a refusal (429), the handshakes of the address's new connections wait behind the others' this long.
constexpr auto kTurnedAwayFor = std::chrono::seconds(30);
// Deferred handshakes run for about this long in one turn of the loop before it looks for other work again.
constexpr auto kDeferredTurn = std::chrono::milliseconds(1);
// After a reply that ends the connection, what the client still sends is read and dropped for this long,
// so that closing with unread bytes does not reset the connection before the client has read the reply.
constexpr auto kLingerTime = std::chrono::seconds(2);
// While requests wait for work memory, a reply holding some of it is cut once its client has taken nothing
// of it for this long.
constexpr auto kHolderUnread = std::chrono::seconds(1);
// A full table takes a newcomer in place of the reply whose client has taken nothing of it for longest,
// once that is this long.
constexpr auto kFullTableUnread = std::chrono::milliseconds(500);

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

size_t large_cost(uint64_t length) { return static_cast<size_t>(length * kLargeBodyCost); }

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

// The reply's bytes: a JSON body with its length, and Retry-After and Connection: close when they apply.
std::string format(const HttpResponse& r, bool close) {
  std::string out = "HTTP/1.1 " + std::to_string(r.status) + " " + reason(r.status) +
                    "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " +
                    std::to_string(r.body.size()) + "\r\n";
  if (r.retry_after > 0) out += "Retry-After: " + std::to_string(r.retry_after) + "\r\n";
  if (close) out += "Connection: close\r\n";
  out += "\r\n";
  out += r.body;
  return out;
}

}  // namespace


class EventServer::Loop {
 public:
  using Clock = std::chrono::steady_clock;

  Loop(EventServer& server, size_t index, size_t share) : server_(server), index_(index), share_(share) {}
  ~Loop();
  Loop(const Loop&) = delete;
  Loop& operator=(const Loop&) = delete;

  [[nodiscard]] std::string open(bool with_listener);
  void run();
  // A new connection from the listener (on the accepting loop's thread).
  void adopt(int fd, std::string address, Clock::time_point now);
  [[nodiscard]] size_t count() const { return count_.load(); }
  void wake();

 private:
  struct Connection;

  // An established connection from the accepting loop, which does the handshakes.
  void receive(std::unique_ptr<Connection> c);
  void transfer(Connection& c);
  void insert(std::unique_ptr<Connection> c, Clock::time_point now);
  bool make_room(Clock::time_point now);
  void cut_slow(Clock::time_point now);
  void on_event(uint64_t id, uint32_t events);
  void pump_read(Connection& c);
  void defer(Connection& c);
  void run_deferred();
  void linger(Connection& c);
  void drain_linger(Connection& c);
  bool on_head(Connection& c);
  bool start_body(Connection& c);
  void checked(Connection& c, std::optional<HttpResponse> refusal);
  [[nodiscard]] bool stalled_writer(const Connection& c, Clock::time_point now) const;
  void cut_stalled_holders(Clock::time_point now);
  void dispatch(Connection& c);
  void pump_write(Connection& c);
  void finish_reply(Connection& c);
  void answer(Connection& c, HttpResponse response, bool close);
  void close_connection(uint64_t id);
  void watch(Connection& c, uint32_t events);
  void drain_inbox();
  void check_deadlines(Clock::time_point now);
  void offer_slots();
  bool take_body(Connection& c, std::string_view bytes);
  [[nodiscard]] bool under_pressure() const { return connections_.size() * 4 >= share_ * 3; }

  EventServer& server_;
  const size_t index_;
  const size_t share_;  // of the connection limit
  int epoll_fd_ = -1;
  int wake_fd_ = -1;
  uint64_t next_id_ = 1;
  std::unordered_map<uint64_t, std::unique_ptr<Connection>> connections_;
  std::vector<uint64_t> resume_;  // connections with bytes to use before the socket speaks again
  std::deque<uint64_t> waiting_;  // requests waiting for a large-body slot
  std::deque<uint64_t> deferred_;  // handshakes of turned-away clients, ready to go on when nothing else is
  std::atomic<size_t> count_{0};

  struct Done {
    uint64_t id;
    int status;
    std::string bytes;
    bool close;
    std::shared_ptr<void> hold;
  };
  struct Checked {
    uint64_t id;
    std::optional<HttpResponse> refusal;
  };
  std::mutex inbox_mutex_;
  std::vector<Done> done_;
  std::vector<Checked> checked_;
  std::vector<std::unique_ptr<Connection>> arrivals_;
};

struct EventServer::Loop::Connection {
  enum class Phase { kHandshake, kHead, kChecking, kWaitSlot, kBody, kWorking, kWriting, kLinger };

  uint64_t id = 0;
  int fd = -1;
  SSL* ssl = nullptr;
  std::string address;
  Phase phase = Phase::kHandshake;
  uint32_t events = 0;
  bool deferred = false;  // in the loop's deferred handshakes, out of the poll

  std::string in;  // bytes received and not yet taken
  RequestHead head;
  Admission admission;
  std::string body;
  std::optional<BodyScan> scan;
  bool holds_large = false;

  bool request_started = true;  // false while a kept-alive connection waits for its next request
  Clock::time_point started;    // of the request (or the connection, for the first one)
  Clock::time_point idle_since;
  Clock::time_point write_since;
  Clock::time_point wrote_at;  // the last time the client took reply bytes
  Clock::time_point linger_since;

  std::string out;
  size_t out_at = 0;
  bool close_after = false;
  std::shared_ptr<void> hold;  // of the reply being written
};

EventServer::EventServer(ServeLimits limits, Admit admit, std::vector<WorkLane*> lanes, ErrorReply error_reply,
                         size_t loops, MemoryBudget* work_memory)
    : limits_(limits),
      admit_(std::move(admit)),
      lanes_(std::move(lanes)),
      error_reply_(std::move(error_reply)),
      work_memory_(work_memory) {
  loops = std::max<size_t>(loops, 1);
  const size_t share = (limits_.max_connections + loops - 1) / loops;
  for (size_t i = 0; i < loops; ++i) loops_.push_back(std::make_unique<Loop>(*this, i, share));
}

EventServer::~EventServer() {
  loops_.clear();
  if (listen_fd_ >= 0) ::close(listen_fd_);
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
  for (size_t i = 0; i < loops_.size(); ++i) {
    if (std::string failed = loops_[i]->open(i == 0); !failed.empty()) return failed;
  }
  return bound_port;
}

void EventServer::run() {
  std::vector<std::thread> others;
  for (size_t i = 1; i < loops_.size(); ++i) {
    others.push_back(spawn_named("api-io-" + std::to_string(i), [this, i] { loops_[i]->run(); }));
  }
  loops_[0]->run();
  for (std::thread& t : others) t.join();
}

void EventServer::stop() {
  stopping_ = true;
  for (auto& loop : loops_) loop->wake();
}

bool EventServer::take_address(const std::string& address) {
  const std::string group = address_group(address);
  const auto now = std::chrono::steady_clock::now();
  const double rate = static_cast<double>(limits_.per_address_rate);
  const double burst = rate * kBurstSeconds;
  std::lock_guard lock(address_mutex_);
  if (per_address_.size() > kAddressesKept) {
    // Addresses with nothing open, a full allowance again and no turned-away mark are forgotten; past four
    // times as many, the marks go too (they only order the work).
    const bool marks_too = per_address_.size() > 4 * kAddressesKept;
    std::erase_if(per_address_, [&](const auto& entry) {
      const AddressUse& u = entry.second;
      return u.open == 0 && u.tokens + rate * std::chrono::duration<double>(now - u.at).count() >= burst &&
             (marks_too || u.turned_away_until <= now);
    });
  }
  const auto [it, fresh] = per_address_.try_emplace(group, AddressUse{0, burst, now});
  AddressUse& use = it->second;
  use.tokens = std::min(burst, use.tokens + rate * std::chrono::duration<double>(now - use.at).count());
  use.at = now;
  if (use.open >= limits_.per_address || use.tokens < 1) return false;
  use.tokens -= 1;
  ++use.open;
  return true;
}

void EventServer::release_address(const std::string& address) {
  std::lock_guard lock(address_mutex_);
  const auto it = per_address_.find(address_group(address));
  if (it != per_address_.end() && it->second.open > 0) --it->second.open;
}

void EventServer::turn_away(const std::string& address) {
  const auto until = std::chrono::steady_clock::now() + kTurnedAwayFor;
  std::lock_guard lock(address_mutex_);
  const auto it = per_address_.find(address_group(address));
  if (it != per_address_.end()) it->second.turned_away_until = until;
}

bool EventServer::turned_away(const std::string& address) {
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard lock(address_mutex_);
  const auto it = per_address_.find(address_group(address));
  return it != per_address_.end() && it->second.turned_away_until > now;
}

bool EventServer::take_large_memory(size_t bytes) {
  size_t now = large_in_use_.load();
  do {
    // A body larger than the whole budget is taken only alone.
    if (now > 0 && now + bytes > limits_.large_body_memory) return false;
  } while (!large_in_use_.compare_exchange_weak(now, now + bytes));
  return true;
}

void EventServer::release_large_memory(size_t bytes) { large_in_use_ -= bytes; }

void EventServer::accept_all(Loop& acceptor) {
  while (true) {
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    const int fd = accept4(listen_fd_, reinterpret_cast<sockaddr*>(&address), &size, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) log_line(std::string("accept failed: ") + std::strerror(errno));
      return;
    }
    std::string peer = peer_address(address);
    if (!take_address(peer)) {
      ::close(fd);
      continue;
    }
    acceptor.adopt(fd, std::move(peer), std::chrono::steady_clock::now());
  }
}

EventServer::Loop::~Loop() {
  for (auto& [id, c] : connections_) {
    SSL_free(c->ssl);
    ::close(c->fd);
    server_.release_address(c->address);
  }
  for (auto& c : arrivals_) {
    SSL_free(c->ssl);
    ::close(c->fd);
    server_.release_address(c->address);
  }
  if (epoll_fd_ >= 0) ::close(epoll_fd_);
  if (wake_fd_ >= 0) ::close(wake_fd_);
}

std::string EventServer::Loop::open(bool with_listener) {
  epoll_fd_ = epoll_create1(EPOLL_CLOEXEC);
  wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (epoll_fd_ < 0 || wake_fd_ < 0) return std::string("cannot create the event loop: ") + std::strerror(errno);
  epoll_event e{};
  e.events = EPOLLIN;
  e.data.u64 = kWakeId;
  epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, wake_fd_, &e);
  if (with_listener) {
    e.data.u64 = kListenId;
    epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, server_.listen_fd_, &e);
  }
  return {};
}

void EventServer::Loop::wake() {
  const uint64_t one = 1;
  (void)!write(wake_fd_, &one, sizeof one);
}

void EventServer::Loop::receive(std::unique_ptr<Connection> c) {
  {
    std::lock_guard lock(inbox_mutex_);
    arrivals_.push_back(std::move(c));
  }
  ++count_;
  wake();
}

// Handshakes run on the accepting loop; an established connection moves to the loop with the fewest, so
// a flood of new connections never delays the requests of established ones.
void EventServer::Loop::transfer(Connection& c) {
  Loop* target = nullptr;
  for (size_t i = 1; i < server_.loops_.size(); ++i) {
    Loop* loop = server_.loops_[i].get();
    if (!target || loop->count() < target->count()) target = loop;
  }
  watch(c, 0);
  const auto it = connections_.find(c.id);
  std::unique_ptr<Connection> moving = std::move(it->second);
  connections_.erase(it);
  --count_;
  target->receive(std::move(moving));
}

void EventServer::Loop::run() {
  std::vector<epoll_event> events(256);
  auto last_tick = Clock::now();
  std::optional<Clock::time_point> stop_at;
  while (true) {
    if (server_.stopping_ && !stop_at) {
      stop_at = Clock::now() + kStopGrace;
      if (index_ == 0) epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, server_.listen_fd_, nullptr);
    }
    if (stop_at) {
      std::vector<uint64_t> idle;
      for (const auto& [id, c] : connections_) {
        if (c->phase != Connection::Phase::kWorking && c->phase != Connection::Phase::kWriting) idle.push_back(id);
      }
      for (uint64_t id : idle) close_connection(id);
      if (connections_.empty() || Clock::now() >= *stop_at) break;
    }
    const int timeout = resume_.empty() && deferred_.empty() ? kTickMs : 0;
    const int n = epoll_wait(epoll_fd_, events.data(), static_cast<int>(events.size()), timeout);
    if (n < 0 && errno != EINTR) {
      log_line(std::string("event loop failed: ") + std::strerror(errno));
      break;
    }
    for (int i = 0; i < n; ++i) {
      const uint64_t id = events[static_cast<size_t>(i)].data.u64;
      if (id == kListenId) {
        server_.accept_all(*this);
      } else if (id == kWakeId) {
        uint64_t value = 0;
        (void)!read(wake_fd_, &value, sizeof value);
        drain_inbox();
      } else {
        on_event(id, events[static_cast<size_t>(i)].events);
      }
    }
    std::vector<uint64_t> resume;
    resume.swap(resume_);
    for (uint64_t id : resume) {
      const auto it = connections_.find(id);
      if (it == connections_.end()) continue;
      if (it->second->phase == Connection::Phase::kLinger) {
        drain_linger(*it->second);
      } else {
        pump_read(*it->second);
      }
    }
    run_deferred();
    const auto now = Clock::now();
    if (now - last_tick >= Millis(kTickMs)) {
      last_tick = now;
      check_deadlines(now);
    }
  }
  std::vector<uint64_t> all;
  for (const auto& [id, c] : connections_) all.push_back(id);
  for (uint64_t id : all) close_connection(id);
}

void EventServer::Loop::drain_inbox() {
  std::vector<Done> done;
  std::vector<Checked> checks;
  std::vector<std::unique_ptr<Connection>> arrivals;
  {
    std::lock_guard lock(inbox_mutex_);
    done.swap(done_);
    checks.swap(checked_);
    arrivals.swap(arrivals_);
  }
  const auto now = Clock::now();
  for (auto& c : arrivals) {
    --count_;
    insert(std::move(c), now);
  }
  for (Checked& check : checks) {
    const auto it = connections_.find(check.id);
    if (it != connections_.end() && it->second->phase == Connection::Phase::kChecking) {
      checked(*it->second, std::move(check.refusal));
    }
  }
  for (Done& d : done) {
    const auto it = connections_.find(d.id);
    if (it == connections_.end()) continue;
    Connection& c = *it->second;
    if (d.status == 429) server_.turn_away(c.address);
    c.out = std::move(d.bytes);
    c.out_at = 0;
    c.close_after = d.close || server_.stopping_;
    c.hold = std::move(d.hold);
    c.phase = Connection::Phase::kWriting;
    c.write_since = Clock::now();
    c.wrote_at = c.write_since;
    pump_write(c);
  }
}

void EventServer::Loop::adopt(int fd, std::string address, Clock::time_point now) {
  SSL* ssl = SSL_new(server_.tls_);
  if (!ssl || SSL_set_fd(ssl, fd) != 1) {
    SSL_free(ssl);
    ::close(fd);
    server_.release_address(address);
    return;
  }
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  SSL_set_accept_state(ssl);
  auto c = std::make_unique<Connection>();
  c->fd = fd;
  c->ssl = ssl;
  c->address = std::move(address);
  c->started = now;
  insert(std::move(c), now);
}

void EventServer::Loop::insert(std::unique_ptr<Connection> c, Clock::time_point now) {
  if (server_.stopping_ || (connections_.size() >= share_ && !make_room(now))) {
    SSL_free(c->ssl);
    ::close(c->fd);
    server_.release_address(c->address);
    return;
  }
  c->id = next_id_++;
  c->events = 0;
  Connection& ref = *c;
  connections_.emplace(c->id, std::move(c));
  ++count_;
  watch(ref, EPOLLIN);
  // A moved connection may hold decrypted bytes already.
  if (ref.phase != Connection::Phase::kHandshake) resume_.push_back(ref.id);
  cut_slow(now);
}

// A reply its client has not read from for a while: under pressure it goes first.
bool EventServer::Loop::stalled_writer(const Connection& c, Clock::time_point now) const {
  return c.phase == Connection::Phase::kWriting && now - c.wrote_at >= server_.limits_.slow_after;
}

// At the connection limit: the reply unread longest goes, else the connection waiting longest without a
// complete request.
bool EventServer::Loop::make_room(Clock::time_point now) {
  uint64_t victim = 0;
  Clock::time_point oldest = now;
  for (const auto& [id, c] : connections_) {
    if (c->phase == Connection::Phase::kWriting && now - c->wrote_at >= kFullTableUnread && c->wrote_at <= oldest) {
      oldest = c->wrote_at;
      victim = id;
    }
  }
  if (victim != 0) {
    close_connection(victim);
    return true;
  }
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
void EventServer::Loop::cut_slow(Clock::time_point now) {
  const size_t reserve = (server_.limits_.reserve + server_.loops_.size() - 1) / server_.loops_.size();
  const size_t line = share_ > reserve ? share_ - reserve : 0;
  if (connections_.size() <= line) return;
  std::vector<std::pair<Clock::time_point, uint64_t>> slow;
  std::vector<std::pair<Clock::time_point, uint64_t>> unread;
  for (const auto& [id, c] : connections_) {
    if (stalled_writer(*c, now)) unread.emplace_back(c->wrote_at, id);
    if (c->phase == Connection::Phase::kWorking || c->phase == Connection::Phase::kWriting) continue;
    if (!c->request_started) {
      slow.emplace_back(c->idle_since, id);
    } else if (now - c->started >= server_.limits_.slow_after) {
      slow.emplace_back(c->started, id);
    }
  }
  std::sort(slow.begin(), slow.end());
  std::sort(unread.begin(), unread.end());
  // Replies nobody reads go first.
  slow.insert(slow.begin(), unread.begin(), unread.end());
  for (const auto& [since, id] : slow) {
    if (connections_.size() <= line) break;
    close_connection(id);
  }
}

// Requests are waiting for work memory: replies holding some of it that their clients stopped reading are
// cut, oldest first, so that one who never reads cannot keep it.
void EventServer::Loop::cut_stalled_holders(Clock::time_point now) {
  if (!server_.work_memory_ || server_.work_memory_->waiting() == 0) return;
  std::vector<std::pair<Clock::time_point, uint64_t>> holders;
  for (const auto& [id, c] : connections_) {
    if (c->hold && c->phase == Connection::Phase::kWriting && now - c->wrote_at >= kHolderUnread) {
      holders.emplace_back(c->wrote_at, id);
    }
  }
  std::sort(holders.begin(), holders.end());
  for (const auto& [since, id] : holders) {
    // Its client's next requests do not wait for memory for a while: they are turned away.
    server_.work_memory_->mark_unread(address_group(connections_.at(id)->address));
    close_connection(id);
  }
}

// events 0 takes the socket out of the loop (a hang-up would otherwise be reported over and over).
void EventServer::Loop::watch(Connection& c, uint32_t events) {
  if (c.events == events) return;
  epoll_event e{};
  e.events = events;
  e.data.u64 = c.id;
  const int op = events == 0 ? EPOLL_CTL_DEL : c.events == 0 ? EPOLL_CTL_ADD : EPOLL_CTL_MOD;
  epoll_ctl(epoll_fd_, op, c.fd, events == 0 ? nullptr : &e);
  c.events = events;
}

void EventServer::Loop::on_event(uint64_t id, uint32_t events) {
  const auto it = connections_.find(id);
  if (it == connections_.end()) return;
  Connection& c = *it->second;
  if (c.phase == Connection::Phase::kWorking || c.phase == Connection::Phase::kChecking) return;
  if (c.phase == Connection::Phase::kHandshake && server_.turned_away(c.address)) return defer(c);
  if (c.phase == Connection::Phase::kLinger) return drain_linger(c);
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

void EventServer::Loop::pump_read(Connection& c) {
  const uint64_t id = c.id;
  size_t budget = kReadBudget;
  char chunk[kReadChunk];
  while (true) {
    if (c.phase == Connection::Phase::kHandshake) {
      const int r = SSL_do_handshake(c.ssl);
      if (r == 1) {
        c.phase = Connection::Phase::kHead;
        if (index_ == 0 && server_.loops_.size() > 1) return transfer(c);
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
      const HeadParse parsed = parse_request_head(c.in, server_.limits_.head, c.head);
      if (parsed.state == HeadState::kRefused) {
        return answer(c, HttpResponse{parsed.status, server_.error_reply_(parsed.status)}, true);
      }
      if (parsed.state == HeadState::kDone) {
        c.in.erase(0, parsed.consumed);
        if (!on_head(c)) return;
      }
    }
    if (c.phase == Connection::Phase::kBody) {
      const uint64_t missing = c.head.content_length - c.body.size();
      const size_t take = static_cast<size_t>(std::min<uint64_t>(missing, c.in.size()));
      if (!take_body(c, std::string_view(c.in).substr(0, take))) return;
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
      const size_t size = static_cast<size_t>(n);
      const size_t take = static_cast<size_t>(std::min<uint64_t>(c.head.content_length - c.body.size(), size));
      if (!take_body(c, std::string_view(chunk, take))) return;
      c.in.append(chunk + take, size - take);
      if (c.body.size() == c.head.content_length) return dispatch(c);
    } else {
      c.in.append(chunk, static_cast<size_t>(n));
    }
  }
}

// A turned-away client's handshake step waits, out of the poll, until the loop has taken what else is ready.
void EventServer::Loop::defer(Connection& c) {
  if (c.deferred) return;
  c.deferred = true;
  watch(c, 0);
  deferred_.push_back(c.id);
}

// Deferred handshake steps, oldest first, for one short turn (at least one step); the poll between turns
// lets every other connection's work go first.
void EventServer::Loop::run_deferred() {
  const auto start = Clock::now();
  while (!deferred_.empty()) {
    const uint64_t id = deferred_.front();
    deferred_.pop_front();
    const auto it = connections_.find(id);
    if (it == connections_.end() || !it->second->deferred) continue;
    it->second->deferred = false;
    pump_read(*it->second);
    if (Clock::now() - start >= kDeferredTurn) return;
  }
}

// Decides on the request from its head alone; false when it was answered without its body.
bool EventServer::Loop::on_head(Connection& c) {
  c.admission = server_.admit_(c.head, c.address);
  if (c.admission.refusal) {
    answer(c, std::move(*c.admission.refusal), true);
    return false;
  }
  const uint64_t length = c.head.content_length;
  if (length > c.admission.body_limit) {
    answer(c, HttpResponse{413, server_.error_reply_(413)}, true);
    return false;
  }
  if (c.admission.max_values > 0) c.scan.emplace(c.admission.max_values, c.admission.max_depth);
  if (length > server_.limits_.large_body_bytes && c.admission.precheck) {
    // Nothing of the body counts until the request may send it.
    c.phase = Connection::Phase::kChecking;
    watch(c, 0);
    const bool posted = server_.lanes_.front()->post([this, id = c.id, check = c.admission.precheck, head = c.head] {
      Checked done{id, check(head)};
      {
        std::lock_guard lock(inbox_mutex_);
        checked_.push_back(std::move(done));
      }
      wake();
    });
    if (!posted) answer(c, HttpResponse{429, server_.error_reply_(429), 1}, true);
    return false;
  }
  return start_body(c);
}

// The checked request's answer: refused with its body unread, or on to its body.
void EventServer::Loop::checked(Connection& c, std::optional<HttpResponse> refusal) {
  if (refusal) return answer(c, std::move(*refusal), true);
  if (!start_body(c)) return;
  watch(c, EPOLLIN);
  resume_.push_back(c.id);
}

// A large body waits for its share of the large-body memory; false when it waits.
bool EventServer::Loop::start_body(Connection& c) {
  const uint64_t length = c.head.content_length;
  if (length > server_.limits_.large_body_bytes) {
    if (!server_.take_large_memory(large_cost(length))) {
      // Its body stays unread (in the kernel's buffers) until a slot frees or its deadline passes.
      c.phase = Connection::Phase::kWaitSlot;
      watch(c, 0);
      waiting_.push_back(c.id);
      return false;
    }
    c.holds_large = true;
    c.body.reserve(static_cast<size_t>(length));
  }
  c.phase = Connection::Phase::kBody;
  return true;
}

// Adds body bytes; false (and the request refused unread) once they show the body is past its budget.
bool EventServer::Loop::take_body(Connection& c, std::string_view bytes) {
  if (c.scan && !c.scan->feed(bytes)) {
    answer(c, HttpResponse{400, server_.error_reply_(400)}, true);
    return false;
  }
  c.body.append(bytes);
  return true;
}

// Gives free large-body memory to this loop's waiting requests, first come first served.
void EventServer::Loop::offer_slots() {
  while (!waiting_.empty()) {
    const auto it = connections_.find(waiting_.front());
    if (it == connections_.end() || it->second->phase != Connection::Phase::kWaitSlot) {
      waiting_.pop_front();
      continue;
    }
    Connection& c = *it->second;
    if (!server_.take_large_memory(large_cost(c.head.content_length))) return;
    waiting_.pop_front();
    c.holds_large = true;
    c.body.reserve(static_cast<size_t>(c.head.content_length));
    c.phase = Connection::Phase::kBody;
    // The wait was the server's: the body has the whole request time from here.
    c.started = Clock::now();
    watch(c, EPOLLIN);
    resume_.push_back(c.id);
  }
}

void EventServer::Loop::dispatch(Connection& c) {
  c.phase = Connection::Phase::kWorking;
  watch(c, 0);
  WorkLane* lane = server_.lanes_.at(c.admission.lane);
  auto run = std::move(c.admission.run);
  const bool posted = lane->post([this, id = c.id, run = std::move(run), head = c.head, body = std::move(c.body),
                                  remote = c.address]() mutable {
    HttpResponse response = run(head, std::move(body), remote);
    const bool close = response.close || !head.keep_alive;
    Done done{id, response.status, format(response, close), close, std::move(response.hold)};
    response = HttpResponse{};
    {
      std::lock_guard lock(inbox_mutex_);
      done_.push_back(std::move(done));
    }
    wake();
  });
  std::string().swap(c.body);
  if (!posted) {
    // The connection ends with the refusal: a client that asks again at once pays for a new handshake,
    // which the accepting loop does and the per-address rate bounds, so a flood of refused requests does
    // not take the loops that serve established connections; and as a turned-away client's, it waits
    // while other clients' handshakes are ready.
    HttpResponse busy{429, server_.error_reply_(429), lane->expected_wait_seconds()};
    answer(c, std::move(busy), true);
  }
}

void EventServer::Loop::answer(Connection& c, HttpResponse response, bool close) {
  if (response.status == 429) server_.turn_away(c.address);
  close = close || response.close || !c.head.keep_alive;
  c.out = format(response, close);
  c.out_at = 0;
  c.close_after = close;
  c.hold = std::move(response.hold);
  c.phase = Connection::Phase::kWriting;
  c.write_since = Clock::now();
  c.wrote_at = c.write_since;
  pump_write(c);
}

void EventServer::Loop::pump_write(Connection& c) {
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
    c.wrote_at = Clock::now();
  }
  finish_reply(c);
}

void EventServer::Loop::finish_reply(Connection& c) {
  if (c.holds_large) {
    c.holds_large = false;
    server_.release_large_memory(large_cost(c.head.content_length));
    offer_slots();
  }
  c.hold.reset();
  if (c.close_after) return linger(c);
  // Swapped, not assigned: assigning an empty string keeps the reply's buffer for the connection's life.
  std::string().swap(c.out);
  c.out_at = 0;
  c.head = RequestHead{};
  c.admission = Admission{};
  c.scan.reset();
  c.phase = Connection::Phase::kHead;
  c.request_started = false;
  c.idle_since = Clock::now();
  watch(c, EPOLLIN);
  // A pipelined request, or bytes already decrypted, wait in the buffers without a socket event.
  resume_.push_back(c.id);
}

// The reply is out: the write side closes and the client's remaining bytes are dropped unread until it
// closes too or the linger time passes.
void EventServer::Loop::linger(Connection& c) {
  SSL_shutdown(c.ssl);
  ERR_clear_error();
  if (::shutdown(c.fd, SHUT_WR) != 0 || server_.stopping_) return close_connection(c.id);
  c.phase = Connection::Phase::kLinger;
  c.linger_since = Clock::now();
  std::string().swap(c.in);
  watch(c, EPOLLIN);
  drain_linger(c);
}

void EventServer::Loop::drain_linger(Connection& c) {
  char chunk[kReadChunk];
  for (size_t budget = kReadBudget; budget > 0;) {
    const ssize_t n = ::recv(c.fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    if (n <= 0) return close_connection(c.id);
    budget -= std::min(budget, static_cast<size_t>(n));
  }
  resume_.push_back(c.id);
}

void EventServer::Loop::close_connection(uint64_t id) {
  const auto it = connections_.find(id);
  if (it == connections_.end()) return;
  Connection& c = *it->second;
  if (c.holds_large) {
    c.holds_large = false;
    server_.release_large_memory(large_cost(c.head.content_length));
    offer_slots();
  }
  if (c.events != 0) epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, c.fd, nullptr);
  SSL_free(c.ssl);
  ::close(c.fd);
  server_.release_address(c.address);
  connections_.erase(it);
  --count_;
}

void EventServer::Loop::check_deadlines(Clock::time_point now) {
  const Millis idle = under_pressure() ? server_.limits_.pressure_idle_timeout : server_.limits_.idle_timeout;
  std::vector<uint64_t> expired;
  std::vector<uint64_t> late;
  std::vector<uint64_t> busy;
  for (const auto& [id, c] : connections_) {
    switch (c->phase) {
      case Connection::Phase::kHandshake:
        if (now - c->started >= server_.limits_.head_timeout) expired.push_back(id);
        break;
      case Connection::Phase::kHead:
        if (!c->request_started) {
          if (now - c->idle_since >= idle) expired.push_back(id);
        } else if (now - c->started >= server_.limits_.head_timeout) {
          late.push_back(id);
        }
        break;
      case Connection::Phase::kChecking:
      case Connection::Phase::kWaitSlot:
        if (now - c->started >= server_.limits_.request_timeout) busy.push_back(id);
        break;
      case Connection::Phase::kBody:
        if (now - c->started >= server_.limits_.request_timeout) late.push_back(id);
        break;
      case Connection::Phase::kWorking:
        break;
      case Connection::Phase::kWriting:
        if (now - c->write_since >= server_.limits_.write_timeout) expired.push_back(id);
        break;
      case Connection::Phase::kLinger:
        if (now - c->linger_since >= kLingerTime) expired.push_back(id);
        break;
    }
  }
  for (uint64_t id : expired) close_connection(id);
  for (uint64_t id : late) {
    const auto it = connections_.find(id);
    if (it != connections_.end()) answer(*it->second, HttpResponse{408, server_.error_reply_(408)}, true);
  }
  // A slot freed by another loop, or by a request cut just now, reaches this one's waiting requests before
  // those whose wait ran out are refused.
  offer_slots();
  for (uint64_t id : busy) {
    const auto it = connections_.find(id);
    if (it != connections_.end() && it->second->phase == Connection::Phase::kWaitSlot)
      answer(*it->second, HttpResponse{503, server_.error_reply_(503), 1}, true);
  }
  cut_slow(now);
  cut_stalled_holders(now);
}

}  // namespace pawvella::server
