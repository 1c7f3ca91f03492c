/*
 * Counts bytes in use against a fixed total under one mutex; no memory is allocated for a share.
 * Taking one adds to the count and hands out a ticket, whose shrinking or destruction subtracts
 * the bytes and wakes the waiters. Groups marked as unread are refused the wait for 30 seconds, so
 * a ticket must not outlive its budget.
 */
#include "http/memory_budget.h"

#include <algorithm>

namespace pawvella::server {

namespace {

// How long a group that left a reply unread is kept from waiting, and how many such groups are kept.
constexpr auto kUnreadMemory = std::chrono::seconds(30);
constexpr size_t kUnreadGroups = 4096;

}  // namespace

MemoryBudget::Ticket::~Ticket() { budget_.give_back(bytes_); }

// The ticket's size drops before the bytes go back, so the destructor returns just the rest: 100
// shrunk to 30 frees 70 now and 30 later.
void MemoryBudget::Ticket::shrink_to(size_t bytes) {
  if (bytes >= bytes_) return;
  const size_t freed = bytes_ - bytes;
  bytes_ = bytes;
  budget_.give_back(freed);
}

size_t MemoryBudget::Ticket::bytes() const { return bytes_; }

std::shared_ptr<MemoryBudget::Ticket> MemoryBudget::take(size_t bytes, std::chrono::milliseconds wait,
                                                        const std::string& group) {
  std::unique_lock lock(mutex_);
  const auto fits = [&] { return used_ == 0 || used_ + bytes <= total_; };
  if (!fits()) {
    if (!group.empty() && lately_unread(group, Clock::now())) return nullptr;
    ++waiting_;
    const bool got = freed_.wait_for(lock, wait, fits);
    --waiting_;
    if (!got) return nullptr;
  }
  used_ += bytes;
  lock.unlock();
  return std::make_shared<Ticket>(*this, bytes);
}

void MemoryBudget::mark_unread(const std::string& group) {
  const auto now = Clock::now();
  std::lock_guard lock(mutex_);
  if (unread_.size() >= kUnreadGroups) {
    std::erase_if(unread_, [&](const auto& entry) { return now - entry.second >= kUnreadMemory; });
    // If no entry has expired, an arbitrary one goes, keeping the map bounded.
    if (unread_.size() >= kUnreadGroups) unread_.erase(unread_.begin());
  }
  unread_[group] = now;
}

// The caller must hold mutex_.
bool MemoryBudget::lately_unread(const std::string& group, Clock::time_point now) const {
  const auto it = unread_.find(group);
  return it != unread_.end() && now - it->second < kUnreadMemory;
}

size_t MemoryBudget::waiting() const {
  std::lock_guard lock(mutex_);
  return waiting_;
}

size_t MemoryBudget::in_use() const {
  std::lock_guard lock(mutex_);
  return used_;
}

void MemoryBudget::give_back(size_t bytes) {
  if (bytes == 0) return;
  {
    std::lock_guard lock(mutex_);
    used_ -= std::min(used_, bytes);
  }
  // Waiters want different sizes, so waking just one could pick a share that still does not fit.
  freed_.notify_all();
}

}  // namespace pawvella::server
