// Runs a step on the main thread and waits for its answer: inline on the main thread, otherwise
// queued and waited for, bounded, so that a loop that has stopped never hangs the caller.
#pragma once

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <type_traits>

#include "shell/app_handle.h"

namespace pawvella {

inline constexpr auto kMainThreadWait = std::chrono::seconds(5);

template <class Fn>
auto on_main(const AppHandle& app, Fn fn) -> std::optional<std::invoke_result_t<Fn>> {
  using T = std::invoke_result_t<Fn>;
  if (app.is_main_thread()) return fn();
  auto promise = std::make_shared<std::promise<T>>();
  std::future<T> answer = promise->get_future();
  if (!app.run_on_main([promise, fn = std::move(fn)]() mutable { promise->set_value(fn()); })) return std::nullopt;
  if (answer.wait_for(kMainThreadWait) != std::future_status::ready) return std::nullopt;
  return answer.get();
}

}  // namespace pawvella
