// Memory shared by the requests that read large stored records and send them back: each takes its share
// before it reads, waits while the budget is spent instead of growing the process, and keeps what its
// reply needs until the reply is sent.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace pawvella::server {

class MemoryBudget {
 public:
  // A share taken; given back when the last copy of the ticket goes.
  class Ticket {
   public:
    Ticket(MemoryBudget& budget, size_t bytes) : budget_(budget), bytes_(bytes) {}
    ~Ticket();
    Ticket(const Ticket&) = delete;
    Ticket& operator=(const Ticket&) = delete;
    // Gives back all but `bytes` (a share never grows).
    void shrink_to(size_t bytes);
    [[nodiscard]] size_t bytes() const;

   private:
    MemoryBudget& budget_;
    size_t bytes_;
  };

  explicit MemoryBudget(size_t bytes) : total_(bytes) {}
  MemoryBudget(const MemoryBudget&) = delete;
  MemoryBudget& operator=(const MemoryBudget&) = delete;

  // Waits until `bytes` fit (a share above the whole budget fits only when nothing else is held); none
  // when `wait` passes first. A client `group` that left a reply unread lately does not wait: it gets
  // none at once unless its share fits now.
  [[nodiscard]] std::shared_ptr<Ticket> take(size_t bytes, std::chrono::milliseconds wait,
                                             const std::string& group = {});
  // The group's reply holding a share went unread and was cut.
  void mark_unread(const std::string& group);
  // Requests waiting for a share now.
  [[nodiscard]] size_t waiting() const;
  [[nodiscard]] size_t in_use() const;

 private:
  void give_back(size_t bytes);

  using Clock = std::chrono::steady_clock;
  [[nodiscard]] bool lately_unread(const std::string& group, Clock::time_point now) const;

  const size_t total_;
  mutable std::mutex mutex_;
  std::condition_variable freed_;
  size_t used_ = 0;
  size_t waiting_ = 0;
  std::unordered_map<std::string, Clock::time_point> unread_;  // group -> when its last unread reply was cut
};

}  // namespace pawvella::server
