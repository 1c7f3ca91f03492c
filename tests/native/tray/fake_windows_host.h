// A scripted window world for the secondary-window logic: windows by label with their state, a log of
// requests, the events sent, and the handlers attached, under a fake clock.
#pragma once

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/fake/fake_clock.h"
#include "tray/core/windows_host.h"

namespace pawvella {

struct FakeWindow {
  std::string url;
  WebviewMode mode = WebviewMode::kDefaultFreshEnv;
  bool visible = false;
  bool minimized = false;
  bool focused = false;
  bool closing = false;  // a close was asked for and the shell has not destroyed it yet
  PhysRect rect{0, 0, 100, 100};
  double scale = 1.0;
  bool memory_low = false;
  bool discarded = false;
  std::vector<SecondaryEventHandler> handlers;
};

struct SentEvent {
  std::string target;  // empty: every window
  std::string name;
  nlohmann::ordered_json payload;
};

class FakeWindowsHost final : public WindowsHost {
 public:
  FakeWindowsHost() { definitions = {"settings", "shop", "quick-menu", "fishing", "restaurant", "rhythm", "aquarium",
                                     "recap", "file-shelf", "notes", "snow-overlay", "sticky-1", "sticky-3"}; }

  // Scripting.
  std::vector<std::string> definitions;
  std::map<std::string, std::string> failing_modes;  // "label/ModeName" -> error
  bool defer_destroy = false;                         // closes and destroys wait for finish_destroy
  std::optional<WorkArea> monitor = WorkArea{0, 0, 1920, 1040, 1.0};
  std::optional<IntPos> cursor_at = IntPos{500, 500};
  bool own_foreground = false;
  bool on_screen = true;
  std::optional<std::string> popup_error;
  std::map<std::string, FakeWindow> windows;
  FakeClock fake_clock;

  // Records.
  std::vector<std::string> calls;
  std::vector<std::string> lines;
  std::vector<SentEvent> events;
  std::vector<std::vector<MenuEntry>> popups;
  std::function<void()> popup_closed;
  std::vector<std::function<void()>> main_steps;

  void add_window(const std::string& label, FakeWindow window = {}) { windows[label] = std::move(window); }
  void fire(const std::string& label, SecondaryWindowEvent::Kind kind) {
    auto handlers = windows[label].handlers;
    for (auto& handler : handlers) handler({kind});
  }
  void finish_destroy(const std::string& label) {
    auto handlers = windows[label].handlers;
    windows.erase(label);
    for (auto& handler : handlers) handler({SecondaryWindowEvent::Kind::kDestroyed});
  }
  void run_main_steps() {
    auto steps = std::move(main_steps);
    main_steps.clear();
    for (auto& step : steps) step();
  }
  std::vector<SentEvent> events_named(const std::string& name) const {
    std::vector<SentEvent> out;
    for (const SentEvent& e : events)
      if (e.name == name) out.push_back(e);
    return out;
  }
  size_t count_calls(const std::string& call) const {
    size_t n = 0;
    for (const auto& c : calls) n += c == call;
    return n;
  }

  std::optional<std::string> definition_url(std::string_view label) override {
    for (const auto& d : definitions)
      if (d == label) return d == "sticky-1" || d == "sticky-3" ? std::string("sticky-note.html") : d + ".html";
    return std::nullopt;
  }
  bool pet_environment_available() override { return windows.count("pet") != 0; }
  std::optional<std::string> fallback_folder() override { return fallback; }
  std::optional<std::string> fallback = std::string("/data/EBWebView-secondary-fallback");
  std::optional<std::string> create_window(const std::string& label, const std::string& url, bool visible, bool focus,
                                           WebviewMode mode) override {
    const std::string key = label + "/" + std::string(webview_mode_name(mode));
    if (auto it = failing_modes.find(key); it != failing_modes.end()) return it->second;
    FakeWindow window;
    window.url = url;
    window.mode = mode;
    window.visible = visible;
    window.focused = visible && focus;
    windows[label] = window;
    calls.push_back("create " + label);
    return std::nullopt;
  }
  void attach(const std::string& label, SecondaryEventHandler handler) override {
    if (auto it = windows.find(label); it != windows.end()) it->second.handlers.push_back(std::move(handler));
  }
  bool exists(std::string_view label) override { return windows.count(std::string(label)) != 0; }
  std::optional<bool> visible(std::string_view label) override { return read(label, &FakeWindow::visible); }
  std::optional<bool> minimized(std::string_view label) override { return read(label, &FakeWindow::minimized); }
  std::optional<bool> focused(std::string_view label) override { return read(label, &FakeWindow::focused); }
  bool show(std::string_view label) override { return set(label, "show", [](FakeWindow& w) { w.visible = true; }); }
  bool hide(std::string_view label) override { return set(label, "hide", [](FakeWindow& w) { w.visible = false; }); }
  bool unminimize(std::string_view label) override {
    return set(label, "unminimize", [](FakeWindow& w) { w.minimized = false; });
  }
  bool focus(std::string_view label) override { return set(label, "focus", [](FakeWindow& w) { w.focused = true; }); }
  bool request_close(std::string_view label) override { return end(label, "close"); }
  bool destroy(std::string_view label) override { return end(label, "destroy"); }
  bool set_always_on_top(std::string_view label, bool on) override {
    return set(label, on ? "on-top" : "not-on-top", [](FakeWindow&) {});
  }
  void set_tool_layer(std::string_view label, bool topmost) override {
    set(label, topmost ? "layer-top" : "layer-bottom", [](FakeWindow&) {});
  }
  void revive_tool_layer(std::string_view label, bool topmost) override {
    set(label, topmost ? "revive-top" : "revive-bottom", [](FakeWindow& w) {
      w.visible = true;
      w.minimized = false;
    });
  }
  void raise_above_all(std::string_view label) override { calls.push_back("raise " + std::string(label)); }
  bool set_zoom(std::string_view label, double) override { return set(label, "zoom", [](FakeWindow&) {}); }
  void set_memory_low(std::string_view label, bool low) override {
    set(label, low ? "memory-low" : "memory-normal", [low](FakeWindow& w) { w.memory_low = low; });
  }
  bool discard_page(std::string_view label, bool discard) override {
    auto it = windows.find(std::string(label));
    if (it == windows.end() || (discard && it->second.visible)) return false;
    calls.push_back((discard ? "discard " : "reload ") + std::string(label));
    it->second.discarded = discard;
    return true;
  }
  void resume_webview(std::string_view label) override { calls.push_back("resume " + std::string(label)); }
  void suspend_webview(std::string_view label) override { calls.push_back("suspend " + std::string(label)); }
  std::set<std::string> unreadable_rects;  // labels whose outer rectangle cannot be read
  std::set<std::string> refused_sizes;     // labels whose physical size requests fail
  std::optional<PhysRect> outer_rect(std::string_view label) override {
    auto it = windows.find(std::string(label));
    if (it == windows.end() || unreadable_rects.count(std::string(label))) return std::nullopt;
    return it->second.rect;
  }
  std::optional<double> scale_factor(std::string_view label) override {
    auto it = windows.find(std::string(label));
    if (it == windows.end()) return std::nullopt;
    return it->second.scale;
  }
  bool set_outer_position(std::string_view label, IntPos p) override {
    return set(label, "move " + std::to_string(p.x) + "," + std::to_string(p.y), [p](FakeWindow& w) {
      w.rect.x = p.x;
      w.rect.y = p.y;
    });
  }
  bool set_size_limits(std::string_view label, std::optional<std::pair<double, double>> min,
                       std::optional<std::pair<double, double>> max) override {
    const auto text = [](const std::optional<std::pair<double, double>>& size) {
      return size ? std::to_string(static_cast<int>(size->first)) + "x" + std::to_string(static_cast<int>(size->second))
                  : std::string("none");
    };
    return set(label, "limits " + text(min) + " " + text(max), [](FakeWindow&) {});
  }
  bool set_focusable(std::string_view label, bool focusable) override {
    return set(label, focusable ? "focusable" : "not-focusable", [](FakeWindow&) {});
  }
  void clear_click_through(std::string_view label) override { calls.push_back("interactive " + std::string(label)); }
  bool set_logical_size(std::string_view label, double width, double height) override {
    return set(label, "size " + std::to_string(static_cast<int>(width)) + "x" + std::to_string(static_cast<int>(height)),
               [width, height](FakeWindow& w) {
                 w.rect.w = static_cast<int32_t>(width * w.scale);
                 w.rect.h = static_cast<int32_t>(height * w.scale);
               });
  }
  bool set_min_logical_size(std::string_view label, double width, double height) override {
    return set(label, "min " + std::to_string(static_cast<int>(width)) + "x" + std::to_string(static_cast<int>(height)),
               [](FakeWindow&) {});
  }
  bool set_physical_size(std::string_view label, int32_t width, int32_t height) override {
    if (refused_sizes.count(std::string(label))) return false;
    return set(label, "physical " + std::to_string(width) + "x" + std::to_string(height), [width, height](FakeWindow& w) {
      w.rect.w = width;
      w.rect.h = height;
    });
  }
  std::optional<WorkArea> monitor_at(IntPos) override { return monitor; }
  std::vector<PhysRect> monitor_rects() override { return monitors; }
  std::vector<PhysRect> monitors{{0, 0, 1920, 1080}};
  std::optional<IntPos> cursor() override { return cursor_at; }
  // Each read takes the next scripted sample (the last one repeats) and puts the cursor there.
  std::vector<std::optional<PointerSample>> pointer_script;
  size_t pointer_reads = 0;
  std::optional<PointerSample> pointer_sample() override {
    if (pointer_script.empty()) return std::nullopt;
    const auto& sample = pointer_script[std::min(pointer_reads++, pointer_script.size() - 1)];
    if (sample) cursor_at = IntPos{static_cast<int32_t>(sample->x), static_cast<int32_t>(sample->y)};
    return sample;
  }
  void emit(const std::string& event, nlohmann::ordered_json payload) override { events.push_back({"", event, payload}); }
  void emit_to(const std::string& label, const std::string& event, nlohmann::ordered_json payload) override {
    events.push_back({label, event, payload});
  }
  void hide_pet_for_minigame() override { calls.push_back("hide pet"); }
  void restore_after_minigame() override { calls.push_back("restore pet"); }
  void focus_minigame(std::string_view label) override { calls.push_back("focus game " + std::string(label)); }
  bool pet_window_on_screen(std::string_view) override { return on_screen; }
  bool foreground_is_own_process() override { return own_foreground; }
  void relayer_pet() override { calls.push_back("relayer pet"); }
  std::optional<std::string> popup_menu(std::vector<MenuEntry> menu, std::function<void()> closed) override {
    if (popup_error) return popup_error;
    popups.push_back(std::move(menu));
    popup_closed = std::move(closed);
    return std::nullopt;
  }
  bool run_on_main(std::function<void()> step) override {
    main_steps.push_back(std::move(step));
    return true;
  }
  Clock& clock() override { return fake_clock; }
  void log(const std::string& line) override { lines.push_back(line); }

 private:
  std::optional<bool> read(std::string_view label, bool FakeWindow::*field) {
    auto it = windows.find(std::string(label));
    if (it == windows.end()) return std::nullopt;
    return it->second.*field;
  }
  template <class Fn>
  bool set(std::string_view label, const std::string& what, Fn fn) {
    auto it = windows.find(std::string(label));
    if (it == windows.end()) return false;
    calls.push_back(what + " " + std::string(label));
    fn(it->second);
    return true;
  }
  bool end(std::string_view label, const std::string& what) {
    auto it = windows.find(std::string(label));
    if (it == windows.end()) return false;
    calls.push_back(what + " " + std::string(label));
    it->second.visible = false;
    it->second.closing = true;
    if (!defer_destroy) finish_destroy(std::string(label));
    return true;
  }
};

}  // namespace pawvella
