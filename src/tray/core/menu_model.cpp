#include "tray/core/menu_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "util/utf8_text.h"

namespace pawvella {
namespace {

constexpr const char* kBannerText = "⚠ 检测到高权限窗口 · 以管理员重启";

struct ScaleItem {
  const char* id;
  const char* text;
  int percent;
};
constexpr ScaleItem kScaleItems[] = {
    {"scale_030", "极小（30%）", 30}, {"scale_050", "迷你（50%）", 50}, {"scale_075", "小（75%）", 75},
    {"scale_100", "中（100%）", 100}, {"scale_125", "大（125%）", 125}, {"scale_150", "特大（150%）", 150},
};

uint32_t clamp_focus_minutes(uint32_t minutes) { return std::clamp<uint32_t>(minutes, 1, 120); }

std::string two_digits(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%02u", value);
  return text;
}

std::string trim_white(std::string_view text) {
  return std::string(trim_unicode(text));
}

}  // namespace

const std::array<BuiltinSkin, 14> kBuiltinSkins = {{
    {"skin_liquid_black", "liquid_black", "液态黑猫", 1},
    {"skin_silver_fold", "silver_fold", "银斑折耳", 1},
    {"skin_british_blue", "british_blue", "英短蓝猫", 1},
    {"skin_ink_spider", "ink_spider", "极简黑蜘蛛", 2},
    {"skin_moss_mochi", "moss_mochi", "嫩绿圆蛙", 2},
    {"skin_zen_capybara", "zen_capybara", "佛系卡皮巴拉", 2},
    {"skin_golden_corgi", "golden_corgi", "吐司柯基", 2},
    {"skin_latte_chinchilla", "latte_chinchilla", "拿铁龙猫", 2},
    {"skin_golden_hamster", "golden_hamster", "黄金熊", 3},
    {"skin_pudding_hamster", "pudding_hamster", "奶白布丁", 3},
    {"skin_silver_hamster", "silver_hamster", "灰白银狐", 3},
    {"skin_cloud_sheep", "cloud_sheep", "云朵小羊", 4},
    {"skin_blueberry_sheep", "blueberry_sheep", "蓝莓云朵羊", 4},
    {"skin_strawberry_sheep", "strawberry_sheep", "草莓奶霜羊", 4},
}};

MenuEntry MenuEntry::item(std::string id, std::string text, bool enabled) {
  MenuEntry entry;
  entry.id = std::move(id);
  entry.text = std::move(text);
  entry.enabled = enabled;
  return entry;
}
MenuEntry MenuEntry::separator() {
  MenuEntry entry;
  entry.kind = Kind::kSeparator;
  return entry;
}
MenuEntry MenuEntry::submenu(std::string text, std::vector<MenuEntry> children) {
  MenuEntry entry;
  entry.kind = Kind::kSubmenu;
  entry.text = std::move(text);
  entry.children = std::move(children);
  return entry;
}

std::optional<std::string_view> builtin_skin_key(std::string_view id) {
  for (const BuiltinSkin& skin : kBuiltinSkins)
    if (skin.id == id) return skin.key;
  return std::nullopt;
}

std::string shop_menu_label(uint64_t stars) {
  if (stars == 0) return "✦ 装扮商店…";
  return "✦ 装扮商店（" + std::to_string(stars) + " ✦）…";
}

bool pomo_phase_running(std::string_view phase) { return phase == "focus" || phase == "break"; }

bool any_sound_on(const MenuStateSnapshot& s) {
  return s.key_sound_enabled || s.mouse_sound_enabled || s.pomo_sound_enabled;
}

std::string pomodoro_menu_label(const MenuStateSnapshot& s, bool with_countdown) {
  if (pomo_phase_running(s.pomo_phase)) {
    std::string text = s.pomo_paused ? "▶ 继续" : "⏸ 暂停";
    text += s.pomo_phase == "break" ? "休息" : "专注";
    if (!with_countdown) return text;
    const uint32_t seconds = s.focus_remaining_sec;
    return text + "（" + two_digits(seconds / 60) + ":" + two_digits(seconds % 60) + "）";
  }
  const std::string minutes = std::to_string(clamp_focus_minutes(s.pomo_focus_min));
  return with_countdown ? "▶ 开始专注（" + minutes + ":00）" : "▶ 开始专注（" + minutes + " 分钟）";
}

std::string file_shelf_menu_label(uint32_t count) {
  if (count == 0) return "文件暂存袋…";
  return "文件暂存袋（" + std::to_string(count) + "）…";
}

std::optional<int> scale_percent(double pet_scale) {
  if (!std::isfinite(pet_scale)) return std::nullopt;
  return static_cast<int>(std::round(std::clamp(pet_scale, 0.3, 2.0) * 100.0));
}

std::string scale_menu_label(double pet_scale) {
  const auto percent = scale_percent(pet_scale);
  if (!percent) return "大小";
  for (const ScaleItem& item : kScaleItems)
    if (item.percent == *percent) return "大小";
  return "大小（" + std::to_string(*percent) + "%）";
}

std::string cursor_skin_menu_label(bool enabled, std::string_view label) {
  if (!enabled) return "🖱 鼠标指针皮肤";
  const std::string trimmed = trim_white(label);
  if (trimmed.empty()) return "✓ 🖱 鼠标指针皮肤（开启中）";
  if (trimmed == "自定义暂不支持") return "🖱 鼠标指针皮肤（自定义暂不支持）";
  return "✓ 🖱 鼠标指针皮肤（" + trimmed + "）";
}

std::string snow_menu_label(std::string_view mode, bool active) {
  if (mode == "auto") return active ? "✓ ❄️ 冬日飘雪（天气自动·飘雪中）" : "❄️ 冬日飘雪（天气自动·待机）";
  if (mode == "on") return "✓ ❄️ 冬日飘雪（开启中）";
  return "❄️ 冬日飘雪";
}

std::string check_mark_label(std::string_view text, bool on) {
  return on ? "✓ " + std::string(text) : std::string(text);
}

std::string scale_item_label(std::string_view text, int percent, double pet_scale) {
  return check_mark_label(text, scale_percent(pet_scale).value_or(100) == percent);
}

MenuEntry build_scale_submenu(double pet_scale) {
  std::vector<MenuEntry> items;
  for (const ScaleItem& item : kScaleItems)
    items.push_back(MenuEntry::item(item.id, scale_item_label(item.text, item.percent, pet_scale)));
  return MenuEntry::submenu(scale_menu_label(pet_scale), std::move(items));
}

MenuEntry build_sound_submenu(bool key, bool mouse, bool pomo) {
  const bool any = key || mouse || pomo;
  return MenuEntry::submenu(any ? "声音" : "声音（已静音）",
                            {MenuEntry::item("toggle_sound_all", any ? "全部静音" : "恢复全部音效"), MenuEntry::separator(),
                             MenuEntry::item("toggle_key_sound", check_mark_label("键盘音效", key)),
                             MenuEntry::item("toggle_mouse_sound", check_mark_label("鼠标音效", mouse)),
                             MenuEntry::item("toggle_pomo_sound", check_mark_label("闹钟音效", pomo))});
}

std::string tray_tooltip(bool elevated, bool input_registered, bool elevated_window_detected) {
  if (elevated) return "帕维 Pawvella（管理员）";
  if (input_registered && elevated_window_detected) return "帕维 Pawvella（检测到高权限游戏 · 右键可提权）";
  return "帕维 Pawvella";
}

std::vector<MenuEntry> build_tray_menu(const TrayInputs& in) {
  const MenuStateSnapshot& s = in.snapshot;
  const bool banner = !in.elevated && in.input_registered && in.elevated_window_detected;

  MenuEntry admin = in.elevated ? MenuEntry::item("admin_status_info", "✓ 高权限游戏监听（管理员运行中）", false)
                    : banner    ? MenuEntry::item("relaunch_admin", kBannerText)
                                : MenuEntry::item("relaunch_admin", "以管理员身份重启（高权限游戏监听）");
  std::vector<MenuEntry> more = {
      MenuEntry::item("toggle_always_on_top", check_mark_label("窗口置顶", in.always_on_top)),
      MenuEntry::item("toggle_lock", check_mark_label("锁定点击穿透", in.lock_click_through)),
      MenuEntry::item("reset_pos", "重置桌宠位置"),
      MenuEntry::separator(),
      MenuEntry::item("toggle_game_safe", check_mark_label("游戏全屏穿透", in.game_safe)),
      MenuEntry::item("toggle_stream_capture", check_mark_label("直播采集兼容", in.stream_capture)),
      std::move(admin),
      MenuEntry::separator(),
      MenuEntry::item("toggle_privacy", check_mark_label("隐私模式", in.privacy)),
      MenuEntry::item("toggle_autostart", check_mark_label("开机自启动", in.autostart_enabled), in.autostart_supported),
      MenuEntry::item("toggle_lefthand", "左手鼠标"),
      MenuEntry::item("pomo_reset", "重置番茄钟"),
      MenuEntry::item("open_recap", "🧾 今日复盘与小票…"),
      MenuEntry::item("toggle_file_shelf", file_shelf_menu_label(s.file_shelf_count)),
      MenuEntry::item("open_trash", "打开回收站…"),
      MenuEntry::separator(),
      MenuEntry::item("open_guide", "使用教程与常见问题…"),
      MenuEntry::item("open_website", "前往官网…"),
  };

  std::vector<MenuEntry> menu;
  if (in.update_label) menu.push_back(MenuEntry::item("open_update", *in.update_label));
  if (banner) menu.push_back(MenuEntry::item("relaunch_admin_banner", kBannerText));
  if (!menu.empty()) menu.push_back(MenuEntry::separator());
  menu.push_back(MenuEntry::item("find_pet", "找回 / 显示桌宠"));
  menu.push_back(MenuEntry::item("open_settings", "打开设置…"));
  menu.push_back(MenuEntry::item("open_shop", shop_menu_label(s.stars)));
  menu.push_back(MenuEntry::separator());
  menu.push_back(MenuEntry::item("pomo_toggle", pomodoro_menu_label(s, false)));
  if (pomo_phase_running(s.pomo_phase)) menu.push_back(MenuEntry::item("pomo_skip", "⏭ 跳过本阶段"));
  menu.push_back(MenuEntry::item("toggle_sound_all", any_sound_on(s) ? "全部静音" : "恢复全部音效"));
  menu.push_back(MenuEntry::item("toggle_edge_dock", in.docked ? "✓ 退出贴边" : "免打扰贴边"));
  menu.push_back(MenuEntry::separator());
  menu.push_back(MenuEntry::submenu("更多选项", std::move(more)));
  menu.push_back(MenuEntry::separator());
  menu.push_back(MenuEntry::item("quit", "退出帕维"));
  return menu;
}

std::vector<MenuEntry> build_pet_context_menu(const MenuStateSnapshot& s, bool docked,
                                              const std::optional<std::vector<CustomSkinEntry>>& custom_skins) {
  std::vector<MenuEntry> skins;
  uint8_t group = 1;
  for (const BuiltinSkin& skin : kBuiltinSkins) {
    if (skin.group != group) {
      skins.push_back(MenuEntry::separator());
      group = skin.group;
    }
    skins.push_back(MenuEntry::item(std::string(skin.id), check_mark_label(skin.name, s.skin == skin.key)));
  }
  if (custom_skins) {
    if (!custom_skins->empty()) {
      skins.push_back(MenuEntry::separator());
      for (const CustomSkinEntry& custom : *custom_skins)
        skins.push_back(MenuEntry::item("custom_skin:" + custom.id,
                                        check_mark_label(custom.name + "（定制）", s.skin == custom.id)));
    }
    skins.push_back(MenuEntry::separator());
    skins.push_back(MenuEntry::item("open_custom_skins", "导入 / 管理定制皮肤…"));
  }

  std::vector<MenuEntry> menu;
  menu.push_back(MenuEntry::item("pomo_toggle", pomodoro_menu_label(s, true)));
  if (pomo_phase_running(s.pomo_phase)) {
    menu.push_back(MenuEntry::item("pomo_skip", "⏭ 跳过本阶段"));
    menu.push_back(MenuEntry::item("pomo_reset", "↺ 重置番茄钟"));
  }
  menu.push_back(MenuEntry::item("trigger_water", s.mode == "break_reminder" ? "结束休息提醒" : "休息一下"));
  menu.push_back(MenuEntry::separator());
  menu.push_back(MenuEntry::item("toggle_notes", "📝 动物便签…"));
  menu.push_back(MenuEntry::item("open_recap", "今日复盘与小票…"));
  menu.push_back(MenuEntry::item("toggle_file_shelf", file_shelf_menu_label(s.file_shelf_count)));
  menu.push_back(MenuEntry::submenu("切换伙伴", std::move(skins)));
  menu.push_back(MenuEntry::item("open_shop", shop_menu_label(s.stars)));
  menu.push_back(build_scale_submenu(s.pet_scale));
  menu.push_back(MenuEntry::separator());
  menu.push_back(MenuEntry::item("toggle_edge_dock", docked ? "✓ 退出贴边" : "免打扰贴边"));
  menu.push_back(MenuEntry::item("toggle_sleep", s.mode == "sleepy" ? "唤醒伙伴" : "去打盹"));
  menu.push_back(MenuEntry::item("toggle_showcase", check_mark_label("展示搭配模式", s.showcase_mode)));
  menu.push_back(MenuEntry::item("toggle_snow", snow_menu_label(s.snow_mode, s.snow_active)));
  menu.push_back(MenuEntry::item("toggle_cursor_skin", cursor_skin_menu_label(s.cursor_skin_enabled, s.cursor_skin_label)));
  menu.push_back(build_sound_submenu(s.key_sound_enabled, s.mouse_sound_enabled, s.pomo_sound_enabled));
  menu.push_back(MenuEntry::separator());
  menu.push_back(MenuEntry::item("open_settings", "全部设置…"));
  menu.push_back(MenuEntry::separator());
  menu.push_back(MenuEntry::item("quit", "退出帕维"));
  return menu;
}

}  // namespace pawvella
