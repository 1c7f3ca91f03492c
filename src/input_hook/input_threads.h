// The raw-input threads: the sink ("win-raw-input"), the fall-back poller ("win-cursor-gaze-fallback")
// and the emitter ("global-input-emitter") that hands events to the pet window.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "input_hook/gaze_fallback.h"
#include "input_hook/raw_input_sink.h"
#include "util/event_publisher.h"

namespace pawvella {

inline constexpr const char* kGlobalInputEvent = "global-input";

struct RawInputConnections {
  std::unique_ptr<InputQueries> sink_queries;  // the sink's own connection, shared with its source
  std::unique_ptr<RawInputSource> source;
  std::unique_ptr<InputQueries> fallback_queries;
};

class GlobalInputThreads {
 public:
  GlobalInputThreads(InputHookState& input, PetWindowLink& pet, EventPublisher& publisher, Clock& clock,
                     RawInputSinkOptions options, std::function<void()> on_elevated_window);
  ~GlobalInputThreads();

  // Starts the three threads; a thread that cannot start is left out.
  void start(RawInputConnections connections);
  // Ends and joins them (the app itself never needs to).
  void stop();
  RawInputSink& sink() { return sink_; }

 private:
  void emit_loop();

  InputHookState& input_;
  PetWindowLink& pet_;
  EventPublisher& publisher_;
  Clock& clock_;
  InputEventQueue queue_;
  RawInputSink sink_;
  std::function<void()> on_elevated_window_;
  RawInputConnections connections_;
  std::atomic<bool> stop_{false};
  std::thread emitter_, reader_, fallback_;
};

}  // namespace pawvella
