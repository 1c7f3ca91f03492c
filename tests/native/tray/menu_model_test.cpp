#include "tray/core/menu_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pawvella {
namespace {

// A menu as "id|text" rows ("-" for a separator, ">text" then the children indented for a submenu).
std::vector<std::string> rows(const std::vector<MenuEntry>& menu, const std::string& indent = "") {
  std::vector<std::string> out;
  for (const MenuEntry& e : menu) {
    if (e.kind == MenuEntry::Kind::kSeparator) out.push_back(indent + "-");
    else if (e.kind == MenuEntry::Kind::kSubmenu) {
      out.push_back(indent + ">" + e.text);
      for (auto& child : rows(e.children, indent + "  ")) out.push_back(child);
    } else {
      out.push_back(indent + e.id + "|" + e.text + (e.enabled ? "" : "|disabled"));
    }
  }
  return out;
}

const MenuEntry* find(const std::vector<MenuEntry>& menu, const std::string& id) {
  for (const MenuEntry& e : menu) {
    if (e.id == id) return &e;
    if (const MenuEntry* child = find(e.children, id)) return child;
  }
  return nullptr;
}

TEST(TrayMenuLabels, BuildersMatchTheirTables) {
  MenuStateSnapshot s;
  struct Row {
    const char* name;
    std::string got;
    std::string want;
  };
  MenuStateSnapshot focus = s;
  focus.pomo_phase = "focus";
  MenuStateSnapshot paused_break = s;
  paused_break.pomo_phase = "break";
  paused_break.pomo_paused = true;
  paused_break.focus_remaining_sec = 245;
  MenuStateSnapshot long_break = paused_break;
  long_break.focus_remaining_sec = 6000;
  MenuStateSnapshot idle_zero = s;
  idle_zero.pomo_focus_min = 0;
  MenuStateSnapshot idle_many = s;
  idle_many.pomo_focus_min = 500;
  const Row table[] = {
      {"shop 0", shop_menu_label(0), "✦ 装扮商店…"},
      {"shop 268", shop_menu_label(268), "✦ 装扮商店（268 ✦）…"},
      {"focus running", pomodoro_menu_label(focus, false), "⏸ 暂停专注"},
      {"break paused countdown", pomodoro_menu_label(paused_break, true), "▶ 继续休息（04:05）"},
      {"minutes above 99", pomodoro_menu_label(long_break, true), "▶ 继续休息（100:00）"},
      {"idle 0 minutes", pomodoro_menu_label(idle_zero, false), "▶ 开始专注（1 分钟）"},
      {"idle 500 minutes", pomodoro_menu_label(idle_many, true), "▶ 开始专注（120:00）"},
      {"idle countdown", pomodoro_menu_label(s, true), "▶ 开始专注（25:00）"},
      {"shelf 0", file_shelf_menu_label(0), "文件暂存袋…"},
      {"shelf 3", file_shelf_menu_label(3), "文件暂存袋（3）…"},
      {"scale 0.9", scale_menu_label(0.9), "大小（90%）"},
      {"scale 1.004", scale_menu_label(1.004), "大小"},
      {"scale 5", scale_menu_label(5.0), "大小（200%）"},
      {"scale 0.1", scale_menu_label(0.1), "大小"},
      {"scale NaN", scale_menu_label(std::nan("")), "大小"},
      {"cursor off", cursor_skin_menu_label(false, "x"), "🖱 鼠标指针皮肤"},
      {"cursor on empty", cursor_skin_menu_label(true, "  "), "✓ 🖱 鼠标指针皮肤（开启中）"},
      {"cursor unsupported", cursor_skin_menu_label(true, " 自定义暂不支持 "), "🖱 鼠标指针皮肤（自定义暂不支持）"},
      {"cursor named", cursor_skin_menu_label(true, " 像素猫 "), "✓ 🖱 鼠标指针皮肤（像素猫）"},
      {"snow auto active", snow_menu_label("auto", true), "✓ ❄️ 冬日飘雪（天气自动·飘雪中）"},
      {"snow auto idle", snow_menu_label("auto", false), "❄️ 冬日飘雪（天气自动·待机）"},
      {"snow on", snow_menu_label("on", false), "✓ ❄️ 冬日飘雪（开启中）"},
      {"snow off", snow_menu_label("off", true), "❄️ 冬日飘雪"},
  };
  for (const Row& row : table) EXPECT_EQ(row.got, row.want) << row.name;
}

TEST(TrayMenuLabels, ScaleSubmenuMarksOnlyTheMatchingSize) {
  struct Row {
    double scale;
    const char* title;
    const char* checked;  // id with the mark, or empty
  };
  const Row table[] = {{0.9, "大小（90%）", ""},
                       {1.004, "大小", "scale_100"},
                       {5.0, "大小（200%）", ""},
                       {0.1, "大小", "scale_030"},
                       {std::numeric_limits<double>::infinity(), "大小", "scale_100"}};
  for (const Row& row : table) {
    const MenuEntry menu = build_scale_submenu(row.scale);
    EXPECT_EQ(menu.text, row.title) << row.scale;
    for (const MenuEntry& item : menu.children)
      EXPECT_EQ(item.text.rfind("✓ ", 0) == 0, item.id == row.checked) << row.scale << " " << item.id;
  }
  EXPECT_EQ(build_scale_submenu(1.0).children[3].text, "✓ 中（100%）");
}

TEST(TrayMenu, DefaultSnapshotGivesTheFullMenuInOrder) {
  const std::vector<std::string> want = {
      "find_pet|找回 / 显示桌宠",
      "open_settings|打开设置…",
      "open_shop|✦ 装扮商店…",
      "-",
      "pomo_toggle|▶ 开始专注（25 分钟）",
      "toggle_sound_all|全部静音",
      "toggle_edge_dock|免打扰贴边",
      "-",
      ">更多选项",
      "  toggle_always_on_top|✓ 窗口置顶",
      "  toggle_lock|锁定点击穿透",
      "  reset_pos|重置桌宠位置",
      "  -",
      "  toggle_game_safe|✓ 游戏全屏穿透",
      "  toggle_stream_capture|直播采集兼容",
      "  relaunch_admin|以管理员身份重启（高权限游戏监听）",
      "  -",
      "  toggle_privacy|隐私模式",
      "  toggle_autostart|开机自启动|disabled",
      "  toggle_lefthand|左手鼠标",
      "  pomo_reset|重置番茄钟",
      "  open_recap|🧾 今日复盘与小票…",
      "  toggle_file_shelf|文件暂存袋…",
      "  open_trash|打开回收站…",
      "  -",
      "  open_guide|使用教程与常见问题…",
      "  open_website|前往官网…",
      "-",
      "quit|退出帕维",
  };
  EXPECT_EQ(rows(build_tray_menu(TrayInputs{})), want);
}

TEST(TrayMenu, TopRowsAndAdministratorFormsFollowTheState) {
  TrayInputs update;
  update.update_label = "发现新版本 v2.1.0 · 立即更新…";
  auto menu = rows(build_tray_menu(update));
  EXPECT_EQ(menu[0], "open_update|发现新版本 v2.1.0 · 立即更新…");
  EXPECT_EQ(menu[1], "-");

  TrayInputs detected;
  detected.input_registered = true;
  detected.elevated_window_detected = true;
  menu = rows(build_tray_menu(detected));
  EXPECT_EQ(menu[0], "relaunch_admin_banner|⚠ 检测到高权限窗口 · 以管理员重启");
  EXPECT_EQ(menu[1], "-");
  EXPECT_EQ(find(build_tray_menu(detected), "relaunch_admin")->text, "⚠ 检测到高权限窗口 · 以管理员重启");
  EXPECT_EQ(tray_tooltip(false, true, true), "帕维 Pawvella（检测到高权限游戏 · 右键可提权）");

  TrayInputs elevated = detected;
  elevated.elevated = true;
  const auto elevated_menu = build_tray_menu(elevated);
  EXPECT_EQ(rows(elevated_menu)[0], "find_pet|找回 / 显示桌宠") << "no banner when elevated";
  const MenuEntry* admin = find(elevated_menu, "admin_status_info");
  ASSERT_NE(admin, nullptr);
  EXPECT_FALSE(admin->enabled);
  EXPECT_EQ(tray_tooltip(true, true, true), "帕维 Pawvella（管理员）");
  EXPECT_EQ(tray_tooltip(false, false, true), "帕维 Pawvella");

  TrayInputs running;
  running.snapshot.pomo_phase = "focus";
  running.snapshot.key_sound_enabled = running.snapshot.mouse_sound_enabled = running.snapshot.pomo_sound_enabled = false;
  running.docked = true;
  running.autostart_supported = running.autostart_enabled = true;
  menu = rows(build_tray_menu(running));
  EXPECT_EQ(menu[4], "pomo_toggle|⏸ 暂停专注");
  EXPECT_EQ(menu[5], "pomo_skip|⏭ 跳过本阶段");
  EXPECT_EQ(menu[6], "toggle_sound_all|恢复全部音效");
  EXPECT_EQ(menu[7], "toggle_edge_dock|✓ 退出贴边");
  EXPECT_EQ(find(build_tray_menu(running), "toggle_autostart")->text, "✓ 开机自启动");
  EXPECT_TRUE(find(build_tray_menu(running), "toggle_autostart")->enabled);
}

TEST(PetContextMenu, RowsFollowPhaseModeAndSkins) {
  MenuStateSnapshot idle;
  auto menu = rows(build_pet_context_menu(idle, false, std::nullopt));
  EXPECT_EQ(menu[0], "pomo_toggle|▶ 开始专注（25:00）");
  EXPECT_EQ(menu[1], "trigger_water|休息一下");

  MenuStateSnapshot paused = idle;
  paused.pomo_phase = "break";
  paused.pomo_paused = true;
  paused.focus_remaining_sec = 245;
  paused.mode = "break_reminder";
  menu = rows(build_pet_context_menu(paused, false, std::nullopt));
  EXPECT_EQ(std::vector<std::string>(menu.begin(), menu.begin() + 4),
            (std::vector<std::string>{"pomo_toggle|▶ 继续休息（04:05）", "pomo_skip|⏭ 跳过本阶段",
                                      "pomo_reset|↺ 重置番茄钟", "trigger_water|结束休息提醒"}));

  MenuStateSnapshot sleepy = idle;
  sleepy.mode = "sleepy";
  EXPECT_EQ(find(build_pet_context_menu(sleepy, true, std::nullopt), "toggle_sleep")->text, "唤醒伙伴");
  EXPECT_EQ(find(build_pet_context_menu(sleepy, true, std::nullopt), "toggle_edge_dock")->text, "✓ 退出贴边");
  EXPECT_EQ(find(build_pet_context_menu(idle, false, std::nullopt), "toggle_sleep")->text, "去打盹");
}

TEST(PetContextMenu, SkinSubmenuGroupsChecksAndCustomPart) {
  MenuStateSnapshot s;
  auto skins_of = [](const std::vector<MenuEntry>& menu) {
    for (const MenuEntry& e : menu)
      if (e.kind == MenuEntry::Kind::kSubmenu && e.text == "切换伙伴") return e.children;
    return std::vector<MenuEntry>{};
  };
  // No store: four groups with three separators, only the worn skin checked.
  auto skins = skins_of(build_pet_context_menu(s, false, std::nullopt));
  ASSERT_EQ(skins.size(), 17u);
  EXPECT_EQ(skins[0].text, "✓ 液态黑猫");
  size_t checked = 0;
  for (const MenuEntry& e : skins) checked += e.text.rfind("✓ ", 0) == 0;
  EXPECT_EQ(checked, 1u);
  EXPECT_EQ(skins[3].kind, MenuEntry::Kind::kSeparator);
  EXPECT_EQ(skins[16].id, "skin_strawberry_sheep");

  // A store without custom skins: a separator and the import item right after the sheep.
  skins = skins_of(build_pet_context_menu(s, false, std::vector<CustomSkinEntry>{}));
  ASSERT_EQ(skins.size(), 19u);
  EXPECT_EQ(skins[17].kind, MenuEntry::Kind::kSeparator);
  EXPECT_EQ(skins[18].id, "open_custom_skins");
  EXPECT_EQ(skins[18].text, "导入 / 管理定制皮肤…");

  // The worn custom skin carries the only mark.
  s.skin = "custom:abc";
  skins = skins_of(build_pet_context_menu(s, false, std::vector<CustomSkinEntry>{{"custom:abc", "Tom & Jerry"}}));
  ASSERT_EQ(skins.size(), 21u);
  EXPECT_EQ(skins[18].id, "custom_skin:custom:abc");
  EXPECT_EQ(skins[18].text, "✓ Tom & Jerry（定制）");
  EXPECT_EQ(skins[0].text, "液态黑猫");
}

}  // namespace
}  // namespace pawvella
