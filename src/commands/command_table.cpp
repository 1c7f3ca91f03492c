#include "commands/command_table.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace pawvella {
namespace {

// Names are 10 to 31 bytes long; no name is 11 or 28 bytes.
constexpr size_t kMinNameBytes = 10;
constexpr size_t kMaxNameBytes = 31;

constexpr bool kCallingWindow = true;

struct Row {
  const char* name;
  Route route;
  const char* args;    // "key:type key?:type"; types bool f64 u8 u32 u64 str any {str} Record [type]
  const char* states;  // shared state type names, blank-separated
  int owner;
  const char* interrupted = "";
  bool takes_window = false;
  const char* callers = "";  // window labels allowed to call, blank-separated; none: any of our pages
};

// clang-format off
const Row kRows[] = {
    // Local state store
    {"load_user_settings", Route::kBlocking, "", "", 3, "读取设置任务中断"},
    {"save_user_settings", Route::kBlocking, "payload:str", "", 3, "保存设置任务中断"},
    {"export_user_backup", Route::kBlocking, "payload:str", "", 3, "导出备份任务中断"},
    {"load_shop_state", Route::kBlocking, "", "", 3, "读取商店状态任务中断"},
    {"save_shop_state", Route::kBlocking, "payload:str", "", 3, "保存商店状态任务中断"},
    {"load_fishing_state", Route::kBlocking, "", "", 3, "读取钓鱼状态任务中断"},
    {"save_fishing_state", Route::kBlocking, "payload:str", "", 3, "保存钓鱼状态任务中断"},
    {"load_restaurant_state", Route::kBlocking, "", "", 3, "读取小馆状态任务中断"},
    {"save_restaurant_state", Route::kBlocking, "payload:str", "", 3, "保存小馆状态任务中断"},
    {"load_rhythm_state", Route::kBlocking, "", "", 3, "读取音游状态任务中断"},
    {"save_rhythm_state", Route::kBlocking, "payload:str", "", 3, "保存音游状态任务中断"},
    {"load_notes_state", Route::kBlocking, "", "", 3, "读取便签状态任务中断"},
    {"save_notes_state", Route::kBlocking, "payload:str", "", 3, "保存便签状态任务中断"},
    {"load_activity_state", Route::kBlocking, "", "", 3, "读取活动记录任务中断"},
    {"save_activity_state", Route::kBlocking, "payload:str", "", 3, "保存活动记录任务中断"},
    // Pet window control
    {"begin_pet_drag", Route::kSync, "grabNx:f64 grabNy:f64 sessionId?:u64", "WindowCtlState", 4},
    {"end_pet_drag", Route::kSync, "sessionId?:u64", "WindowCtlState", 4},
    {"reset_pet_drag_sessions", Route::kSync, "", "WindowCtlState", 4},
    {"undock_pet", Route::kSync, "", "WindowCtlState", 4},
    {"get_dock_state", Route::kSync, "", "WindowCtlState", 4},
    {"toggle_edge_dock", Route::kSync, "edge?:str", "WindowCtlState", 4},
    {"set_edge_dock_enabled", Route::kSync, "enabled:bool", "WindowCtlState", 1},
    {"set_pet_scale", Route::kSync, "scale:f64", "WindowCtlState", 4},
    {"get_pet_viewport_insets", Route::kSync, "", "", 4},
    {"update_hit_rects", Route::kSync, "rects:[HitRect]", "WindowCtlState", 4},
    {"update_lock_button_rects", Route::kSync, "rects:LockButtonRects", "WindowCtlState", 4},
    {"set_pointer_pressed", Route::kSync, "pressed:bool", "WindowCtlState", 4},
    {"set_lock_click_through", Route::kSync, "locked:bool", "WindowCtlState", 4},
    {"set_passthrough_hover_drag", Route::kSync, "enabled:bool", "WindowCtlState", 4},
    {"set_stream_capture_mode", Route::kSync, "enabled:bool", "WindowCtlState", 4},
    {"set_always_on_top", Route::kSync, "enabled:bool", "WindowCtlState", 4},
    {"set_game_safe_mode", Route::kSync, "enabled:bool", "WindowCtlState InputHookState", 4},
    {"get_game_passthrough_state", Route::kSync, "", "WindowCtlState", 4},
    {"set_file_drop_flags", Route::kSync, "recycleEnabled:bool shelfEnabled:bool topEdgeReveal?:bool", "WindowCtlState", 4},
    {"reset_pet_position", Route::kSync, "", "WindowCtlState", 4},
    // Pet renderer and surface recovery
    {"recover_pet_webview", Route::kSync, "reason?:str force?:bool rebuild?:bool", "", 5},
    {"ack_pet_flush_state", Route::kSync, "token:u64", "", 5},
    {"set_pet_memory_target", Route::kSync, "low:bool", "", 5},
    // Global input, gamepads and music rhythm
    {"set_global_hotkeys", Route::kSync, "enabled:bool hotkeys:{str}", "InputHookState", 6},
    {"set_gamepad_enabled", Route::kSync, "enabled:bool", "GamepadHookState", 6},
    {"get_gamepad_status", Route::kSync, "", "GamepadHookState", 6},
    {"set_music_rhythm_enabled", Route::kSync, "enabled:bool", "MusicRhythmState", 6},
    {"get_music_rhythm_status", Route::kSync, "", "MusicRhythmState", 6},
    {"notify_local_sfx", Route::kSync, "", "MusicRhythmState", 6},
    {"trigger_haptic_feedback", Route::kSync, "pattern?:str", "", 6},
    // Tray and quick menu
    {"sync_menu_state", Route::kSync, "snapshot:MenuStateSnapshot", "TrayMenuState", 7},
    {"show_pet_context_menu", Route::kBlocking, "snapshot:MenuStateSnapshot", "", 7},
    {"get_quick_menu_state", Route::kBlocking, "", "", 7},
    {"quick_menu_ready", Route::kSync, "", "", 7},
    {"quick_menu_action", Route::kSync, "actionId:str closeAfter:bool", "", 7},
    {"hide_quick_menu", Route::kSync, "", "", 7},
    {"resize_quick_menu", Route::kSync, "height:f64", "", 7},
    {"update_tray_title", Route::kSync, "title?:str", "", 7},
    {"set_privacy_mode", Route::kSync, "enabled:bool", "InputHookState GamepadHookState", 7},
    // Settings and secondary windows
    {"open_settings_window", Route::kBlocking, "", "", 8},
    {"toggle_settings_window", Route::kBlocking, "", "", 8},
    {"open_shop_window", Route::kBlocking, "", "", 8},
    {"dodge_shop_from_pet", Route::kSync, "", "", 8},
    {"open_fishing_overlay", Route::kBlocking, "", "", 8},
    {"toggle_fishing_overlay", Route::kBlocking, "", "", 8},
    {"close_fishing_overlay", Route::kSync, "", "", 8},
    {"set_fishing_scale", Route::kSync, "scale:f64", "WindowCtlState", 8},
    {"open_restaurant_overlay", Route::kBlocking, "", "", 8},
    {"toggle_restaurant_overlay", Route::kBlocking, "", "", 8},
    {"close_restaurant_overlay", Route::kSync, "", "", 8},
    {"set_restaurant_scale", Route::kSync, "scale:f64 anchorTopLeft?:bool", "WindowCtlState", 8},
    {"open_rhythm_overlay", Route::kBlocking, "", "", 8},
    {"toggle_rhythm_overlay", Route::kBlocking, "", "", 8},
    {"close_rhythm_overlay", Route::kSync, "", "", 8},
    {"set_rhythm_scale", Route::kSync, "scale:f64 anchorTopLeft?:bool", "WindowCtlState", 8},
    {"open_notes_overlay", Route::kBlocking, "", "", 8},
    {"toggle_notes_overlay", Route::kBlocking, "", "", 8},
    {"open_aquarium_window", Route::kBlocking, "tab?:str", "", 8},
    {"open_recap_window", Route::kBlocking, "", "", 8},
    {"toggle_recap_window", Route::kBlocking, "", "", 8},
    {"open_file_shelf_window", Route::kBlocking, "", "WindowCtlState", 8},
    {"toggle_file_shelf_window", Route::kBlocking, "", "WindowCtlState", 8},
    {"close_file_shelf_window", Route::kBlocking, "destroy?:bool", "", 8},
    {"get_secondary_windows_state", Route::kSync, "", "", 8},
    // Notes, sticky notes and daily recap
    {"close_notes_overlay", Route::kSync, "", "", 10},
    {"resize_notes_window", Route::kSync, "width:f64 height:f64 compact?:bool", "", 10},
    {"set_notes_window_compact", Route::kSync, "compact:bool width?:f64 height?:f64", "", 10},
    {"set_notes_always_on_top", Route::kSync, "alwaysOnTop:bool", "", 10},
    {"save_notes_window_pos", Route::kSync, "", "", 10},
    {"sync_sticky_windows", Route::kBlocking, "items:[StickyWindowSpec]", "", 10},
    {"prewarm_sticky_slot", Route::kBlocking, "slot:u8", "", 10},
    {"set_sticky_note_layer", Route::kSync, "slot:u8 topmost:bool", "", 10},
    {"focus_sticky_note_window", Route::kSync, "slot:u8 forceRehome?:bool", "", 10},
    {"rehome_all_sticky_windows", Route::kSync, "", "", 10},
    {"revive_sticky_windows", Route::kSync, "", "", 10},
    {"close_sticky_note_window", Route::kSync, "slot:u8", "", 10},
    {"resize_sticky_window", Route::kSync, "slot:u8 width:f64 height:f64", "", 10},
    {"export_notes_markdown", Route::kBlocking, "markdown:str", "", 10, "导出便签任务中断"},
    {"export_recap_png", Route::kBlocking, "dateLabel:str pngBase64:str", "", 10, "导出日报图片任务中断"},
    // File shelf and recycling
    {"load_file_shelf_state", Route::kBlocking, "", "", 11, "读取暂存架状态任务中断：{}", false, "pet file-shelf"},
    {"save_file_shelf_state", Route::kBlocking, "payload:str", "", 11, "保存暂存架状态任务中断：{}", false, "pet file-shelf"},
    {"inspect_shelf_paths", Route::kBlocking, "paths:[str]", "", 11, "检查暂存文件失败：{}", false, "pet file-shelf"},
    {"pick_shelf_files_dialog", Route::kBlocking, "", "", 11, "打开文件选择对话框失败：{}", false, "pet file-shelf"},
    {"read_clipboard_file_paths", Route::kBlocking, "", "", 11, "读取系统剪贴板文件失败：{}", false, "pet file-shelf"},
    {"save_shelf_clipboard_image", Route::kBlocking, "dataBase64:str ext:str", "", 11, "保存剪贴板截图失败：{}", false, "pet file-shelf"},
    {"preview_shelf_item", Route::kBlocking, "path:str", "", 11, "生成文件概览失败：{}", false, "pet file-shelf"},
    {"get_shelf_thumbnail", Route::kBlocking, "path:str maxPx?:u32", "", 11, "生成缩略图失败：{}", false, "pet file-shelf"},
    {"list_shelf_directory", Route::kBlocking, "dirPath:str", "", 11, "读取目录失败：{}", false, "pet file-shelf"},
    {"open_shelf_url", Route::kBlocking, "url:str", "", 11, "打开链接失败：{}", false, "pet file-shelf"},
    {"reveal_shelf_item", Route::kBlocking, "path:str", "", 11, "打开文件所在位置失败：{}", false, "pet file-shelf"},
    {"quick_look_shelf_item", Route::kBlocking, "path:str", "", 11, "启动系统预览失败：{}", false, "pet file-shelf"},
    {"start_file_shelf_drag", Route::kAsync, "paths:[str]", "", 11, "", kCallingWindow, "pet file-shelf"},
    {"set_file_shelf_window_size", Route::kSync, "width?:f64 height?:f64", "", 11},
    {"set_file_shelf_layout_mode", Route::kSync, "mode:str width?:f64 height?:f64 pinned?:bool itemCount?:u64 popoverOpen?:bool", "WindowCtlState", 11},
    {"set_file_shelf_hit_rects", Route::kSync, "rects:[HitRect]", "WindowCtlState", 11},
    {"get_file_recycle_env", Route::kSync, "", "", 11},
    {"inspect_recycle_items", Route::kBlocking, "paths:[str]", "", 11, "检查待回收文件失败：{}", false, "pet"},
    {"recycle_items_to_trash", Route::kBlocking, "paths:[str]", "", 11, "等待回收结果失败：{}", false, "pet"},
    {"undo_last_recycle", Route::kBlocking, "undoToken:str", "", 11, "撤销回收失败：{}"},
    {"open_system_trash", Route::kBlocking, "", "", 11, "打开系统废纸篓失败：{}", false, "pet"},
    // Desktop overlays and cursor skins
    {"apply_cursor_skin_frames", Route::kBlocking, "payload:ApplyCursorSkinPayload", "CursorSkinState", 12},
    {"get_cursor_skin_status", Route::kSync, "", "CursorSkinState", 12},
    {"disable_cursor_skin", Route::kSync, "", "CursorSkinState", 12},
    {"set_snow_overlay_active", Route::kBlocking, "active:bool config?:any", "", 12},
    {"update_snow_overlay_config", Route::kSync, "config:any", "SnowOverlayState", 12},
    {"clear_snow_overlay_piles", Route::kSync, "", "", 12},
    {"get_snow_overlay_bootstrap", Route::kSync, "", "SnowOverlayState", 12},
    {"set_snow_overlay_capture", Route::kSync, "capture:bool", "SnowOverlayState", 12},
    {"set_snow_overlay_input_region", Route::kSync, "rects:any", "SnowOverlayState", 12},
    {"pick_screen_color", Route::kAsync, "", "", 12},
    // Account and cloud API client
    {"account_get_status", Route::kSync, "", "AccountManager", 13},
    {"account_send_otp", Route::kAsync, "email:str", "AccountManager", 13},
    {"account_verify_otp", Route::kAsync, "email:str code:str", "AccountManager DeviceIdentity", 13},
    {"account_login_password", Route::kAsync, "email:str password:str", "AccountManager DeviceIdentity", 13},
    {"account_set_password", Route::kAsync, "newPassword:str currentPassword?:str", "AccountManager", 13},
    {"account_update_profile", Route::kAsync, "displayName?:str avatarColor?:str", "AccountManager", 13},
    {"account_list_sessions", Route::kAsync, "", "AccountManager", 13},
    {"account_revoke_session", Route::kAsync, "sessionId?:str revokeOthers?:bool", "AccountManager", 13},
    {"account_logout", Route::kAsync, "", "AccountManager", 13},
    // Cloud sync
    {"account_sync_now", Route::kAsync, "", "AccountManager DeviceIdentity", 14},
    {"account_upload_preferences", Route::kAsync, "includeCosmetics:bool includeSettings:bool", "AccountManager DeviceIdentity", 14},
    {"account_pull_preferences", Route::kAsync, "includeCosmetics:bool includeSettings:bool", "AccountManager", 14},
    // Skins, keyboards and pet species
    {"list_custom_skins", Route::kBlocking, "", "CustomSkinStore", 15},
    {"inspect_custom_skin", Route::kBlocking, "fileB64:str", "CustomSkinStore", 15, "校验自定义皮肤任务中断"},
    {"import_custom_skin", Route::kBlocking, "fileB64:str", "CustomSkinStore AccountManager", 15, "导入自定义皮肤任务中断"},
    {"delete_custom_skin", Route::kBlocking, "skinId:str", "CustomSkinStore AccountManager", 15, "删除自定义皮肤任务中断"},
    {"open_custom_skins_dir", Route::kBlocking, "", "CustomSkinStore", 15, "打开皮肤目录任务中断"},
    {"list_custom_keyboards", Route::kBlocking, "", "CustomKeyboardStore", 15},
    {"import_custom_keyboard", Route::kBlocking, "fileB64:str", "CustomKeyboardStore", 15, "导入键盘皮肤任务中断"},
    {"delete_custom_keyboard", Route::kBlocking, "keyboardId:str", "CustomKeyboardStore AccountManager", 15, "删除键盘皮肤任务中断"},
    // Shop, market and leaderboard
    {"account_sync_cloud_skins", Route::kAsync, "", "AccountManager", 16},
    {"account_toggle_cloud_skin_pin", Route::kAsync, "skinId:str pinnedDesktop:bool", "AccountManager", 16},
    {"account_list_market_keyboards", Route::kAsync, "sort?:str q?:str page?:u32", "AccountManager", 16},
    {"account_acquire_market_keyboard", Route::kAsync, "skinId:str", "AccountManager", 16},
    {"leaderboard_fetch", Route::kAsync, "game:str board:str period?:str track?:str difficulty?:str limit?:u32", "AccountManager", 16},
    {"leaderboard_submit", Route::kAsync, "payload:any", "AccountManager", 16},
    {"leaderboard_set_privacy", Route::kAsync, "optOut:bool", "AccountManager", 16},
    // Updates, weather and system integration
    {"check_app_update", Route::kAsync, "", "UpdaterState", 17},
    {"get_cached_update", Route::kSync, "", "UpdaterState", 17},
    {"install_app_update", Route::kAsync, "", "UpdaterState", 17},
    {"fetch_weather", Route::kAsync, "city?:str force?:bool", "WeatherState", 17},
    {"get_autostart_status", Route::kBlocking, "", "", 17},
    {"set_autostart_enabled", Route::kBlocking, "enabled:bool", "InputHookState", 17, "更新开机自启动任务中断"},
    {"open_autostart_settings", Route::kBlocking, "", "", 17, "打开系统自启动设置任务中断"},
    {"get_install_diagnostics", Route::kBlocking, "", "", 17},
    {"open_windows_apps_settings", Route::kBlocking, "", "", 17, "打开应用与功能设置任务中断"},
    {"get_input_privilege_status", Route::kSync, "", "InputHookState", 17},
    {"set_prefer_admin_launch", Route::kSync, "enabled:bool", "InputHookState", 17},
    {"relaunch_as_admin", Route::kSync, "", "", 17},
    {"relaunch_as_normal_user", Route::kSync, "", "InputHookState", 17},
    {"check_input_permission", Route::kSync, "", "", 17},
    {"open_input_permission_settings", Route::kSync, "", "", 1},
    {"open_external_url", Route::kBlocking, "url:str", "", 17, "打开外部链接任务中断：{}"},
};
// clang-format on

constexpr std::array<std::string_view, 5> kRecords = {"HitRect", "LockButtonRects", "StickyWindowSpec",
                                                      "MenuStateSnapshot", "ApplyCursorSkinPayload"};

std::vector<std::string_view> split_words(std::string_view text) {
  std::vector<std::string_view> words;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = std::min(text.find(' ', start), text.size());
    if (end > start) words.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

ArgType parse_type(std::string_view text, std::string_view command) {
  ArgType type;
  if (text.size() > 2 && text.front() == '[' && text.back() == ']') {
    type = parse_type(text.substr(1, text.size() - 2), command);
    if (type.array) throw std::logic_error("nested array in " + std::string(command));
    type.array = true;
    return type;
  }
  static constexpr std::pair<std::string_view, ArgKind> kScalars[] = {
      {"bool", ArgKind::kBool}, {"f64", ArgKind::kF64},    {"u8", ArgKind::kU8},   {"u32", ArgKind::kU32},
      {"u64", ArgKind::kU64},   {"str", ArgKind::kString}, {"any", ArgKind::kAny}, {"{str}", ArgKind::kStringMap}};
  for (const auto& [word, kind] : kScalars) {
    if (text == word) {
      type.kind = kind;
      return type;
    }
  }
  for (std::string_view record : kRecords) {
    if (text == record) {
      type.kind = ArgKind::kRecord;
      type.record = record;
      return type;
    }
  }
  throw std::logic_error("unknown argument type " + std::string(text) + " in " + std::string(command));
}

CommandSpec parse_row(const Row& row) {
  CommandSpec spec;
  spec.name = row.name;
  if (spec.name.size() < kMinNameBytes || spec.name.size() > kMaxNameBytes || spec.name.size() == 11 ||
      spec.name.size() == 28)
    throw std::logic_error("command name of a reserved length: " + std::string(spec.name));
  spec.route = row.route;
  for (std::string_view word : split_words(row.args)) {
    const size_t colon = word.find(':');
    if (colon == std::string_view::npos || colon == 0)
      throw std::logic_error("malformed argument in " + std::string(spec.name));
    ArgSpec arg;
    arg.key = word.substr(0, colon);
    if (arg.key.back() == '?') {
      arg.optional = true;
      arg.key.remove_suffix(1);
    }
    arg.type = parse_type(word.substr(colon + 1), spec.name);
    spec.args.push_back(arg);
  }
  spec.states = split_words(row.states);
  spec.owner = row.owner;
  spec.interrupted = row.interrupted;
  spec.takes_window = row.takes_window;
  spec.callers = split_words(row.callers);
  return spec;
}

struct Table {
  std::vector<CommandSpec> specs;
  // Row indexes grouped by name length.
  std::array<std::vector<uint16_t>, kMaxNameBytes + 1> by_length;
};

Table build_table() {
  Table table;
  for (const Row& row : kRows) {
    CommandSpec spec = parse_row(row);
    auto& group = table.by_length[spec.name.size()];
    for (uint16_t other : group) {
      if (table.specs[other].name == spec.name) throw std::logic_error("duplicate command " + std::string(spec.name));
    }
    group.push_back(static_cast<uint16_t>(table.specs.size()));
    table.specs.push_back(std::move(spec));
  }
  return table;
}

const Table& table() {
  static const Table built = [] {
    try {
      return build_table();
    } catch (const std::exception& error) {
      std::fprintf(stderr, "[Pawvella] command table: %s\n", error.what());
      std::abort();
    }
  }();
  return built;
}

}  // namespace

std::string_view route_name(Route route) {
  switch (route) {
    case Route::kSync:
      return "sync";
    case Route::kAsync:
      return "async";
    case Route::kBlocking:
      return "blocking";
  }
  return "sync";
}

std::span<const CommandSpec> command_table() { return table().specs; }

const CommandSpec* find_command(std::string_view name) {
  if (name.size() > kMaxNameBytes) return nullptr;
  const Table& built = table();
  for (uint16_t index : built.by_length[name.size()]) {
    const CommandSpec& spec = built.specs[index];
    if (std::memcmp(spec.name.data(), name.data(), name.size()) == 0) return &spec;
  }
  return nullptr;
}

size_t command_index(const CommandSpec& spec) { return static_cast<size_t>(&spec - table().specs.data()); }

}  // namespace pawvella
