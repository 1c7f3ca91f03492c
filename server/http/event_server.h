// The HTTPS front: one event loop accepts connections, runs their TLS and reads whole requests under
// deadlines and limits, then hands each complete request to a work lane and writes the reply back. A slow
// or idle client costs a little memory, never a worker thread; one turned away (429) that comes back at once
// waits for its handshakes while other clients' are ready.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "http/client_address.h"
#include "http/memory_budget.h"
#include "http/request_head.h"
#include "http/work_lane.h"

typedef struct ssl_ctx_st SSL_CTX;

namespace pawvella::server {

using Millis = std::chrono::milliseconds;

struct HttpResponse {
  int status = 200;
  std::string body;  // JSON text
  uint64_t retry_after = 0;  // seconds; 0 sends no Retry-After
  bool close = false;
  std::shared_ptr<void> hold{};  // kept until the reply is sent or the connection ends
};

struct ServeLimits {
  size_t max_connections = 512;
  size_t per_address = 64;
  // New connections per second from one address, in bursts of up to twice that: every one costs a
  // TLS handshake.
  size_t per_address_rate = 50;
  // Above max_connections - reserve, idle and slow connections are cut, oldest first, so that a new
  // client always finds room.
  size_t reserve = 64;
  Millis head_timeout{10000};     // from the connection (TLS included) or the request's first byte
  Millis request_timeout{30000};  // the same start, to the body's last byte
  Millis idle_timeout{15000};     // a kept-alive connection between requests
  Millis pressure_idle_timeout{1000};  // the same once three quarters of the connections are taken
  Millis write_timeout{30000};
  Millis slow_after{2000};  // a request still arriving, or a reply not read, after this is cut first under pressure
  // Bodies above this many bytes are large. Each counts four times its length (its text, and what reading
  // it into a document may take) against this much memory; one that does not fit waits, unread.
  size_t large_body_bytes = 64 * 1024;
  size_t large_body_memory = 32u << 20;
  HeadLimits head;
};

// How a request whose head has arrived is taken.
struct Admission {
  std::optional<HttpResponse> refusal;  // answered at once; the body stays unread and the connection ends
  uint64_t body_limit = 0;              // 413 above this, before the body is read
  // JSON budget checked on the body as it arrives (0: not checked); past it the request is refused
  // before the rest is read.
  size_t max_values = 0;
  size_t max_depth = 0;
  size_t lane = 0;                      // index into the lanes given to the server
  // Runs in the lane with the whole body; the body is the handler's to keep or free.
  std::function<HttpResponse(const RequestHead&, std::string&& body, const std::string& remote)> run;
  // When set, runs in the first lane before a large body is read: a response refuses the request with its
  // body unread (a route that needs a session checks it here).
  std::function<std::optional<HttpResponse>(const RequestHead&)> precheck;
};

class EventServer {
 public:
  // Takes the head and the client's address.
  using Admit = std::function<Admission(const RequestHead&, const std::string&)>;
  using ErrorReply = std::function<std::string(int status)>;

  // `loops` event loops share the connections (the TLS work); the first one also accepts. While requests
  // wait for `work_memory`, replies holding some of it that their clients do not read are cut.
  EventServer(ServeLimits limits, Admit admit, std::vector<WorkLane*> lanes, ErrorReply error_reply, size_t loops,
              MemoryBudget* work_memory = nullptr);
  ~EventServer();
  EventServer(const EventServer&) = delete;
  EventServer& operator=(const EventServer&) = delete;

  // Binds and listens; the bound port, or the reason it failed. `tls` stays owned by the caller.
  [[nodiscard]] std::variant<int, std::string> listen(SSL_CTX* tls, const std::string& host, uint16_t port);
  // Serves until stop(); replies in progress are finished (for a few seconds at most).
  void run();
  // Safe from any thread.
  void stop();

 private:
  class Loop;
  friend class Loop;

  // What the loops share: the per-address counts and the large-body slots.
  bool take_address(const std::string& address);
  void release_address(const std::string& address);
  // A client turned away (429) is served after the others for a while: its new connections' handshakes
  // wait while those of other addresses are ready.
  void turn_away(const std::string& address);
  [[nodiscard]] bool turned_away(const std::string& address);
  bool take_large_memory(size_t bytes);
  void release_large_memory(size_t bytes);
  void accept_all(Loop& acceptor);

  const ServeLimits limits_;
  const Admit admit_;
  const std::vector<WorkLane*> lanes_;
  const ErrorReply error_reply_;
  MemoryBudget* const work_memory_;
  SSL_CTX* tls_ = nullptr;
  int listen_fd_ = -1;
  std::atomic<bool> stopping_{false};
  std::mutex address_mutex_;
  struct AddressUse {
    size_t open = 0;
    double tokens = 0;  // new connections it may still open at once
    std::chrono::steady_clock::time_point at;
    std::chrono::steady_clock::time_point turned_away_until{};
  };
  std::unordered_map<std::string, AddressUse> per_address_;
  std::atomic<size_t> large_in_use_{0};
  std::vector<std::unique_ptr<Loop>> loops_;
};

}  // namespace pawvella::server
