// A command call from a page, and the one-shot reply that settles the page's promise.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace pawvella {

// Text a page receives when a call's reply was dropped without an answer (a body that ended early).
inline constexpr const char* kDroppedReplyText = "command ended without an answer";

// Copyable handle; the first resolve or reject wins and later ones are ignored. When the last copy
// is destroyed unsettled, the call is rejected, so every call is answered exactly once.
class InvokeReply {
 public:
  // ok = true: `payload` is the JSON text of the answer; ok = false: `payload` is the error text.
  using Sink = std::function<void(bool ok, std::string payload)>;

  explicit InvokeReply(Sink sink);
  // Answers with JSON text ("null", "true", "{...}").
  void resolve_json(std::string json_text) const;
  void reject(std::string error) const;
  bool settled() const;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

struct Invocation {
  std::string command;
  std::string args_json = "{}";  // the arguments object as JSON text, so numbers keep their kind
  bool bytes_payload = false;    // the call carried raw bytes instead of a JSON object
  std::string window_label;      // the calling window
  InvokeReply reply;
};

// Answers true when the name belongs to a command (the handler then owns the reply); false declines
// and the shell answers "Command {name} not found".
using InvokeHandler = std::function<bool(Invocation& call)>;

std::string command_not_found_text(const std::string& name);

}  // namespace pawvella
