// The HTTPS front: one event loop accepts connections, runs their TLS and reads whole requests under
// deadlines and limits, then hands each complete request to a work lane and writes the reply back. A slow
// or idle client costs a little memory, never a worker thread.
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
};

struct ServeLimits {
  size_t max_connections = 512;
  size_t per_address = 64;
  // Above max_connections - reserve, idle and slow connections are cut, oldest first, so that a new
  // client always finds room.
  size_t reserve = 64;
  Millis head_timeout{10000};     // from the connection (TLS included) or the request's first byte
  Millis request_timeout{30000};  // the same start, to the body's last byte
  Millis idle_timeout{15000};     // a kept-alive connection between requests
  Millis pressure_idle_timeout{1000};  // the same once three quarters of the connections are taken
  Millis write_timeout{30000};
  Millis slow_after{2000};  // a request still arriving after this is cut first under pressure
  // Bodies above this many bytes are large: at most `large_bodies` are read or handled at once.
  size_t large_body_bytes = 64 * 1024;
  size_t large_bodies = 4;
  HeadLimits head;
};

// How a request whose head has arrived is taken.
struct Admission {
  std::optional<HttpResponse> refusal;  // answered at once; the body stays unread and the connection ends
  uint64_t body_limit = 0;              // 413 above this, before the body is read
  size_t lane = 0;                      // index into the lanes given to the server
  // Runs in the lane with the whole body; the body is the handler's to keep or free.
  std::function<HttpResponse(const RequestHead&, std::string&& body, const std::string& remote)> run;
};

class EventServer {
 public:
  using Admit = std::function<Admission(const RequestHead&)>;
  using ErrorReply = std::function<std::string(int status)>;

  EventServer(ServeLimits limits, Admit admit, std::vector<WorkLane*> lanes, ErrorReply error_reply);
  ~EventServer();
  EventServer(const EventServer&) = delete;
  EventServer& operator=(const EventServer&) = delete;

  // Binds and listens; the bound port, or the reason it failed. `tls` stays owned by the caller.
  [[nodiscard]] std::variant<int, std::string> listen(SSL_CTX* tls, const std::string& host, uint16_t port);
  // Serves until stop(); replies in progress are finished (for a few seconds at most).
  void run();
  // Safe from any thread.
  void stop();

  struct Counts {
    size_t connections = 0;
    size_t large_bodies = 0;
  };
  [[nodiscard]] Counts counts() const;

 private:
  struct Connection;
  using Clock = std::chrono::steady_clock;

  void accept_all();
  bool make_room(Clock::time_point now);
  void cut_slow(Clock::time_point now);
  void on_event(uint64_t id, uint32_t events);
  void pump_read(Connection& c);
  bool on_head(Connection& c);
  void dispatch(Connection& c);
  void pump_write(Connection& c);
  void finish_reply(Connection& c);
  void answer(Connection& c, HttpResponse response, bool close);
  void close_connection(uint64_t id);
  void watch(Connection& c, uint32_t events);
  void drain_done();
  void check_deadlines(Clock::time_point now);
  [[nodiscard]] bool under_pressure() const;
  [[nodiscard]] std::string format(const HttpResponse& response, bool close) const;

  const ServeLimits limits_;
  const Admit admit_;
  const std::vector<WorkLane*> lanes_;
  const ErrorReply error_reply_;
  SSL_CTX* tls_ = nullptr;
  int listen_fd_ = -1;
  int epoll_fd_ = -1;
  int wake_fd_ = -1;
  std::atomic<bool> stopping_{false};

  uint64_t next_id_ = 1;
  std::unordered_map<uint64_t, std::unique_ptr<Connection>> connections_;
  std::unordered_map<std::string, size_t> per_address_;
  std::vector<uint64_t> resume_;  // connections with bytes to use before the socket speaks again
  size_t large_in_use_ = 0;
  std::atomic<size_t> connection_count_{0};
  std::atomic<size_t> large_count_{0};

  struct Done {
    uint64_t id;
    std::string bytes;
    bool close;
  };
  std::mutex done_mutex_;
  std::vector<Done> done_;
};

}  // namespace pawvella::server
