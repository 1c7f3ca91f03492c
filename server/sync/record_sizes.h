// The sizes of accounts' stored records as this server last saw them, so that a push can take its share
// of work memory without asking the store first. An estimate: a size another server changed is learnt at
// the next push here.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace pawvella::server {

struct RecordSize {
  uint64_t records = 0;  // the progress records
  uint64_t backups = 0;  // the preference backups
};

class RecordSizes {
 public:
  [[nodiscard]] std::optional<RecordSize> find(const std::string& account_id) const {
    std::lock_guard lock(mutex_);
    const auto it = sizes_.find(account_id);
    if (it == sizes_.end()) return std::nullopt;
    return it->second;
  }
  void keep(const std::string& account_id, RecordSize size) {
    std::lock_guard lock(mutex_);
    // Bounded: past the limit the table starts again; a forgotten size is asked of the store.
    if (sizes_.size() >= kKept && sizes_.count(account_id) == 0) sizes_.clear();
    sizes_[account_id] = size;
  }

 private:
  static constexpr size_t kKept = 100'000;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, RecordSize> sizes_;
};

}  // namespace pawvella::server
