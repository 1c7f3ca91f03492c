// The account panel's pure rules: the status it shows, avatar tokens, time texts, overview chips and the
// stored upload and pull scope.

const DEFAULT_AVATAR_COLOR = '#c97b3e';
const DEFAULT_DISPLAY_NAME = '帕维铲屎官';

const AVATAR_ICON_PRESETS = Object.freeze([
  Object.freeze({ id: 'mono', label: '首字印章' }),
  Object.freeze({ id: 'cat', label: '乖巧小猫' }),
  Object.freeze({ id: 'sleep', label: '眯眼笑猫' }),
  Object.freeze({ id: 'paw', label: '软绵肉垫' }),
  Object.freeze({ id: 'hamster', label: '圆脸仓鼠' }),
  Object.freeze({ id: 'frog', label: '快乐青蛙' }),
  Object.freeze({ id: 'chinchilla', label: '拿铁龙猫' }),
  Object.freeze({ id: 'sheep', label: '云朵小羊' }),
]);

const AVATAR_COLOR_PRESETS = Object.freeze([
  Object.freeze({ color: '#c97b3e', label: '焦糖橘' }),
  Object.freeze({ color: '#a65205', label: '暖琥珀' }),
  Object.freeze({ color: '#2f2a25', label: '暖墨黑' }),
  Object.freeze({ color: '#4f7d63', label: '鼠尾草' }),
  Object.freeze({ color: '#55769c', label: '雾海蓝' }),
  Object.freeze({ color: '#9d6478', label: '烟熏莓' }),
]);

const AVATAR_TOKEN_PATTERN = /^(?:(mono|cat|sleep|paw|hamster|frog|chinchilla|sheep):)?(#[0-9a-f]{6})$/i;
const COLOR_PATTERN = /^#[0-9a-f]{6}$/i;
const ICON_IDS = new Set(AVATAR_ICON_PRESETS.map((p) => p.id));

const PREF_SYNC_SCOPE_STORAGE_KEY = 'pawvella_pref_sync_scope_v1';
const PREF_SYNC_SCOPE_EVENT = 'pv-pref-sync-scope-changed';
const DEFAULT_PREF_SYNC_SCOPE = Object.freeze({ includeCosmetics: false, includeSettings: true });

// Counters and their caps; camelCase, then the product API's spellings.
const COUNTERS = [
  ['lastSyncAt', ['last_sync_at'], Infinity],
  ['lastRevision', ['last_revision', 'revision'], Infinity],
  ['cloudStars', ['cloud_stars', 'stars'], Infinity],
  ['cloudUnlockedCount', ['cloud_unlocked_count', 'unlocked_count'], Infinity],
  ['cloudFishingDiscovered', ['cloud_fishing_discovered', 'fishing_discovered_count'], 100],
  ['cloudFishingWorkshopLevel', ['cloud_fishing_workshop_level', 'fishing_workshop_level'], 40],
  ['cloudRestaurantClearedStages', ['cloud_restaurant_cleared_stages', 'restaurant_cleared_stages'], 20],
  ['cloudRhythmClearedTracks', ['cloud_rhythm_cleared_tracks', 'rhythm_cleared_tracks'], 8],
  ['cloudCosmeticsUpdatedAt', ['cloud_cosmetics_updated_at', 'cosmetics_updated_at'], Infinity],
  ['cloudSettingsUpdatedAt', ['cloud_settings_updated_at', 'settings_updated_at'], Infinity],
];
const FLAGS = [
  ['cloudHasCosmetics', ['cloud_has_cosmetics', 'has_cosmetics']],
  ['cloudHasSettings', ['cloud_has_settings', 'has_settings']],
];

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const text = (v) => (typeof v === 'string' ? v : '');

function wholeCount(value, cap) {
  if (value === null || value === '' || typeof value === 'boolean') return 0;
  const n = Number(value);
  if (!Number.isFinite(n) || n <= 0) return 0;
  return Math.min(Math.floor(n), cap);
}

// The first value under any of the names, from the status itself, then its "cloud_summary".
function pick(input, names) {
  const summary = isObject(input.cloud_summary) ? input.cloud_summary : null;
  for (const source of summary ? [input, summary] : [input]) {
    for (const name of names) {
      if (Object.prototype.hasOwnProperty.call(source, name) && source[name] !== undefined) return source[name];
    }
  }
  return undefined;
}

function signedOutStatus() {
  const status = { authenticated: false, user: null };
  for (const [key] of COUNTERS) status[key] = 0;
  for (const [key] of FLAGS) status[key] = false;
  status.lastNotice = null;
  return status;
}

function normalizeUser(raw) {
  const email = text(raw.email);
  const name = text(raw.displayName ?? raw.display_name).trim();
  const at = email.indexOf('@');
  const color = text(raw.avatarColor ?? raw.avatar_color).trim();
  return {
    id: text(raw.id),
    shortUid: text(raw.shortUid ?? raw.short_uid),
    email,
    displayName: name || (at > 0 ? email.slice(0, at) : '') || DEFAULT_DISPLAY_NAME,
    avatarColor: color || DEFAULT_AVATAR_COLOR,
    hasPassword: (raw.hasPassword ?? raw.has_password) === true,
  };
}

function normalizeAccountStatus(input) {
  const status = signedOutStatus();
  if (!isObject(input) || input.authenticated !== true || !isObject(input.user)) return status;
  status.authenticated = true;
  status.user = normalizeUser(input.user);
  for (const [key, names, cap] of COUNTERS) status[key] = wholeCount(pick(input, [key, ...names]), cap);
  for (const [key, names] of FLAGS) status[key] = pick(input, [key, ...names]) === true;
  const notice = input.lastNotice ?? input.last_notice;
  status.lastNotice = typeof notice === 'string' ? notice : null;
  return status;
}

function parseAvatarToken(token) {
  const match = AVATAR_TOKEN_PATTERN.exec(text(token).trim());
  if (!match) return { icon: 'mono', color: DEFAULT_AVATAR_COLOR };
  return { icon: (match[1] || 'mono').toLowerCase(), color: match[2].toLowerCase() };
}

function buildAvatarToken(icon, color) {
  const id = ICON_IDS.has(icon) ? icon : 'mono';
  const hex = typeof color === 'string' && COLOR_PATTERN.test(color) ? color.toLowerCase() : DEFAULT_AVATAR_COLOR;
  return id === 'mono' ? hex : `${id}:${hex}`;
}

// The badge's letter: the first character of the name, else of the e-mail, else "P".
function avatarInitial(user) {
  const source = (user && (text(user.displayName) || text(user.email))) || 'P';
  const first = Array.from(source)[0] || 'P';
  return /^[a-z]$/.test(first) ? first.toUpperCase() : first;
}

const pad2 = (n) => String(n).padStart(2, '0');

function monthDayTime(seconds, fallback) {
  const date = new Date(seconds * 1000);
  if (Number.isNaN(date.getTime())) return fallback;
  return `${pad2(date.getMonth() + 1)}-${pad2(date.getDate())} ${pad2(date.getHours())}:${pad2(date.getMinutes())}`;
}

function formatSyncTimeShort(seconds, nowMs = Date.now()) {
  const value = Number(seconds);
  if (!Number.isFinite(value) || value <= 0) return '等待首次同步';
  const ago = nowMs / 1000 - value;
  if (ago < 60) return '刚刚同步';
  if (ago < 3600) return `${Math.floor(ago / 60)} 分钟前`;
  return monthDayTime(value, '已同步');
}

function formatCloudPrefTimestamp(stamp, nowMs = Date.now()) {
  let value = Number(stamp);
  if (!Number.isFinite(value) || value <= 0) return '未上传';
  if (value > 100000000000) value /= 1000;
  const ago = nowMs / 1000 - value;
  if (ago < 60) return '刚刚';
  if (ago < 3600) return `${Math.floor(ago / 60)} 分钟前`;
  return monthDayTime(value, '已备份');
}

function formatCloudPrefSummaryText(status, nowMs = Date.now()) {
  const s = normalizeAccountStatus(status);
  if (!s.authenticated) return '登录账号后可按需手动上传或拉取本机装扮与设置';
  if (!s.cloudHasCosmetics && !s.cloudHasSettings) return '云端暂无装扮与设置备份，本机配置默认独立保存';
  const part = (has, at) => (has ? formatCloudPrefTimestamp(at, nowMs) : '未上传');
  return `云端备份 · 装扮 ${part(s.cloudHasCosmetics, s.cloudCosmeticsUpdatedAt)} · 设置 ${part(
    s.cloudHasSettings,
    s.cloudSettingsUpdatedAt,
  )}`;
}

function buildAccountOverviewSummaryParts(status, { includeUnlocked = false } = {}) {
  const s = normalizeAccountStatus(status);
  const parts = [];
  if (includeUnlocked && s.cloudUnlockedCount > 0) parts.push(`${s.cloudUnlockedCount} 件饰品`);
  if (s.cloudFishingDiscovered > 0) parts.push(`图鉴 ${s.cloudFishingDiscovered}/100`);
  if (s.cloudFishingWorkshopLevel > 0) parts.push(`鱼竿 Lv.${s.cloudFishingWorkshopLevel}/40`);
  if (s.cloudRestaurantClearedStages > 0) parts.push(`小馆 ${s.cloudRestaurantClearedStages}/20`);
  if (s.cloudRhythmClearedTracks > 0) parts.push(`音游 ${s.cloudRhythmClearedTracks}/8`);
  return parts;
}

function scopeStorage() {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

function loadPrefSyncScope() {
  const scope = { ...DEFAULT_PREF_SYNC_SCOPE };
  try {
    const raw = scopeStorage()?.getItem(PREF_SYNC_SCOPE_STORAGE_KEY);
    const parsed = typeof raw === 'string' ? JSON.parse(raw) : null;
    if (!isObject(parsed)) return scope;
    if (typeof parsed.includeCosmetics === 'boolean') scope.includeCosmetics = parsed.includeCosmetics;
    if (typeof parsed.includeSettings === 'boolean') scope.includeSettings = parsed.includeSettings;
  } catch {
    // unreadable: the default
  }
  return scope;
}

function savePrefSyncScope(scope) {
  const value = { includeCosmetics: scope?.includeCosmetics === true, includeSettings: scope?.includeSettings === true };
  try {
    scopeStorage()?.setItem(PREF_SYNC_SCOPE_STORAGE_KEY, JSON.stringify(value));
  } catch {
    // storage full or blocked: the scope still applies in this window
  }
  if (typeof window !== 'undefined' && typeof window.dispatchEvent === 'function') {
    window.dispatchEvent(new CustomEvent(PREF_SYNC_SCOPE_EVENT, { detail: { ...value } }));
  }
  return value;
}

// The parts of a status whose change makes a background refresh redraw.
function statusRefreshKey(status) {
  const s = normalizeAccountStatus(status);
  return JSON.stringify([
    s.authenticated, s.cloudStars, s.cloudUnlockedCount, s.cloudFishingDiscovered, s.cloudFishingWorkshopLevel,
    s.cloudRestaurantClearedStages, s.cloudRhythmClearedTracks, s.cloudHasCosmetics, s.cloudCosmeticsUpdatedAt,
    s.cloudHasSettings, s.cloudSettingsUpdatedAt, s.user?.displayName ?? null, s.user?.avatarColor ?? null,
  ]);
}

// "right-end": beside the trigger's right edge, bottoms aligned, kept 10 px inside the window.
function placeRightEnd(trigger, size, win) {
  const width = size && size.width > 0 ? size.width : 272;
  const height = size && size.height > 0 ? size.height : 220;
  let left = trigger.right + 10;
  let top = trigger.bottom - height;
  if (left + width > win.width - 10) left = win.width - width - 10;
  left = Math.min(Math.max(left, 10), win.width - width - 10);
  top = Math.min(Math.max(top, 10), win.height - height - 10);
  return { left: Math.round(left), top: Math.round(top) };
}

export {
  AVATAR_COLOR_PRESETS,
  AVATAR_ICON_PRESETS,
  DEFAULT_AVATAR_COLOR,
  DEFAULT_PREF_SYNC_SCOPE,
  PREF_SYNC_SCOPE_EVENT,
  PREF_SYNC_SCOPE_STORAGE_KEY,
  avatarInitial,
  buildAccountOverviewSummaryParts,
  buildAvatarToken,
  formatCloudPrefSummaryText,
  formatCloudPrefTimestamp,
  formatSyncTimeShort,
  loadPrefSyncScope,
  normalizeAccountStatus,
  parseAvatarToken,
  placeRightEnd,
  savePrefSyncScope,
  statusRefreshKey,
};
