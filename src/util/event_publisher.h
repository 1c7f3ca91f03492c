// Where native producers send their events: to one window, to every window, and the tray rebuild.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace pawvella {

class EventPublisher {
 public:
  virtual ~EventPublisher() = default;
  // Payloads keep their key order. Failures are the publisher's to swallow.
  virtual void emit_to(const std::string& label, const std::string& event, const nlohmann::ordered_json& payload) = 0;
  virtual void emit_all(const std::string& event, const nlohmann::ordered_json& payload) = 0;
  virtual void refresh_tray() = 0;
};

}  // namespace pawvella
