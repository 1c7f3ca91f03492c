#include "shell/invocation.h"

#include <atomic>

namespace pawvella {

struct InvokeReply::Shared {
  explicit Shared(Sink s) : sink(std::move(s)) {}
  ~Shared() {
    if (!settled.exchange(true) && sink) sink(false, kDroppedReplyText);
  }
  Sink sink;
  std::atomic<bool> settled{false};
};

InvokeReply::InvokeReply(Sink sink) : shared_(std::make_shared<Shared>(std::move(sink))) {}

void InvokeReply::resolve_json(std::string json_text) const {
  if (shared_->settled.exchange(true)) return;
  if (shared_->sink) shared_->sink(true, std::move(json_text));
}

void InvokeReply::reject(std::string error) const {
  if (shared_->settled.exchange(true)) return;
  if (shared_->sink) shared_->sink(false, std::move(error));
}

bool InvokeReply::settled() const { return shared_->settled.load(); }

std::string command_not_found_text(const std::string& name) { return "Command " + name + " not found"; }

}  // namespace pawvella
