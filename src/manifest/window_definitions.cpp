/*
 * Holds the fixed table of the program's windows and finds an entry by its label. Each row
 * combines a page, a title and sizes with one of nine flag presets, and make turns the row into a
 * WindowDefinition. The table is built on the first call to window_definitions and kept until the
 * program ends, so the spans and pointers handed out stay usable.
 */
#include "manifest/window_definitions.h"

#include <vector>

namespace pawvella {
namespace {

constexpr std::string_view kProductTitle = "帕维";

// titled("烟火小馆") gives "帕维 · 烟火小馆"; the pet window alone uses the bare product title.
std::string titled(std::string_view name) { return std::string(kProductTitle) + " · " + std::string(name); }

struct Size {
  double width;
  double height;
};

// The presets below fill these members by position, and all of them are bool, so swapping two here
// would compile and silently change the windows. The order must match the column header in
// build_definitions.
struct Flags {
  bool drag_drop, center, resizable, focus, transparent, visible, decorations, on_top, all_workspaces, skip_taskbar,
      first_mouse, shadow;
};

WindowDefinition make(std::string label, std::string url, std::string title, Size size, std::optional<Size> min,
                      std::optional<Size> max, Flags f) {
  WindowDefinition d;
  d.label = std::move(label);
  // Overrides the struct's default of true, so no definition in this table has create set.
  d.create = false;
  d.url = std::move(url);
  d.title = std::move(title);
  d.width = size.width;
  d.height = size.height;
  // A limit sets width and height together. Without one both optionals stay empty, which is
  // distinct from a limit of 0.
  if (min) {
    d.min_width = min->width;
    d.min_height = min->height;
  }
  if (max) {
    d.max_width = max->width;
    d.max_height = max->height;
  }
  d.drag_drop_enabled = f.drag_drop;
  d.center = f.center;
  d.resizable = f.resizable;
  // These four are the same for every window and therefore have no column in Flags.
  d.maximizable = d.minimizable = d.closable = d.focusable = true;
  d.focus = f.focus;
  d.transparent = f.transparent;
  d.visible = f.visible;
  d.decorations = f.decorations;
  d.always_on_top = f.on_top;
  d.visible_on_all_workspaces = f.all_workspaces;
  d.skip_taskbar = f.skip_taskbar;
  d.accept_first_mouse = f.first_mouse;
  d.shadow = f.shadow;
  return d;
}

std::vector<WindowDefinition> build_definitions() {
  constexpr std::nullopt_t none = std::nullopt;
  // clang-format off
  //                              drag  center resize focus transp visible decor  ontop  allws  skiptb 1stmouse shadow
  constexpr Flags kPet        {true,  false, false, false, true,  true,  false, true,  true,  true,  false, false};
  // Framed windows are the only ones with decorations and a shadow. Like every preset except the
  // pet's, this one starts with visible false.
  constexpr Flags kFramed     {false, true,  true,  true,  false, false, true,  false, false, false, false, true};
  // Differs from kFramed only in accepting dropped files.
  constexpr Flags kFramedDrop {true,  true,  true,  true,  false, false, true,  false, false, false, false, true};
  constexpr Flags kQuickMenu  {false, false, false, true,  true,  false, false, true,  true,  true,  false, false};
  // The quick menu's flags plus first_mouse.
  constexpr Flags kGame       {false, false, false, true,  true,  false, false, true,  true,  true,  true,  false};
  constexpr Flags kNotes      {false, false, true,  true,  true,  false, false, true,  true,  true,  true,  false};
  constexpr Flags kShelf      {true,  false, true,  true,  true,  false, false, true,  true,  true,  true,  false};
  // kGame without focus.
  constexpr Flags kSnow       {false, false, false, false, true,  false, false, true,  true,  true,  true,  false};
  // kNotes without always-on-top.
  constexpr Flags kSticky     {false, false, true,  true,  true,  false, false, false, true,  true,  true,  false};
  // clang-format on
  std::vector<WindowDefinition> list;
  // Twelve single windows plus six sticky notes. This is only a capacity hint, but the labels must
  // also stay in step with the list in page_permissions.cpp.
  list.reserve(18);
  list.push_back(make("pet", "desktop.html", std::string(kProductTitle), {420, 330}, none, none, kPet));
  list.push_back(make("settings", "settings.html", titled("桌面控制台"), {600, 620}, Size{540, 560}, none, kFramed));
  list.push_back(make("shop", "shop.html", titled("装扮商店"), {1000, 620}, Size{680, 460}, none, kFramedDrop));
  list.push_back(make("quick-menu", "quick-menu.html", titled("快捷菜单"), {336, 436}, none, none, kQuickMenu));
  list.push_back(make("fishing", "fishing.html", titled("2D 摸鱼钓鱼"), {450, 310}, none, none, kGame));
  list.push_back(make("restaurant", "restaurant.html", titled("烟火小馆"), {450, 310}, none, none, kGame));
  list.push_back(make("rhythm", "rhythm.html", titled("喵呜音浪"), {608, 419}, none, none, kGame));
  // Where limits are given, the starting size lies within them, here 320 by 476 between 280 by 96
  // and 520 by 720. Keep that true when changing either.
  list.push_back(make("notes", "notes.html", titled("动物便签"), {320, 476}, Size{280, 96}, Size{520, 720}, kNotes));
  list.push_back(make("aquarium", "aquarium.html", titled("摸鱼水族馆"), {1000, 660}, Size{720, 500}, none, kFramedDrop));
  list.push_back(make("recap", "recap.html", titled("今日复盘与陪工小票"), {880, 620}, Size{720, 540}, none, kFramed));
  // back() means the recap entry just added, so this line must directly follow its push_back. No
  // other window gets the flag.
  list.back().clipboard_write = true;  // "复制图片" puts the receipt PNG on the clipboard
  list.push_back(make("file-shelf", "shelf.html", titled("文件暂存袋"), {520, 380}, Size{272, 280}, Size{720, 680}, kShelf));
  list.push_back(make("snow-overlay", "snow.html", titled("冬日飘雪"), {1280, 720}, none, none, kSnow));
  // Gives the labels "sticky-1" to "sticky-6". All six load the same page and differ only in label
  // and title.
  for (int n = 1; n <= 6; ++n) {
    const std::string digit = std::to_string(n);
    list.push_back(make("sticky-" + digit, "sticky-note.html", titled("桌面便利贴 " + digit), {256, 252},
                        Size{180, 160}, Size{520, 560}, kSticky));
  }
  return list;
}

}  // namespace

std::span<const WindowDefinition> window_definitions() {
  // The vector is const and never grows after this, which keeps element addresses stable for
  // find_window_definition.
  static const std::vector<WindowDefinition> kDefinitions = build_definitions();
  return kDefinitions;
}

// A linear scan is enough for 18 entries. The result points into the shared table, so the caller
// must not free it and must handle nullptr for an unknown label.
const WindowDefinition* find_window_definition(std::string_view label) {
  for (const WindowDefinition& definition : window_definitions())
    if (definition.label == label) return &definition;
  return nullptr;
}

}  // namespace pawvella
