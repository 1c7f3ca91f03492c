// The quick menu's state: applying a pet snapshot, the change each control shows at once, and the texts
// and flags the card draws from them. Plain functions; the page module owns the DOM.
import { CAT_SKINS } from '../engine/petSkins.js?v=1';
import { FORBIDDEN_KEYS } from '../engine/storeUtils.js?v=1';
import { displayPct } from '../ui/quickMenuSummaries.js?v=1';

const DEFAULT_SKIN_NAME = '液态黑猫';
const BUILTIN_SKINS = Object.freeze(CAT_SKINS.map((s) => Object.freeze({ actionId: `skin_${s.id}`, skinId: s.id, name: s.name })));
const DEFAULT_SNAPSHOT = Object.freeze({
  skin: 'liquid_black', petScale: 1, mode: 'idle', pomoPhase: 'idle', pomoPaused: false, focusRemainingSec: 0,
  pomoFocusMin: 25, keySoundEnabled: true, mouseSoundEnabled: true, stars: 0, showcaseMode: false, snowMode: 'off',
  snowActive: false, cursorSkinEnabled: false, cursorSkinLabel: '',
});
const CURSOR_UNSUPPORTED = '自定义暂不支持';
const SCALE_PREFIX = 'scale_pct:';
const MIN_HEIGHT = 140;
const MAX_HEIGHT = 680;
const CARD_MARGIN = 10;

// Controls whose action closes the menu; every other control keeps it open.
const CLOSING_ACTIONS = new Set(['open_shop', 'open_custom_skins', 'pomo_toggle', 'pomo_skip', 'pomo_reset', 'toggle_notes',
  'toggle_file_shelf', 'open_recap', 'toggle_fishing', 'toggle_restaurant', 'toggle_rhythm', 'open_settings',
  'open_community_group', 'quit']);

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const count = (v) => (typeof v === 'number' && Number.isFinite(v) && v >= 0 ? Math.floor(v) : 0);
const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
const pad2 = (n) => String(n).padStart(2, '0');
const on = (v) => v !== false;

function createInitialState() {
  return { edgeDocked: false, fileShelfOpen: false, fileShelfCount: 0, snapshot: { ...DEFAULT_SNAPSHOT }, customSkins: [] };
}

function readCustomSkins(list) {
  if (!Array.isArray(list)) return [];
  return list.filter((s) => isObject(s) && typeof s.id === 'string' && s.id)
    .map((s) => ({ id: s.id, name: typeof s.name === 'string' ? s.name : s.id }));
}

// The next page state from a `PetMenuSnapshot`, or null for a payload that is not an object.
function applyPetMenuSnapshot(state, payload) {
  if (!isObject(payload)) return null;
  const snapshot = { ...state.snapshot };
  if (isObject(payload.snapshot)) {
    for (const [key, value] of Object.entries(payload.snapshot)) if (!FORBIDDEN_KEYS.includes(key)) snapshot[key] = value;
  }
  return {
    edgeDocked: payload.edgeDocked === true,
    fileShelfOpen: payload.fileShelfOpen === true,
    fileShelfCount: count(payload.fileShelfCount),
    snapshot,
    customSkins: readCustomSkins(payload.customSkins),
  };
}

const snowOn = (s) => s.snowActive === true || s.snowMode === 'on';
const soundsOf = (s) => ({ key: on(s.keySoundEnabled), mouse: on(s.mouseSoundEnabled), pomo: on(s.pomoSoundEnabled) });

// A slider or text value as the percent sent: rounded, 100 when not a number, 30..200.
function scalePercentOf(value) {
  const n = typeof value === 'number' ? value : typeof value === 'string' && value.trim() !== '' ? Number(value) : NaN;
  return Number.isFinite(n) ? clamp(Math.round(n), 30, 200) : 100;
}

// The change a control shows before the pet answers; `shown` carries what the card shows now
// (the idle-fishing switch). Actions without a shown change give the state back unchanged.
function applyControl(state, actionId, shown = {}) {
  const s = state.snapshot;
  const next = (changes, top = {}) => ({ ...state, ...top, snapshot: { ...s, ...changes } });
  const skin = BUILTIN_SKINS.find((b) => b.actionId === actionId);
  if (skin) return next({ skin: skin.skinId });
  if (actionId.startsWith('custom_skin:')) return next({ skin: actionId.slice('custom_skin:'.length) });
  if (actionId.startsWith(SCALE_PREFIX)) return next({ petScale: scalePercentOf(actionId.slice(SCALE_PREFIX.length)) / 100 });
  switch (actionId) {
    case 'toggle_file_shelf': return { ...state, fileShelfOpen: !state.fileShelfOpen };
    case 'trigger_water': return next({ mode: s.mode === 'break_reminder' ? 'awake' : 'break_reminder' });
    case 'toggle_edge_dock': return { ...state, edgeDocked: !state.edgeDocked };
    case 'toggle_sleep':
      return s.mode === 'sleepy' ? next({ mode: 'awake' }) : next({ mode: 'sleepy' }, { edgeDocked: false });
    case 'toggle_showcase':
      return next(s.showcaseMode === true ? { showcaseMode: false }
        : { showcaseMode: true, ...(s.mode === 'sleepy' ? { mode: 'awake' } : {}) });
    case 'toggle_snow': return next(snowOn(s) ? { snowMode: 'off', snowActive: false } : { snowMode: 'on', snowActive: true });
    case 'toggle_cursor_skin': return next({ cursorSkinEnabled: s.cursorSkinEnabled !== true });
    case 'toggle_fishing_idle': {
      const current = typeof s.fishingIdleMode === 'boolean' ? s.fishingIdleMode : shown.fishingIdle === true;
      return next({ fishingIdleMode: !current });
    }
    case 'peripheral_kbm': return next({ gamepadMode: 'auto', gamepadActive: false, tabletMode: 'auto', tabletActive: false });
    case 'peripheral_gamepad': return next({ gamepadMode: 'force', gamepadActive: true, tabletMode: 'auto', tabletActive: false });
    case 'peripheral_tablet': return next({ tabletMode: 'force', tabletActive: true, gamepadMode: 'auto', gamepadActive: false });
    case 'toggle_key_sound': return next({ keySoundEnabled: !on(s.keySoundEnabled) });
    case 'toggle_mouse_sound': return next({ mouseSoundEnabled: !on(s.mouseSoundEnabled) });
    case 'toggle_pomo_sound': return next({ pomoSoundEnabled: !on(s.pomoSoundEnabled) });
    case 'toggle_sound_all': {
      const { key, mouse, pomo } = soundsOf(s);
      const value = !(key || mouse || pomo);
      return next({ keySoundEnabled: value, mouseSoundEnabled: value, pomoSoundEnabled: value });
    }
    default: return state;
  }
}

const closesMenu = (actionId) => CLOSING_ACTIONS.has(actionId);

function formatFocusClock(seconds) {
  const total = count(seconds);
  return `${pad2(Math.floor(total / 60))}:${pad2(total % 60)}`;
}

function focusMinutes(value) {
  if (typeof value !== 'number' || !Number.isFinite(value) || value === 0) return 25;
  return clamp(Math.round(value), 1, 120);
}

function focusView(s) {
  const running = s.pomoPhase === 'focus' || s.pomoPhase === 'break';
  const part = s.pomoPhase === 'break' ? '休息' : '专注';
  if (!running) return { phase: 'idle', icon: 'play', label: '开始专注', clock: `${focusMinutes(s.pomoFocusMin)}:00`, subRow: false, ticking: false };
  const paused = s.pomoPaused === true;
  return {
    phase: paused ? 'paused' : s.pomoPhase === 'break' ? 'break' : 'running',
    icon: paused ? 'play' : 'pause',
    label: paused ? `已暂停 · 继续${part}` : `暂停${part}`,
    clock: formatFocusClock(s.focusRemainingSec),
    subRow: true,
    ticking: !paused,
  };
}

function notesView({ activeCount, dueCount }, compact) {
  const due = dueCount > 0;
  let meta;
  if (compact) meta = due ? `${dueCount} 到期` : activeCount > 0 ? `${activeCount} 待办` : '随手记';
  else meta = due ? `${dueCount} 条提醒到期` : activeCount > 0 ? `${activeCount} 条待办` : '随手记一笔';
  return { due, meta, corner: due ? (compact ? '到期' : '去看看') : null };
}

function shelfView(open, n, compact) {
  let meta;
  if (compact) meta = n > 0 ? `${n} 件` : open ? '已展开' : '拖入即存';
  else if (open) meta = n > 0 ? `已展开 · ${n} 件` : '已展开 · 顶边';
  else meta = n > 0 ? `${n} 件暂存` : '拖文件即存';
  return {
    open,
    meta,
    corner: open ? '开' : null,
    title: open ? '点击收起顶部晾衣绳文件暂存袋' : '点击呼出顶部晾衣绳文件暂存袋（悬停屏幕顶边也可自动展开）',
  };
}

function recapView(keystrokes, compact) {
  const k = count(keystrokes);
  const grouped = k.toLocaleString('en-US');
  if (compact) return { meta: k === 0 ? '陪工小票' : k >= 10000 ? `${(k / 1000).toFixed(1)}k 键` : `${grouped} 键` };
  return { meta: k === 0 ? '打印陪工小票' : `今日 ${grouped} 敲键` };
}

const tile = (value, labels, titles) => ({ on: value, label: labels[value ? 0 : 1], title: titles[value ? 0 : 1] });

function tilesView(state) {
  const s = state.snapshot;
  const snow = snowOn(s);
  const snowAuto = !snow && s.snowMode === 'auto';
  const cursorOn = s.cursorSkinEnabled === true;
  const cursorLabel = typeof s.cursorSkinLabel === 'string' ? s.cursorSkinLabel.trim() : '';
  const unavailable = cursorOn && cursorLabel === CURSOR_UNSUPPORTED;
  let cursorTitle = '点击开启桌宠联动鼠标指针皮肤';
  if (unavailable) cursorTitle = '当前自定义皮肤暂不支持跟随指针（可在设置改用固定官方形象，或点击关闭）';
  else if (cursorOn) cursorTitle = cursorLabel ? `指针已开启（跟随 ${cursorLabel}）· 点击恢复系统默认` : '指针已开启 · 点击恢复系统默认';
  return {
    rest: tile(s.mode === 'break_reminder', ['恢复', '休息'], ['结束休息提醒', '触发喝水 / 休息一下']),
    edge: tile(state.edgeDocked, ['回归', '贴边'], ['退出屏幕边缘免打扰贴边', '开启屏幕边缘免打扰贴边']),
    nap: tile(s.mode === 'sleepy', ['唤醒', '打盹'], ['唤醒正在打盹的桌宠', '让桌宠安静打个盹']),
    showcase: tile(s.showcaseMode === true, ['展示', '展示'],
      ['展示模式已开启（点击恢复键鼠跟随）', '保留自然待机动作，不跟随键鼠，方便截图展示搭配']),
    snow: {
      on: snow,
      auto: snowAuto,
      label: snowAuto ? '自动' : '飘雪',
      title: snow ? '冬日飘雪已开启（点击关闭）' : snowAuto ? '已设为天气自动飘雪（点击手动开启）' : '一键开启全屏冬日飘雪主题（鼠标穿透）',
    },
    cursor: { on: cursorOn && !unavailable, unavailable, label: unavailable ? '暂停' : '指针', title: cursorTitle },
  };
}

function skinNameOf(skinId, customSkins) {
  return BUILTIN_SKINS.find((b) => b.skinId === skinId)?.name ?? customSkins.find((c) => c.id === skinId)?.name ?? DEFAULT_SKIN_NAME;
}

function skinItems(state) {
  const current = state.snapshot.skin;
  return [
    ...BUILTIN_SKINS.map((b) => ({ actionId: b.actionId, skinId: b.skinId, name: b.name })),
    ...state.customSkins.map((c) => ({ actionId: `custom_skin:${c.id}`, skinId: c.id, name: c.name })),
  ].map((item) => ({ ...item, active: item.skinId === current }));
}

function deviceOf(s) {
  if (s.gamepadActive === true || s.gamepadMode === 'force') return 'gamepad';
  if (s.tabletActive === true || s.tabletMode === 'force') return 'tablet';
  return 'kbm';
}

function scalePercentOfState(s) {
  const scale = typeof s.petScale === 'number' && Number.isFinite(s.petScale) && s.petScale !== 0 ? s.petScale : 1;
  return Math.round(clamp(scale, 0.3, 2) * 100);
}

// Everything the card shows, from the page state and the summaries (`createSummaryCache().values`).
function buildQuickMenuView(state, summaries) {
  const s = state.snapshot;
  const compact = s.pomoPhase === 'focus' || s.pomoPhase === 'break';
  const skinName = skinNameOf(s.skin, state.customSkins);
  const stars = count(s.stars);
  const sounds = soundsOf(s);
  const allOff = !sounds.key && !sounds.mouse && !sounds.pomo;
  const pct = scalePercentOfState(s);
  return {
    compact,
    header: {
      skinName,
      toggleTitle: `当前伙伴：${skinName}（点击切换或管理定制皮肤）`,
      skinCount: BUILTIN_SKINS.length + state.customSkins.length,
      title: summaries.fishingTitle,
      shopLabel: stars > 0 ? `${stars} 商店` : '商店',
    },
    focus: focusView(s),
    notes: notesView(summaries.notes, compact),
    shelf: shelfView(state.fileShelfOpen, state.fileShelfCount, compact),
    recap: recapView(s.todayKeystrokes, compact),
    tiles: tilesView(state),
    play: {
      idleOn: typeof s.fishingIdleMode === 'boolean' ? s.fishingIdleMode : summaries.storedIdleMode,
      restaurant: { text: summaries.restaurant.text, pct: displayPct(summaries.restaurant.pct) },
      rhythm: { text: summaries.rhythm.text, pct: displayPct(summaries.rhythm.pct) },
    },
    size: {
      percent: pct,
      valueText: `${pct}%`,
      changed: pct !== 100,
      title: pct !== 100 ? '点击一键恢复 100% 默认大小' : '当前为默认 100% 大小',
    },
    device: deviceOf(s),
    sound: { ...sounds, allOff, muteLabel: allOff ? '恢复全部音效' : '全部静音' },
    skins: skinItems(state),
  };
}

// The window height that fits the card, within the margin and the menu's limits.
function wantedMenuHeight({ offsetHeight = 0, clientHeight = 0, scrollHeight = 0, rectHeight = 0 }) {
  const extra = Math.max(0, offsetHeight - clientHeight);
  const content = Math.max(scrollHeight + extra, rectHeight);
  return clamp(Math.ceil(content) + 2 * CARD_MARGIN, MIN_HEIGHT, MAX_HEIGHT);
}

// Whether a fit must be sent: not when the same height went before and the window already has it.
function heightNeedsSending(lastSent, wanted, innerHeight) {
  return !(lastSent > 0 && Math.abs(wanted - lastSent) < 1 && Math.abs(innerHeight - wanted) < 2);
}

export {
  BUILTIN_SKINS, DEFAULT_SKIN_NAME, DEFAULT_SNAPSHOT, applyControl, applyPetMenuSnapshot, buildQuickMenuView,
  closesMenu, createInitialState, formatFocusClock, heightNeedsSending, scalePercentOf, wantedMenuHeight,
};
