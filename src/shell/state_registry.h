// Shared states of the application, registered once by type and handed to whoever names the type.
#pragma once

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <typeindex>
#include <unordered_map>

namespace pawvella {

// Readable name of a type for fatal messages.
std::string readable_type_name(const std::type_info& type);

// Ends the process: a state type was registered twice.
[[noreturn]] void fail_duplicate_state(const std::type_info& type);

class StateRegistry {
 public:
  // Registering a type that is already registered is a fatal error naming the type.
  template <class T>
  void manage(std::shared_ptr<T> state) {
    std::unique_lock lock(mutex_);
    const auto [it, inserted] = states_.try_emplace(std::type_index(typeid(T)), std::move(state));
    (void)it;
    if (!inserted) fail_duplicate_state(typeid(T));
  }

  template <class T>
  std::shared_ptr<T> try_state() const {
    std::shared_lock lock(mutex_);
    const auto it = states_.find(std::type_index(typeid(T)));
    if (it == states_.end()) return nullptr;
    return std::static_pointer_cast<T>(it->second);
  }

 private:
  mutable std::shared_mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
};

}  // namespace pawvella
