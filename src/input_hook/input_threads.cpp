#include "input_hook/input_threads.h"

#include "util/thread.h"

namespace pawvella {
namespace {

constexpr std::chrono::milliseconds kReadWait{500};

template <class Body>
std::thread try_spawn(const char* name, Body body) {
  try {
    return spawn_named(name, std::move(body));
  } catch (const std::system_error&) {
    return {};
  }
}

}  // namespace

GlobalInputThreads::GlobalInputThreads(InputHookState& input, PetWindowLink& pet, EventPublisher& publisher,
                                       Clock& clock, RawInputSinkOptions options,
                                       std::function<void()> on_elevated_window)
    : input_(input),
      pet_(pet),
      publisher_(publisher),
      clock_(clock),
      sink_(input, pet, queue_, clock, std::move(options)),
      on_elevated_window_(std::move(on_elevated_window)) {}

GlobalInputThreads::~GlobalInputThreads() { stop(); }

void GlobalInputThreads::emit_loop() {
  while (auto event = queue_.pop()) {
    if (event->kind == "mouse_move" && pet_.pet_away()) continue;
    publisher_.emit_to("pet", kGlobalInputEvent, event->to_json());
  }
}

void GlobalInputThreads::start(RawInputConnections connections) {
  connections_ = std::move(connections);
  emitter_ = try_spawn("global-input-emitter", [this] { emit_loop(); });
  if (connections_.source && connections_.sink_queries) {
    reader_ = try_spawn("win-raw-input", [this] {
      while (!stop_.load())
        if (auto report = connections_.source->next(kReadWait)) sink_.on_report(*report, *connections_.sink_queries);
    });
  }
  if (connections_.fallback_queries) {
    fallback_ = try_spawn("win-cursor-gaze-fallback", [this] {
      GazeFallback fallback(sink_, *connections_.fallback_queries, on_elevated_window_);
      std::chrono::milliseconds sleep = GazeFallback::kFirstSleep;
      while (!stop_.load()) {
        clock_.sleep_for(sleep);
        if (stop_.load()) break;
        sleep = fallback.pass();
      }
    });
  }
}

void GlobalInputThreads::stop() {
  if (stop_.exchange(true)) return;
  if (connections_.source) connections_.source->interrupt();
  queue_.close();
  for (std::thread* t : {&reader_, &fallback_, &emitter_})
    if (t->joinable()) t->join();
}

}  // namespace pawvella
