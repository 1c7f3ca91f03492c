// A machine identifier source that answers what the test set, and counts the questions.
#pragma once

#include <atomic>

#include "platform/machine_id.h"

namespace pawvella {

class FakeMachineIdSource final : public MachineIdSource {
 public:
  explicit FakeMachineIdSource(std::optional<std::string> id = std::nullopt) : id_(std::move(id)) {}
  std::optional<std::string> machine_id() override;
  int calls() const { return calls_.load(); }

 private:
  std::optional<std::string> id_;
  std::atomic<int> calls_{0};
};

}  // namespace pawvella
