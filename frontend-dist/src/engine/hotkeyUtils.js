// The global hotkey actions with their default combinations.

const HOTKEY_ACTION_DEFS = Object.freeze([
  ['toggleSettings', '设置面板', 'Mod+Alt+KeyS'],
  ['alwaysOnTop', '窗口置顶', 'Mod+Alt+KeyT'],
  ['lockClickThrough', '锁定穿透', 'Mod+Alt+KeyL'],
  ['privacyMode', '隐私模式', 'Mod+Alt+KeyP'],
  ['showKeyChips', '按键字母', 'Mod+Alt+KeyK'],
  ['muteSound', '一键静音', 'Mod+Alt+KeyM'],
  ['doNotDisturb', '免打扰贴边', 'Mod+Alt+KeyD'],
  ['toggleFishing', '摸鱼钓鱼', 'Mod+Alt+KeyF'],
  ['toggleRestaurant', '烟火小馆', 'Mod+Alt+KeyR'],
  ['toggleRhythm', '喵呜音浪', 'Mod+Alt+KeyB'],
  ['toggleNotes', '动物便签', 'Mod+Alt+KeyN'],
  ['toggleRecap', '今日复盘', 'Mod+Alt+KeyJ'],
  ['toggleFileShelf', '文件暂存袋', 'Mod+Alt+KeyG'],
].map(([id, label, defaultCombo]) => Object.freeze({ id, label, defaultCombo })));

const DEFAULT_HOTKEYS = Object.freeze(Object.fromEntries(HOTKEY_ACTION_DEFS.map((d) => [d.id, d.defaultCombo])));

export { HOTKEY_ACTION_DEFS, DEFAULT_HOTKEYS };
