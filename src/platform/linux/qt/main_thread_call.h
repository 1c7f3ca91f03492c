// Runs a step on the Qt main thread and waits a bounded time for its answer; inline on the main thread.
#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <type_traits>

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace pawvella {

template <class Fn>
auto call_on_qt_main(Fn fn, std::chrono::milliseconds wait) -> std::optional<std::invoke_result_t<Fn>> {
  using T = std::invoke_result_t<Fn>;
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return std::nullopt;
  if (QThread::currentThread() == app->thread()) return fn();
  auto promise = std::make_shared<std::promise<T>>();
  std::future<T> answer = promise->get_future();
  QMetaObject::invokeMethod(app, [promise, fn = std::move(fn)]() mutable { promise->set_value(fn()); },
                            Qt::QueuedConnection);
  if (answer.wait_for(wait) != std::future_status::ready) return std::nullopt;
  return answer.get();
}

}  // namespace pawvella
