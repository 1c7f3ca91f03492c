#include "manifest/window_definitions.h"

#include <gtest/gtest.h>

namespace pawvella {
namespace {

struct Expected {
  const char* label;
  const char* url;
  const char* title;
  double width, height;
  double min_w, min_h, max_w, max_h;  // 0: no limit
  const char* flags;  // dragDrop center resizable focus transparent visible decorations onTop allWs skipTb firstMouse shadow
};

// clang-format off
const Expected kExpected[] = {
    {"pet", "desktop.html", "帕维", 420, 330, 0, 0, 0, 0,                              "100011011100"},
    {"settings", "settings.html", "帕维 · 桌面控制台", 600, 620, 540, 560, 0, 0,        "011100100001"},
    {"shop", "shop.html", "帕维 · 装扮商店", 1000, 620, 680, 460, 0, 0,                 "111100100001"},
    {"quick-menu", "quick-menu.html", "帕维 · 快捷菜单", 336, 436, 0, 0, 0, 0,          "000110011100"},
    {"fishing", "fishing.html", "帕维 · 2D 摸鱼钓鱼", 450, 310, 0, 0, 0, 0,             "000110011110"},
    {"restaurant", "restaurant.html", "帕维 · 烟火小馆", 450, 310, 0, 0, 0, 0,          "000110011110"},
    {"rhythm", "rhythm.html", "帕维 · 喵呜音浪", 608, 419, 0, 0, 0, 0,                  "000110011110"},
    {"notes", "notes.html", "帕维 · 动物便签", 320, 476, 280, 96, 520, 720,             "001110011110"},
    {"aquarium", "aquarium.html", "帕维 · 摸鱼水族馆", 1000, 660, 720, 500, 0, 0,       "111100100001"},
    {"recap", "recap.html", "帕维 · 今日复盘与陪工小票", 880, 620, 720, 540, 0, 0,     "011100100001"},
    {"file-shelf", "shelf.html", "帕维 · 文件暂存袋", 520, 380, 272, 280, 720, 680,     "101110011110"},
    {"snow-overlay", "snow.html", "帕维 · 冬日飘雪", 1280, 720, 0, 0, 0, 0,             "000010011110"},
    {"sticky-1", "sticky-note.html", "帕维 · 桌面便利贴 1", 256, 252, 180, 160, 520, 560, "001110001110"},
    {"sticky-2", "sticky-note.html", "帕维 · 桌面便利贴 2", 256, 252, 180, 160, 520, 560, "001110001110"},
    {"sticky-3", "sticky-note.html", "帕维 · 桌面便利贴 3", 256, 252, 180, 160, 520, 560, "001110001110"},
    {"sticky-4", "sticky-note.html", "帕维 · 桌面便利贴 4", 256, 252, 180, 160, 520, 560, "001110001110"},
    {"sticky-5", "sticky-note.html", "帕维 · 桌面便利贴 5", 256, 252, 180, 160, 520, 560, "001110001110"},
    {"sticky-6", "sticky-note.html", "帕维 · 桌面便利贴 6", 256, 252, 180, 160, 520, 560, "001110001110"},
};
// clang-format on

std::string flags_of(const WindowDefinition& d) {
  std::string out;
  for (bool flag : {d.drag_drop_enabled, d.center, d.resizable, d.focus, d.transparent, d.visible, d.decorations,
                    d.always_on_top, d.visible_on_all_workspaces, d.skip_taskbar, d.accept_first_mouse, d.shadow})
    out += flag ? '1' : '0';
  return out;
}

void expect_limit(const std::optional<double>& actual, double expected) {
  if (expected == 0)
    EXPECT_FALSE(actual.has_value());
  else
    EXPECT_EQ(actual, expected);
}

TEST(WindowDefinitions, EighteenInOrderWithEveryFieldAndFlag) {
  const auto list = window_definitions();
  ASSERT_EQ(list.size(), std::size(kExpected));
  for (size_t i = 0; i < list.size(); ++i) {
    const WindowDefinition& d = list[i];
    const Expected& e = kExpected[i];
    SCOPED_TRACE(e.label);
    EXPECT_EQ(d.label, e.label);
    EXPECT_EQ(d.url, e.url);
    EXPECT_EQ(d.title, e.title);
    EXPECT_EQ(d.width, e.width);
    EXPECT_EQ(d.height, e.height);
    expect_limit(d.min_width, e.min_w);
    expect_limit(d.min_height, e.min_h);
    expect_limit(d.max_width, e.max_w);
    expect_limit(d.max_height, e.max_h);
    EXPECT_EQ(flags_of(d), e.flags);
    EXPECT_FALSE(d.create);
    EXPECT_TRUE(d.maximizable && d.minimizable && d.closable && d.focusable);
  }
}

TEST(WindowDefinitions, TitlesUseTheMiddleDotSeparator) {
  for (const WindowDefinition& d : window_definitions()) {
    SCOPED_TRACE(d.label);
    if (d.label == "pet") continue;
    EXPECT_EQ(d.title.rfind("帕维 \xC2\xB7 ", 0), 0u);
  }
}

TEST(WindowDefinitions, OnlyTheRecapWritesTheClipboardFromScript) {
  for (const WindowDefinition& d : window_definitions()) {
    SCOPED_TRACE(d.label);
    EXPECT_EQ(d.clipboard_write, d.label == "recap");
  }
}

TEST(WindowDefinitions, LookUpIsExact) {
  ASSERT_NE(find_window_definition("pet"), nullptr);
  EXPECT_EQ(find_window_definition("pet")->url, "desktop.html");
  EXPECT_EQ(find_window_definition("sticky-6")->title, "帕维 · 桌面便利贴 6");
  for (const char* missing : {"Pet", "pet ", "", "sticky-7", "sticky", "PET", "quick_menu"}) {
    SCOPED_TRACE(missing);
    EXPECT_EQ(find_window_definition(missing), nullptr);
  }
}

}  // namespace
}  // namespace pawvella
