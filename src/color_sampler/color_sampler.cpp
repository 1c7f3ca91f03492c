#include "color_sampler/color_sampler.h"

#include <future>
#include <system_error>

#include "util/thread.h"

namespace pawvella {

ColorSamplerAnswer pick_screen_color(ColorSamplerState& state) {
  bool expected = false;
  if (!state.busy.compare_exchange_strong(expected, true)) return {nullptr, std::nullopt};
  auto answer = std::make_shared<std::promise<ColorPickResult>>();
  auto future = answer->get_future();
  try {
    spawn_named(kColorSamplerThread, [&state, answer] {
      ColorPickResult result;
      try {
        auto picker = state.open ? state.open() : nullptr;
        result = picker ? picker->pick() : ColorPickResult{std::nullopt, std::string("无法访问屏幕上下文")};
      } catch (const std::exception& e) {
        result = {std::nullopt, std::string(e.what())};
      } catch (...) {
        result = {std::nullopt, std::string("截取屏幕画面失败")};
      }
      state.busy.store(false, std::memory_order_release);
      answer->set_value(std::move(result));
    }).detach();
  } catch (const std::system_error& e) {
    state.busy.store(false, std::memory_order_release);
    return {nullptr, std::string("无法启动屏幕取色线程：") + e.what()};
  }
  ColorPickResult result = future.get();
  if (result.error) return {nullptr, result.error};
  return {result.color ? nlohmann::json(*result.color) : nlohmann::json(nullptr), std::nullopt};
}

}  // namespace pawvella
