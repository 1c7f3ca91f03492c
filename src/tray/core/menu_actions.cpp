#include "tray/core/menu_actions.h"

#include <algorithm>
#include <array>
#include <utility>

#include "tray/core/menu_model.h"

namespace pawvella {
namespace {

using Json = nlohmann::ordered_json;

void apply_config(MenuActionHost& host, Json patch) { host.emit("apply-config", std::move(patch)); }
void pet_action(MenuActionHost& host, std::string_view action) {
  host.emit("pet-action", Json{{"action", std::string(action)}});
}

constexpr std::array<std::pair<std::string_view, double>, 6> kScaleIds = {{
    {"scale_030", 0.3}, {"scale_050", 0.5}, {"scale_075", 0.75}, {"scale_100", 1.0}, {"scale_125", 1.25}, {"scale_150", 1.5},
}};

// Ids forwarded to the pet page as their own action.
constexpr std::array<std::string_view, 15> kForwardedIds = {
    "trigger_water",     "toggle_sleep",       "toggle_snow",        "toggle_lock",        "toggle_privacy",
    "toggle_lefthand",   "toggle_showcase",    "toggle_edge_dock",   "toggle_game_safe",   "toggle_key_sound",
    "toggle_pomo_sound", "toggle_mouse_sound", "toggle_cursor_skin", "toggle_always_on_top", "toggle_stream_capture",
};

void open_file_shelf_from_menu(MenuActionHost& host, bool toggle) {
  if (host.shelf_enabled() == false) {
    host.show_settings("file_drop");
    return;
  }
  host.open_shelf(toggle);
}

bool handle_exact(MenuActionHost& host, std::string_view id, const std::string& site) {
  if (id == "open_settings") host.show_settings(std::nullopt);
  else if (id == "open_update") host.show_settings("update");
  else if (id == "open_community_group") host.show_settings("community");
  else if (id == "open_custom_skins") host.show_settings("skins");
  else if (id == "open_shop") host.show_shop();
  else if (id == "open_recap") host.show_recap();
  else if (id == "toggle_recap") host.toggle_recap();
  else if (id == "open_aquarium") host.show_aquarium();
  else if (id == "toggle_fishing") host.toggle_minigame(MinigameKind::kFishing);
  else if (id == "toggle_restaurant") host.toggle_minigame(MinigameKind::kRestaurant);
  else if (id == "toggle_rhythm") host.toggle_minigame(MinigameKind::kRhythm);
  else if (id == "toggle_notes") host.toggle_notes();
  else if (id == "open_file_shelf") open_file_shelf_from_menu(host, false);
  else if (id == "toggle_file_shelf") open_file_shelf_from_menu(host, true);
  else if (id == "open_trash") host.open_trash();
  else if (id == "open_guide") host.open_link(site + kGuidePath);
  else if (id == "open_website") host.open_link(site);
  else if (id == "find_pet") host.find_pet();
  else if (id == "reset_pos") host.reset_pet_position();
  else if (id == "gamepad_mode_auto") apply_config(host, Json{{"gamepadMode", "auto"}});
  else if (id == "gamepad_mode_force") apply_config(host, Json{{"gamepadMode", "force"}});
  else if (id == "gamepad_mode_off") apply_config(host, Json{{"gamepadMode", "off"}});
  else if (id == "peripheral_kbm")
    apply_config(host, Json{{"gamepadMode", "auto"}, {"tabletMode", "auto"}, {"_deactivatePeripherals", true}});
  else if (id == "peripheral_gamepad")
    apply_config(host, Json{{"gamepadMode", "force"}, {"tabletMode", "auto"}, {"_deactivatePeripherals", true}});
  else if (id == "peripheral_tablet")
    apply_config(host, Json{{"tabletMode", "force"}, {"gamepadMode", "auto"}, {"_deactivatePeripherals", true}});
  else if (id == "pomo_toggle" || id == "pomo_skip" || id == "pomo_reset" || id == "toggle_fishing_idle")
    pet_action(host, id);
  else if (id == "toggle_sound_all") pet_action(host, "toggle_sound");
  else if (id == "toggle_autostart") host.toggle_autostart();
  else if (id == "relaunch_admin" || id == "relaunch_admin_banner") host.relaunch_elevated();
  else if (id == "quit") host.quit();
  else if (std::find(kForwardedIds.begin(), kForwardedIds.end(), id) != kForwardedIds.end()) pet_action(host, id);
  else {
    for (const auto& [scale_id, scale] : kScaleIds)
      if (id == scale_id) {
        apply_config(host, Json{{"petScale", scale}});
        return true;
      }
    if (auto key = builtin_skin_key(id)) {
      apply_config(host, Json{{"skin", std::string(*key)}});
      return true;
    }
    return false;
  }
  return true;
}

}  // namespace

std::optional<uint32_t> parse_scale_percent(std::string_view rest) {
  if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
  if (rest.empty()) return std::nullopt;
  uint64_t value = 0;
  for (const char c : rest) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    if (value > 4294967295ULL) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

void handle_menu_action(MenuActionHost& host, std::string_view id, const std::string& site) {
  if (handle_exact(host, id, site)) return;
  constexpr std::string_view kScalePrefix = "scale_pct:";
  constexpr std::string_view kCustomPrefix = "custom_skin:";
  if (id.starts_with(kScalePrefix)) {
    if (auto percent = parse_scale_percent(id.substr(kScalePrefix.size()))) {
      const uint32_t clamped = std::clamp<uint32_t>(*percent, 30, 200);
      apply_config(host, Json{{"petScale", static_cast<double>(clamped) / 100.0}});
      return;
    }
  }
  if (id.starts_with(kCustomPrefix)) {
    // The pages know custom skins only as "custom:<id>": a listed bare id is sent in that form.
    if (auto skin = host.find_custom_skin(id.substr(kCustomPrefix.size()))) apply_config(host, Json{{"skin", *skin}});
  }
}

std::atomic<bool>& quit_requested() {
  static std::atomic<bool> flag{false};
  return flag;
}

bool quit_from_menu(std::atomic<bool>& flag, const QuitSteps& steps, std::function<void(bool)> worker) {
  if (flag.exchange(true)) return false;
  if (steps.mark_app_quitting) steps.mark_app_quitting();
  if (steps.stop_snow_collector) steps.stop_snow_collector();
  if (steps.close_window) steps.close_window("snow-overlay");
  for (int slot = 1; slot <= 6; ++slot) {
    if (steps.mark_sticky_closing) steps.mark_sticky_closing(slot);
    if (steps.close_window) steps.close_window("sticky-" + std::to_string(slot));
  }
  if (steps.emit_will_quit) steps.emit_will_quit();
  const bool signed_in = steps.signed_in && steps.signed_in();
  std::function<void()> run = [worker = std::move(worker), signed_in] { worker(signed_in); };
  // Without a thread the worker runs here: the app still ends.
  if (!steps.start_worker || !steps.start_worker(run)) run();
  return true;
}

void quit_worker(const QuitWorkerSteps& steps, bool signed_in) {
  const auto now = [&] { return steps.now ? steps.now() : std::chrono::steady_clock::now(); };
  const auto started = now();
  steps.sleep(kQuitGrace);
  if (steps.wait_for_saves) steps.wait_for_saves();
  if (signed_in && steps.final_sync) {
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(now() - started);
    const auto left = kQuitLimit - kExitAllowance - spent;
    if (left > std::chrono::milliseconds::zero()) steps.final_sync(std::min(kFinalSyncWait, left));
  }
  steps.exit(0);
}

}  // namespace pawvella
