/*
 * Looks an operation key up in a fixed table and runs the entry on the calling window, giving back
 * a JSON answer or an error text. Entries that take numbers read them through shared helpers,
 * which report bad input instead of throwing it on. Positions and sizes are answered in physical
 * pixels, made by multiplying Qt's logical values by a scale factor, while moves and resizes reach
 * the window in logical ones. Operations that only act answer null.
 */
#include "shell/shell_operations.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWindow>
#include <cmath>
#include <functional>
#include <map>

#include "shell/app_handle.h"
#include "shell/shell_window.h"

namespace pawvella {
namespace {

using json = nlohmann::json;
using Operation = std::function<ShellOperationResult(const AppHandle&, ShellWindow&, const json&)>;

// The braces build an object, not an array: when every element of a json list is a pair that
// starts with a string, each pair becomes a key and its value.
json point(QPoint p) { return {{"x", p.x()}, {"y", p.y()}}; }
json size(QSize s) { return {{"width", s.width()}, {"height", s.height()}}; }

// Rounds to the nearest pixel, halves away from zero: 333 at scale 1.5 is 499.5 and gives 500,
// where a plain cast would cut it to 499. On a screen left of or above the origin, -333 gives
// -500.
QPoint physical(QPoint logical, double scale) {
  return {static_cast<int>(std::lround(logical.x() * scale)), static_cast<int>(std::lround(logical.y() * scale))};
}
QSize physical(QSize logical, double scale) {
  return {static_cast<int>(std::lround(logical.width() * scale)), static_cast<int>(std::lround(logical.height() * scale))};
}

// A null screen gives a null answer, so callers can pass on what Qt returns without a check. Both
// rectangles use the screen's own factor, which may differ from that of the calling window.
json monitor(const QScreen* screen) {
  if (!screen) return json(nullptr);
  const double scale = screen->devicePixelRatio();
  const QRect g = screen->geometry();
  // The part of the screen left over once the areas reserved by the window manager, such as
  // panels, are taken off.
  const QRect work = screen->availableGeometry();
  return {{"name", screen->name().toStdString()},
          {"position", point(physical(g.topLeft(), scale))},
          {"size", size(physical(g.size(), scale))},
          {"workArea", {{"position", point(physical(work.topLeft(), scale))}, {"size", size(physical(work.size(), scale))}}},
          {"scaleFactor", scale}};
}

// A number argument, or none when it is missing or not a number.
std::optional<double> number(const json& args, const char* key) {
  // On a value that is not an object, find returns end, so null or an array passed as the
  // arguments counts as a missing number and does not throw.
  const auto it = args.find(key);
  if (it == args.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

// {x, y} or {width, height}: logical unless "type" is "Physical".
std::variant<std::pair<int, int>, std::string> logical_pair(const ShellWindow& window, const json& args, const char* a,
                                                            const char* b) {
  const auto first = number(args, a), second = number(args, b);
  // lround has no usable result for infinity or NaN, so both are refused before the conversion.
  // This return also covers arguments that are not an object, on which the value() call below
  // would throw.
  if (!first || !second || !std::isfinite(*first) || !std::isfinite(*second))
    return std::string("expected numbers ") + a + " and " + b;
  // The match is exact and case-sensitive; a missing type means logical.
  const bool is_physical = args.value("type", std::string()) == "Physical";
  const double scale = is_physical ? window.scale_factor() : 1.0;
  // Dividing undoes the page's scaling: a physical x of 300 at scale 1.5 becomes 200, while a
  // logical 300 is divided by 1.0 and only rounded.
  return std::pair{static_cast<int>(std::lround(*first / scale)), static_cast<int>(std::lround(*second / scale))};
}

// Built once, on the first call, and shared from then on. The keys are views of string literals,
// which live as long as the program; a key made from a temporary string would dangle.
const std::map<std::string_view, Operation>& operations() {
  static const std::map<std::string_view, Operation> table = {
      // clang-format off
      {"window:start_dragging", [](const AppHandle&, ShellWindow& w, const json&) -> ShellOperationResult {
         // The handle is null until the widget has a native window, and startSystemMove returns
         // false when the platform cannot do the move. Either way the page gets an error.
         QWindow* handle = w.windowHandle();
         if (!handle || !handle->startSystemMove()) return std::string("the window manager did not start the drag");
         return json(nullptr);
       }},
      {"window:show", [](const AppHandle&, ShellWindow& w, const json&) -> ShellOperationResult { w.show_window(); return json(nullptr); }},
      {"window:hide", [](const AppHandle&, ShellWindow& w, const json&) -> ShellOperationResult { w.hide_window(); return json(nullptr); }},
      {"window:set_focus", [](const AppHandle&, ShellWindow& w, const json&) -> ShellOperationResult { w.set_focus(); return json(nullptr); }},
      {"window:set_position", [](const AppHandle&, ShellWindow& w, const json& args) -> ShellOperationResult {
         auto p = logical_pair(w, args, "x", "y");
         // Must come before the std::get below, which throws when the variant holds the error
         // text.
         if (auto* error = std::get_if<std::string>(&p)) return *error;
         const auto [x, y] = std::get<std::pair<int, int>>(p);
         w.set_position_logical({x, y});
         return json(nullptr);
       }},
      {"window:set_size", [](const AppHandle&, ShellWindow& w, const json& args) -> ShellOperationResult {
         auto s = logical_pair(w, args, "width", "height");
         if (auto* error = std::get_if<std::string>(&s)) return *error;
         const auto [width, height] = std::get<std::pair<int, int>>(s);
         // Tested after rounding, so a width of 0.4, which has become 0, is refused as well.
         if (width <= 0 || height <= 0) return std::string("the size must be positive");
         w.set_size_logical({width, height});
         return json(nullptr);
       }},
      {"window:set_ignore_cursor_events", [](const AppHandle&, ShellWindow& w, const json& args) -> ShellOperationResult {
         const auto it = args.find("ignore");
         // get<bool> throws on other types, so 1 or "true" is turned down here with an error text.
         if (it == args.end() || !it->is_boolean()) return std::string("expected a boolean ignore");
         w.set_ignore_cursor_events(it->get<bool>());
         return json(nullptr);
       }},
      {"window:all_windows", [](const AppHandle& app, ShellWindow&, const json&) -> ShellOperationResult { return app.window_labels(); }},
      {"window:scale_factor", [](const AppHandle&, ShellWindow& w, const json&) -> ShellOperationResult { return w.scale_factor(); }},
      {"window:inner_position", [](const AppHandle&, ShellWindow& w, const json&) -> ShellOperationResult {
         // geometry() leaves out the window frame, unlike the frameGeometry() used for the outer
         // size.
         return point(physical(w.geometry().topLeft(), w.scale_factor()));
       }},
      {"window:outer_position", [](const AppHandle&, ShellWindow& w, const json&) -> ShellOperationResult { return point(w.outer_position_physical()); }},
      {"window:inner_size", [](const AppHandle&, ShellWindow& w, const json&) -> ShellOperationResult { return size(w.inner_size_physical()); }},
      {"window:outer_size", [](const AppHandle&, ShellWindow& w, const json&) -> ShellOperationResult {
         return size(physical(w.frameGeometry().size(), w.scale_factor()));
       }},
      {"window:is_fullscreen", [](const AppHandle&, ShellWindow& w, const json&) -> ShellOperationResult { return w.isFullScreen(); }},
      {"window:is_minimized", [](const AppHandle&, ShellWindow& w, const json&) -> ShellOperationResult { return w.is_minimized(); }},
      {"window:is_maximized", [](const AppHandle&, ShellWindow& w, const json&) -> ShellOperationResult { return w.isMaximized(); }},
      {"window:is_focused", [](const AppHandle&, ShellWindow& w, const json&) -> ShellOperationResult { return w.is_focused(); }},
      {"window:is_decorated", [](const AppHandle&, ShellWindow& w, const json&) -> ShellOperationResult { return w.definition().decorations; }},
      {"window:is_resizable", [](const AppHandle&, ShellWindow& w, const json&) -> ShellOperationResult { return w.definition().resizable; }},
      {"window:is_maximizable", [](const AppHandle&, ShellWindow& w, const json&) -> ShellOperationResult { return w.definition().maximizable; }},
      {"window:is_minimizable", [](const AppHandle&, ShellWindow& w, const json&) -> ShellOperationResult { return w.definition().minimizable; }},
      {"window:is_closable", [](const AppHandle&, ShellWindow& w, const json&) -> ShellOperationResult { return w.definition().closable; }},
      {"window:is_visible", [](const AppHandle&, ShellWindow& w, const json&) -> ShellOperationResult { return w.is_visible(); }},
      {"window:is_enabled", [](const AppHandle&, ShellWindow& w, const json&) -> ShellOperationResult { return w.isEnabled(); }},
      {"window:is_always_on_top", [](const AppHandle&, ShellWindow& w, const json&) -> ShellOperationResult {
         return w.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
       }},
      {"window:title", [](const AppHandle&, ShellWindow& w, const json&) -> ShellOperationResult { return json(w.windowTitle().toStdString()); }},
      {"window:theme", [](const AppHandle&, ShellWindow& w, const json&) -> ShellOperationResult {
         // Judges by the lightness, 0 to 255, of the palette's window colour: 127 is dark, 128 is
         // light. Text answers are wrapped in json because a bare std::string would land in the
         // variant's error alternative.
         return json(w.palette().color(QPalette::Window).lightness() < 128 ? "dark" : "light");
       }},
      {"window:current_monitor", [](const AppHandle&, ShellWindow& w, const json&) -> ShellOperationResult { return monitor(w.screen()); }},
      {"window:primary_monitor", [](const AppHandle&, ShellWindow&, const json&) -> ShellOperationResult { return monitor(QGuiApplication::primaryScreen()); }},
      {"window:available_monitors", [](const AppHandle&, ShellWindow&, const json&) -> ShellOperationResult {
         // Starts as an array so that having no screens answers [] and not null.
         json all = json::array();
         for (const QScreen* screen : QGuiApplication::screens()) all.push_back(monitor(screen));
         return all;
       }},
      {"window:monitor_from_point", [](const AppHandle&, ShellWindow&, const json& args) -> ShellOperationResult {
         const auto x = number(args, "x"), y = number(args, "y");
         if (!x || !y) return std::string("expected numbers x and y");
         for (const QScreen* screen : QGuiApplication::screens()) {
           const double scale = screen->devicePixelRatio();
           // The point is in physical pixels, so each screen's rectangle is scaled by its own
           // factor first. A 1280x720 screen at the origin with scale 1.5 covers 1920x1080: x 1919
           // is inside, 1920 is not. The first screen that contains the point wins.
           const QRect g(physical(screen->geometry().topLeft(), scale), physical(screen->geometry().size(), scale));
           if (g.contains(static_cast<int>(*x), static_cast<int>(*y))) return monitor(screen);
         }
         // A point outside all screens is a normal answer, not an error.
         return json(nullptr);
       }},
      {"window:cursor_position", [](const AppHandle&, ShellWindow& w, const json&) -> ShellOperationResult {
         return point(physical(QCursor::pos(), w.scale_factor()));
       }},
      // clang-format on
  };
  return table;
}

}  // namespace

std::string not_supported_text(std::string_view key) {
  return "shell operation " + std::string(key) + " is not supported by this shell";
}

ShellOperationResult run_window_operation(const AppHandle& app, ShellWindow& window, std::string_view key,
                                          const nlohmann::json& args) {
  const auto& table = operations();
  const auto it = table.find(key);
  // An unknown key comes back as error text, so a permitted operation without a table entry fails
  // like any other refused call.
  if (it == table.end()) return not_supported_text(key);
  return it->second(app, window, args);
}

}  // namespace pawvella
