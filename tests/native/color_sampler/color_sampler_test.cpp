#include "color_sampler/color_sampler.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>

namespace pawvella {
namespace {

// A picker that answers what the test says, optionally after the test lets it go.
struct ScriptedPicker final : ScreenColorPicker {
  ColorPickResult answer;
  std::shared_future<void> gate;
  ColorPickResult pick() override {
    if (gate.valid()) gate.wait();
    return answer;
  }
};

std::unique_ptr<ColorSamplerState> state_answering(ColorPickResult answer, std::shared_future<void> gate = {}) {
  auto state = std::make_unique<ColorSamplerState>();
  state->open = [answer, gate] {
    auto picker = std::make_unique<ScriptedPicker>();
    picker->answer = answer;
    picker->gate = gate;
    return picker;
  };
  return state;
}

TEST(ColorSampler, AnswersTheColourNullOrTheError) {
  struct Row {
    const char* name;
    ColorPickResult result;
    std::string value;
    std::optional<std::string> error;
  };
  const Row rows[] = {
      {"picked", {std::string("#3a7bd5"), std::nullopt}, R"("#3a7bd5")", std::nullopt},
      {"cancelled", {}, "null", std::nullopt},
      {"capture failed", {std::nullopt, std::string("截取屏幕画面失败")}, "null", std::string("截取屏幕画面失败")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto state = state_answering(row.result);
    const ColorSamplerAnswer answer = pick_screen_color(*state);
    EXPECT_EQ(answer.value.dump(), row.value);
    EXPECT_EQ(answer.error, row.error);
    EXPECT_FALSE(state->busy.load()) << "free for the next pick";
  }
}

TEST(ColorSampler, ASecondPickWhileOneRunsAnswersNullAtOnce) {
  std::promise<void> release;
  auto state = state_answering({std::string("#ffffff"), std::nullopt}, release.get_future().share());
  auto first = std::async(std::launch::async, [&] { return pick_screen_color(*state); });
  while (!state->busy.load()) std::this_thread::yield();
  const ColorSamplerAnswer second = pick_screen_color(*state);
  EXPECT_TRUE(second.value.is_null());
  EXPECT_FALSE(second.error);
  release.set_value();
  EXPECT_EQ(first.get().value, "#ffffff");
}

TEST(ColorSampler, APickerThatThrowsFailsThePickAndFreesIt) {
  ColorSamplerState state;
  state.open = []() -> std::unique_ptr<ScreenColorPicker> { throw std::runtime_error("no display"); };
  const ColorSamplerAnswer answer = pick_screen_color(state);
  EXPECT_EQ(answer.error, std::optional<std::string>("no display"));
  EXPECT_FALSE(state.busy.load());
}

}  // namespace
}  // namespace pawvella
