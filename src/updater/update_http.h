// The updater's HTTPS requests: one GET with its limits, the status line and the Content-Length
// header as the server sent them, and a callback per received chunk.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "updater/updater_settings.h"

namespace pawvella {

struct UpdateHttpGet {
  std::string url;
  std::string accept;                         // the Accept header
  std::chrono::milliseconds total_timeout{0};  // 0: none (downloads use the stall guard instead)
  bool stall_guard = false;
  uint64_t max_bytes = 0;
  // Per chunk of a 2xx body, before it is kept: its length and the readable Content-Length.
  std::function<void(uint64_t length, std::optional<uint64_t> content_length)> on_chunk;
};

struct UpdateHttpAnswer {
  long status = 0;
  std::string status_text;  // "404 Not Found"
  std::string body;         // kept for 2xx answers only
  std::optional<uint64_t> content_length;
};

// The answer, or the transport's error text (no connection, TLS, time-out, too large).
std::variant<UpdateHttpAnswer, std::string> update_http_get(const UpdaterSettings& settings,
                                                            const UpdateHttpGet& request);

// A Content-Length value is used only when it is visible ASCII and an unsigned decimal number,
// optionally behind one "+".
std::optional<uint64_t> parse_content_length(std::string_view value);

// "404 Not Found": the code and its standard reason, else the server's phrase.
std::string http_status_text(long status, std::string_view server_phrase);

}  // namespace pawvella
