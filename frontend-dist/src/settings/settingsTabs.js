// The console's tab table and the controls of each tab, as data: the page builds and renders from it.
import {
  DESK_KEYBOARD_STYLES, GAMEPAD_FACE_STYLES, GAMEPAD_STYLES, KEY_SOUND_PROFILES, NOTES_PROP_STYLES, POMO_SOUND_PROFILES,
  STAR_BADGE_POSITIONS, STREAM_BG_PRESETS, TABLET_STYLES,
} from '../engine/petPresets.js?v=1';

const TABS = Object.freeze([
  { id: 'appearance', label: '伙伴外观', subtitle: '物种皮肤、描边细节与性格' },
  { id: 'cursor', label: '鼠标指针', subtitle: '官方 7 大动物 · 15 态动效指针' },
  { id: 'companion', label: '专注陪伴', subtitle: '番茄钟 · 氛围提醒 · 桌面小游戏',
    subtabs: [['focus', '番茄与休息'], ['ambiance', '氛围与提醒'], ['games', '桌面小游戏']] },
  { id: 'audio', label: '声音手感', subtitle: '键鼠音色 · 番茄闹钟音量' },
  { id: 'interact', label: '交互显示', subtitle: '浮标便签 · 外设输入 · 互动隐私',
    subtabs: [['display', '显示与便签'], ['peripherals', '外设输入'], ['behavior', '互动与隐私']] },
  { id: 'window', label: '窗口场景', subtitle: '置顶、游戏穿透与直播抠图' },
  { id: 'system', label: '快捷系统', subtitle: '', subtitleId: 's-hotkeys-meta' },
  { id: 'sync', label: '同步备份', subtitle: '未登录 · 仅本地保存', subtitleId: 's-sync-panel-sub' },
].map((t) => Object.freeze(t)));

const TAB_IDS = TABS.map((t) => t.id);
const DEFAULT_SUBTABS = Object.freeze({ companion: 'focus', interact: 'display' });

const pills = (rows, value = 'id', label = 'label', title = null) =>
  rows.map((r) => [r[value], r[label], title ? r[title] : null]);
const opts = (pairs) => pairs.map(([v, l, t = null]) => [v, l, t]);

// Control kinds: toggle (class "active"), switch (also "已开启"/"已关闭" and aria-pressed), pills,
// slider, checkbox, select, number, text (with its apply button), action (a pet action or command).
// `read` is "on" (on unless false), "off" (off unless true) or "exact" (only literal true). `tip` is a help
// text behind a "?" beside the card's title.
const SECTIONS = Object.freeze([
  // appearance
  { tab: 'appearance', id: 'quick', title: '快捷操作', custom: 'quick' },
  { tab: 'appearance', id: 'species', title: '物种与皮肤', custom: 'species' },
  { tab: 'appearance', id: 'look', title: '外观细节', after: 'lookEditors', controls: [
    { kind: 'slider', key: 'petScale', label: '伙伴大小', min: 30, max: 200, step: 1, scaleTicks: 'pet' },
    { kind: 'slider', key: 'petOpacity', label: '透明度', min: 20, max: 100, step: 5 },
    { kind: 'switch', key: 'petOutline', label: '动物描边', read: 'on' },
  ] },
  { tab: 'appearance', id: 'mood', title: '伙伴性格', custom: 'mood', controls: [
    { kind: 'slider', key: 'angerFastDelaySec', label: '快打生怒延迟', min: 0, max: 15, step: 1, fold: '快打生怒延迟' },
  ] },
  { tab: 'appearance', id: 'gear', title: '桌面装备', custom: 'gear', gearPanes: {
    kbm: [
      { kind: 'pills', key: 'deskKeyboardStyle', label: '键盘视觉样式', options: pills(DESK_KEYBOARD_STYLES), fallback: 'classic' },
    ],
    gamepad: [
      { kind: 'pills', key: 'gamepadStyle', label: '外壳样式', options: pills(GAMEPAD_STYLES), fallback: 'classic' },
      { kind: 'pills', key: 'gamepadFaceStyle', label: 'ABXY 按键配色', options: pills(GAMEPAD_FACE_STYLES), fallback: 'colorful' },
    ],
    tablet: [
      { kind: 'pills', key: 'tabletStyle', label: '板面样式', options: pills(TABLET_STYLES), fallback: 'matte' },
    ],
  } },
  // cursor
  { tab: 'cursor', id: 'cursor', title: '桌面鼠标指针皮肤', custom: 'cursor',
    tip: '开启后桌面鼠标指针换成伙伴的动效指针；关闭或退出帕维时自动恢复系统指针。' },
  // companion / focus
  { tab: 'companion', sub: 'focus', id: 'pomo', title: '番茄钟', custom: 'pomo',
    tip: '自然完成一轮专注才发星，跳过或重置不发星；下方闹钟样式与配色也用于桌宠头顶的倒计时。', controls: [
    { kind: 'number', key: 'pomoFocusMin', before: '专注', after: '分', min: 1, max: 120 },
    { kind: 'number', key: 'pomoBreakMin', before: '休息', after: '分', min: 1, max: 60 },
    { kind: 'presets', label: '预设' },
    { kind: 'checkbox', key: 'pomoAutoCycle', label: '自动循环', read: 'on' },
    { kind: 'select', key: 'waterIntervalMin', label: '定时休息', numeric: true, options: opts([[0, '关闭'], [30, '30 分钟'], [45, '45 分钟'], [60, '60 分钟'], [90, '90 分钟']]) },
    { kind: 'pills', key: 'pomoClockStyle', label: '倒计时闹钟样式与配色', options: opts([['led3d', '3D电子管'], ['alarm', '双耳闹钟'], ['capsule', '极简胶囊'], ['flip', '复古翻页']]), fallback: 'led3d' },
    { kind: 'dots', key: 'pomoClockColorMode', label: '配色', options: opts([['auto', '跟随状态'], ['mint', '霓虹薄荷', '#54f09d'], ['amber', '暖杏琥珀', '#ffbe4d'], ['sakura', '樱花粉', '#ff8bb3'], ['sky', '冰川蓝', '#5ed6ff'], ['lavender', '星云紫', '#b79cff'], ['ivory', '极简白', '#fff8ec'], ['custom', '自选']]), fallback: 'auto' },
    { kind: 'switch', key: 'pomoSoundEnabled', label: '闹钟提醒音效', read: 'on', pomoSound: true },
    { kind: 'pills', key: 'pomoSoundProfile', label: '提醒音色', options: pills(POMO_SOUND_PROFILES, 'id', 'label', 'desc'), fallback: 'chime', pomoProfile: true },
    { kind: 'slider', key: 'pomoSoundVolume', label: '闹钟音量', min: 0, max: 100, step: 5, pomoVolume: true },
  ] },
  // companion / ambiance
  { tab: 'companion', sub: 'ambiance', id: 'offwork', title: '下班时间提醒', custom: 'offwork', body: [
    { kind: 'checkbox', key: 'offWorkWeekdaysOnly', label: '仅工作日', read: 'on' },
    { kind: 'checkbox', key: 'offWorkRecapPrompt', label: '庆祝后提示小票', read: 'on' },
  ] },
  { tab: 'companion', sub: 'ambiance', id: 'weather', title: '实时天气', custom: 'weather', controls: [
    { kind: 'switch', key: 'weatherEnabled', label: '实时天气', read: 'off' },
    { kind: 'checkbox', key: 'showWeatherBadge', label: '桌宠角落显示挂件（可按住拖动）', read: 'on' },
    { kind: 'text', key: 'weatherCityOverride', label: '手动城市（留空按 IP 自动识别）', button: '应用', maxLength: 48 },
  ] },
  { tab: 'companion', sub: 'ambiance', id: 'snow', title: '桌面飘雪', custom: 'snow', controls: [
    { kind: 'pills', key: 'snowMode', label: '飘雪模式', options: opts([['off', '关闭'], ['on', '常驻开启'], ['auto', '下雪天自动']]), fallback: 'off' },
    { kind: 'slider', key: 'snowIntensity', label: '降雪强度', min: 10, max: 100, step: 5 },
    { kind: 'slider', key: 'snowWind', label: '风向风力', min: -100, max: 100, step: 2 },
    { kind: 'checkbox', key: 'snowAccumulate', label: '窗口/任务栏积雪', read: 'on' },
    { kind: 'checkbox', key: 'snowLowPower', label: '30fps 省电', read: 'off' },
  ] },
  { tab: 'companion', sub: 'ambiance', id: 'snow-companions', title: '雪地圣诞伙伴', custom: 'snowCompanions' },
  { tab: 'companion', sub: 'ambiance', id: 'music', title: '音乐律动', custom: 'music', controls: [
    { kind: 'switch', key: 'musicRhythmEnabled', label: '音乐律动', read: 'off' },
  ] },
  // companion / games
  { tab: 'companion', sub: 'games', id: 'games', title: '桌面小游戏', custom: 'games', controls: [
    { kind: 'slider', key: 'fishingScale', label: '钓鱼窗口缩放', min: 50, max: 200, step: 5, scaleTicks: 'mini' },
    { kind: 'slider', key: 'restaurantScale', label: '小馆窗口缩放', min: 50, max: 200, step: 5, scaleTicks: 'mini' },
    { kind: 'slider', key: 'rhythmScale', label: '音游窗口缩放', min: 50, max: 200, step: 5, scaleTicks: 'mini', fallbackScale: 1.35 },
  ] },
  // audio
  { tab: 'audio', id: 'keys', title: '键盘敲击音效', tip: '键鼠音效由本机实时合成，无需联网；音量拖到 0 即静音。', controls: [
    { kind: 'soundToggle', sound: 'key', label: '键盘音效' },
    { kind: 'soundVolume', sound: 'key', label: '键盘音量' },
    { kind: 'keyProfiles', label: '键盘音色', groups: [['switch', '机械轴体'], ['fun', '趣味音效']], profiles: KEY_SOUND_PROFILES },
    { kind: 'slider', key: 'keySoundPitch', label: '音调', min: -25, max: 25, step: 5, ends: ['低沉', '清亮'] },
  ] },
  { tab: 'audio', id: 'mouse', title: '鼠标点击音效', controls: [
    { kind: 'soundToggle', sound: 'mouse', label: '鼠标音效' },
    { kind: 'soundVolume', sound: 'mouse', label: '鼠标音量' },
  ] },
  { tab: 'audio', id: 'pomosound', title: '番茄闹钟音效', controls: [
    { kind: 'toggle', key: 'pomoSoundEnabled', label: '闹钟音效', read: 'on', pomoSound: true },
    { kind: 'slider', key: 'pomoSoundVolume', label: '闹钟音量', min: 0, max: 100, step: 5, pomoVolume: true, disabledWhenOff: true },
    { kind: 'action', label: '试听', pomoPreview: true },
  ] },
  // interact / display
  { tab: 'interact', sub: 'display', id: 'chips', title: '浮标显示', controls: [
    { kind: 'toggle', key: 'showKeyChips', label: '按键字母', read: 'on' },
    { kind: 'toggle', key: 'showMouseChips', label: '鼠标按键', read: 'off' },
    { kind: 'toggle', key: 'showStarFloat', label: '得星飘星提示', read: 'on' },
    { kind: 'toggle', key: 'showStarBadge', label: '桌面积分显示', read: 'off' },
    { kind: 'starPositions', key: 'starBadgePosition', label: '桌面积分位置', options: pills(STAR_BADGE_POSITIONS) },
    { kind: 'widgetReset', label: '挂件自由布局', button: '恢复默认' },
  ] },
  { tab: 'interact', sub: 'display', id: 'notes', title: '桌宠笔记本', after: 'notesDisplay', controls: [
    { kind: 'toggle', key: 'notesBadgeEnabled', label: '桌宠笔记本', read: 'on' },
    { kind: 'toggle', key: 'notesReminderLoopAudio', label: '到期循环提醒音', read: 'on' },
    { kind: 'slider', key: 'notesOpacity', label: '便签与便利贴透明度', min: 30, max: 100, step: 5 },
    { kind: 'pills', key: 'notesPropStyle', label: '桌宠笔记本样式', options: pills(NOTES_PROP_STYLES, 'id', 'label', 'desc'), fallback: 'folded', extra: { notesBadgeEnabled: true } },
    { kind: 'pills', key: 'notesStickerTone', label: '便签贴纸色调', options: opts([['light', '浅柔'], ['deep', '深润'], ['pastel', '清浅'], ['ink', '墨黑']]), fallback: 'light' },
  ] },
  // interact / peripherals
  { tab: 'interact', sub: 'peripherals', id: 'kbm-input', title: '键鼠输入', controls: [
    { kind: 'toggle', key: 'showNumpad', label: '数字键盘', read: 'off' },
    { kind: 'toggle', key: 'leftHandedMouse', label: '左手鼠标', read: 'off' },
    { kind: 'toggle', key: 'showMouseTrail', label: '鼠标移动尾迹', read: 'on' },
  ] },
  { tab: 'interact', sub: 'peripherals', id: 'gamepad', title: '游戏手柄', custom: 'gamepad', controls: [
    { kind: 'pills', key: 'gamepadMode', label: '游戏手柄模式', options: opts([['auto', '自动检测'], ['force', '常驻展示'], ['off', '关闭']]), fallback: 'auto' },
    { kind: 'pills', key: 'gamepadGlyphStyle', label: '按键标识', options: opts([['auto', '自动标识'], ['xbox', 'Xbox'], ['playstation', 'PS'], ['switch', 'Switch']]), fallback: 'auto', hiddenWhenPadOff: true },
    { kind: 'toggle', key: 'showGamepadChips', label: '手柄按键气泡', read: 'on', hiddenWhenPadOff: true },
  ] },
  { tab: 'interact', sub: 'peripherals', id: 'tablet', title: '数位板', custom: 'tablet', controls: [
    { kind: 'pills', key: 'tabletMode', label: '数位板绘画模式', options: opts([['auto', '自动检测'], ['force', '常驻开启'], ['off', '关闭']]), fallback: 'auto' },
  ] },
  // interact / behavior
  { tab: 'interact', sub: 'behavior', id: 'behavior', title: '互动行为', controls: [
    { kind: 'toggle', key: 'gazeFollowMouse', label: '眼神跟随鼠标', read: 'on' },
    { kind: 'toggle', key: 'protectActsFromKeys', label: '动作不被打断', read: 'on' },
    { kind: 'toggle', key: 'daydreamBubbleEnabled', label: '发呆幻想气泡', read: 'on' },
    { kind: 'toggle', key: 'switchAnimationEnabled', label: '切换互动动画', read: 'on' },
    { kind: 'toggle', key: 'edgeDockEnabled', label: '贴边免打扰', read: 'on' },
    { kind: 'toggle', key: 'reduceMotion', label: '减弱动态效果', read: 'exact' },
  ] },
  { tab: 'interact', sub: 'behavior', id: 'file-drop', title: '文件暂存与拖放回收', after: 'fileDrop', controls: [
    { kind: 'toggle', key: 'fileRecycleEnabled', label: '拖放回收文件', read: 'on' },
    { kind: 'toggle', key: 'fileShelfEnabled', label: '跨窗口文件暂存袋', read: 'on' },
    { kind: 'toggle', key: 'fileShelfAutoClear', label: '拖出后自动取下', read: 'on', shelfChild: true },
    { kind: 'toggle', key: 'shelfTopEdgeReveal', label: '屏幕顶边悬停唤出晾衣绳', read: 'off', shelfChild: true },
  ] },
  { tab: 'interact', sub: 'behavior', id: 'privacy', title: '隐私与展示', controls: [
    { kind: 'toggle', key: 'privacyMode', label: '隐私模式', read: 'off' },
    { kind: 'toggle', key: 'showcaseMode', label: '展示搭配', read: 'off' },
  ] },
  // window
  { tab: 'window', id: 'window', title: '窗口行为', after: 'onTop', controls: [
    { kind: 'toggle', key: 'alwaysOnTop', label: '窗口置顶', read: 'on' },
    { kind: 'toggle', key: 'lockClickThrough', label: '锁定穿透', read: 'off' },
    { kind: 'toggle', key: 'passthroughHoverDrag', label: '悬浮锁钮', read: 'on' },
  ] },
  { tab: 'window', id: 'autostart', title: '开机启动', custom: 'autostart' },
  { tab: 'window', id: 'game', title: '游戏模式与兼容', after: 'game', controls: [
    { kind: 'toggle', key: 'gameSafeMode', label: '游戏穿透', read: 'on' },
  ] },
  { tab: 'window', id: 'stream', title: '直播窗口采集', after: 'stream', controls: [
    { kind: 'toggle', key: 'streamCaptureMode', label: '直播采集', read: 'off' },
    { kind: 'pills', key: 'streamBgPreset', label: '直播抠图背景', options: pills(STREAM_BG_PRESETS, 'id', 'name'), fallback: 'green', extra: { streamCaptureMode: true } },
  ] },
  // system
  { tab: 'system', id: 'hotkeys', title: '全局快捷键', custom: 'hotkeys',
    tip: '全局快捷键在任何程序里都能用；录制时需包含 Ctrl/⌘ 或 Alt/⌥，按 Esc 取消。' },
  { tab: 'system', id: 'help', title: '帮助与版本', custom: 'help' },
  // sync
  { tab: 'sync', id: 'guest', title: '帕维账号云同步', custom: 'guest' },
  { tab: 'sync', id: 'cloud', title: '自动同步', custom: 'cloud' },
  { tab: 'sync', id: 'backup', title: '本地文件备份', custom: 'backup' },
]);

export { DEFAULT_SUBTABS, SECTIONS, TAB_IDS, TABS };
