#include "color_sampler/app/color_sampler_app.h"

#include "color_sampler/color_sampler.h"
#include "platform/linux/sampler/screen_color_picker_x11.h"

namespace pawvella {

void install_color_sampler(const AppHandle& app) {
  auto state = std::make_shared<ColorSamplerState>();
  state->open = [] { return make_x11_screen_color_picker(); };
  app.manage(state);
}

void bind_color_sampler_commands(CommandRegistry& registry) {
  registry.bind("pick_screen_color", [](const CommandInput& in) {
    auto state = in.app().try_state<ColorSamplerState>();
    if (!state) return CommandOutcome::error("无法访问屏幕上下文");
    ColorSamplerAnswer answer = pick_screen_color(*state);
    return answer.error ? CommandOutcome::error(*answer.error) : CommandOutcome::ok(std::move(answer.value));
  });
}

}  // namespace pawvella
