#include "snow_overlay/app/snow_overlay_app.h"

#include "window_ctl/pet_window.h"

namespace pawvella {
namespace {

SnowOverlay* overlay_of(const CommandInput& in) {
  auto runtime = in.app().try_state<SnowOverlayRuntime>();
  return runtime ? runtime->overlay.get() : nullptr;
}

std::optional<CommandOutcome> refuse(const CommandInput& in) {
  if (in.window_label() != kPetLabel)
    return CommandOutcome::error("command " + std::string(in.command()) + " is only accepted from the pet window");
  return std::nullopt;
}

CommandOutcome missing() { return CommandOutcome::error("the snow overlay is not set up"); }

std::optional<CommandOutcome> too_large(const ArgJson& config) {
  if (config.dump().size() > kMaxSnowConfigBytes)
    return CommandOutcome::error("snow config is larger than " + std::to_string(kMaxSnowConfigBytes) + " bytes");
  return std::nullopt;
}

}  // namespace

void bind_snow_overlay_commands(CommandRegistry& registry) {
  registry.bind("set_snow_overlay_active", [](const CommandInput& in) {
    if (auto refused = refuse(in)) return *refused;
    SnowOverlay* overlay = overlay_of(in);
    if (!overlay) return missing();
    std::optional<nlohmann::ordered_json> config;
    if (auto given = in.get_optional<ArgJson>("config")) {
      if (auto refused = too_large(*given)) return *refused;
      config = std::move(*given);
    }
    return CommandOutcome::ok(overlay->set_active(in.get<bool>("active"), std::move(config)));
  });
  registry.bind<SnowOverlayState>("update_snow_overlay_config", [](const CommandInput& in, SnowOverlayState&) {
    if (auto refused = refuse(in)) return *refused;
    SnowOverlay* overlay = overlay_of(in);
    if (!overlay) return missing();
    const ArgJson& config = in.get<ArgJson>("config");
    if (auto refused = too_large(config)) return *refused;
    overlay->update_config(config);
    return CommandOutcome::ok();
  });
  registry.bind("clear_snow_overlay_piles", [](const CommandInput& in) {
    if (auto refused = refuse(in)) return *refused;
    SnowOverlay* overlay = overlay_of(in);
    if (!overlay) return missing();
    overlay->clear_piles();
    return CommandOutcome::ok();
  });
  registry.bind<SnowOverlayState>("get_snow_overlay_bootstrap", [](const CommandInput& in, SnowOverlayState&) {
    SnowOverlay* overlay = overlay_of(in);
    if (!overlay) return missing();
    return CommandOutcome::ok_ordered(overlay->bootstrap());
  });
  registry.bind<SnowOverlayState>("set_snow_overlay_capture", [](const CommandInput& in, SnowOverlayState&) {
    SnowOverlay* overlay = overlay_of(in);
    if (!overlay) return missing();
    overlay->set_capture(in.get<bool>("capture"));
    return CommandOutcome::ok();
  });
  registry.bind<SnowOverlayState>("set_snow_overlay_input_region", [](const CommandInput& in, SnowOverlayState&) {
    SnowOverlay* overlay = overlay_of(in);
    if (!overlay) return missing();
    auto region = parse_snow_page_rects(in.get<ArgJson>("rects"));
    if (auto* error = std::get_if<std::string>(&region)) return CommandOutcome::error(*error);
    overlay->set_input_region(std::move(std::get<std::vector<SnowPageRect>>(region)));
    return CommandOutcome::ok();
  });
}

}  // namespace pawvella
