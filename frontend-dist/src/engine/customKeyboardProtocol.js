// The pages' rules for custom keyboard appearances: the colour of each key and the change signatures.
import { pickHex, hexToRgb, rgbToHex, mixHexColors } from './colorUtils.js?v=5';
import { clamp01 } from './deskMath.js?v=1';

const CUSTOM_KEYBOARD_PREFIX = 'custom_kb:';
const WASD_KEY_CODES = Object.freeze(['KeyW', 'KeyA', 'KeyS', 'KeyD']);
const DEFAULT_PATTERN_COLORS = Object.freeze(['#ffd6e7', '#c8e7ff']);
const RAINBOW = Object.freeze(['#ffadad', '#ffd6a5', '#fdffb6', '#caffbf', '#9bf6ff', '#a0c4ff', '#bdb2ff', '#ffc6ff']);
const ACCENT_CODES = Object.freeze(new Set(['Escape', 'Backquote', 'Enter', 'NumpadEnter']));

const obj = (v) => (v && typeof v === 'object' && !Array.isArray(v) ? v : {});

// The colour at t (0..1) along a list of colours, neighbours mixed channel by channel.
function colorAlong(list, t) {
  if (!list.length) return '#fffdf9';
  if (list.length === 1) return pickHex(list[0], '#fffdf9').toLowerCase();
  const p = clamp01(Number.isFinite(t) ? t : 0) * (list.length - 1);
  const i = Math.floor(p);
  const a = hexToRgb(pickHex(list[i], '#fffdf9'));
  const b = hexToRgb(pickHex(list[Math.min(list.length - 1, i + 1)], null) || pickHex(list[i], '#fffdf9'));
  const f = p - i;
  return rgbToHex(a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f);
}

const KEYBOARD_FORMAT = 'pawvella-keyboard';
const KEYBOARD_SCHEMA_VERSION_COMMUNITY = 2;
const KEYBOARD_SCHEMA_VERSION_MARKETPLACE = 3;
const KEYBOARD_SIGN_DOMAIN_V3 = 'PAWVELLA-KEYBOARD-V3\n';
const ALLOWED_KEYBOARD_TEXTURE_SLOTS = Object.freeze(['leftAcrylicPngB64', 'rightAcrylicPngB64']);
const MAX_ARTISAN_KEYS = 12;
const MAX_CUSTOM_KEY_OVERRIDES = 100;
const MAX_ACRYLIC_TEXTURE_DIM = 512;
const MAX_ACRYLIC_TEXTURE_BYTES = 524288;
const VALID_KEYBOARD_CODES = Object.freeze([
  'Escape', 'Backquote', 'Digit1', 'Digit2', 'Digit3', 'Digit4', 'Digit5', 'Digit6', 'Digit7', 'Digit8', 'Digit9', 'Digit0', 'Minus',
  'Equal', 'Backspace', 'Tab', 'KeyQ', 'KeyW', 'KeyE', 'KeyR', 'KeyT', 'KeyY', 'KeyU', 'KeyI', 'KeyO', 'KeyP', 'BracketLeft',
  'BracketRight', 'Backslash', 'CapsLock', 'KeyA', 'KeyS', 'KeyD', 'KeyF', 'KeyG', 'KeyH', 'KeyJ', 'KeyK', 'KeyL', 'Semicolon', 'Quote',
  'Enter', 'ShiftLeft', 'KeyZ', 'KeyX', 'KeyC', 'KeyV', 'KeyB', 'KeyN', 'KeyM', 'Comma', 'Period', 'Slash', 'ShiftRight', 'ControlLeft',
  'AltLeft', 'MetaLeft', 'Space', 'MetaRight', 'AltRight', 'ControlRight', 'NumLock', 'NumpadDivide', 'NumpadMultiply',
  'NumpadSubtract', 'Numpad7', 'Numpad8', 'Numpad9', 'NumpadAdd', 'Numpad4', 'Numpad5', 'Numpad6', 'Numpad1', 'Numpad2', 'Numpad3',
  'NumpadEnter', 'Numpad0', 'NumpadDecimal',
]);
const VALID_CODE_SET = new Set(VALID_KEYBOARD_CODES);

const table = (pairs) => Object.freeze(pairs.map(([id, label]) => Object.freeze({ id, label })));
const KEYBOARD_CHASSIS_STYLES = table([['classic', '经典哑光'], ['pudding', '双色布丁'], ['jelly', '果冻半透']]);
const KEYBOARD_TRIM_STYLES = table([['none', '无包边'], ['brass_inlay', '金属镶边'], ['frost_rim', '糖霜雪边'], ['neon_outline', '霓虹外框'], ['dual_lip', '双拼底壳']]);
const KEYBOARD_PATTERN_TYPES = table([['none', '纯色分区'], ['grad_h', '横向渐变'], ['grad_v', '纵向渐变'], ['grad_diag', '斜向渐变'], ['rows', '逐行拼色'], ['checker', '棋盘格'], ['rainbow', '马卡龙彩虹']]);
const KEYBOARD_KEY_SHAPES = table([['rounded', '圆润糖果'], ['typewriter', '复古打字机'], ['moa', '胖墩棉花糖'], ['sculpted', '复古梯形'], ['pill', '极简矮轴'], ['square', '方正利落']]);
const ARTISAN_KEY_MOTIFS = table([['cat_ears', '迷你猫耳'], ['flower', '立体小花'], ['paw', '软萌爪印'], ['bow', '小蝴蝶结'], ['crown', '迷你皇冠'], ['cheese', '芝士奶酪'], ['star', '小星星'], ['heart', '立体爱心'], ['gem', '棱面宝石'], ['bar_inlay', '长键嵌条']]);
const CORNER_ACCESSORY_TYPES = table([['none', '无摆件'], ['acrylic_standee', '自传亚克力立牌'], ['mini_plant', '迷你多肉盆栽'], ['coffee_cup', '热拿铁咖啡杯'], ['lucky_cat', '迷你招财猫'], ['mini_cake', '草莓奶油蛋糕'], ['lantern', '和风小灯笼'], ['vinyl_deck', '复古黑胶机'], ['star_cluster', '双星小摆台'], ['ribbon_bow', '大蝴蝶结'], ['speaker', '桌面像素音箱'], ['crystal_cluster', '晶石簇摆件']]);
const ACRYLIC_FRAME_MODES = table([['auto_contour', '自动异形抠边'], ['rounded', '圆角立牌'], ['circle', '圆形徽章'], ['heart', '爱心立牌'], ['polaroid', '拍立得相框']]);
const FRONT_CHIN_TYPES = table([['none', '无装饰'], ['led_bar', '柔光氛围灯条'], ['rhythm_4seg', '四段律动灯'], ['fairy_lights', '暖光小彩灯串'], ['nameplate', '金属小铭牌'], ['lace_trim', '波浪花边'], ['snow_drifts', '绵绵积雪边']]);
const PARTICLE_TYPES = table([['none', '无微粒'], ['sparkles', '星芒微光'], ['snow', '轻盈雪片'], ['notes', '跳动音符'], ['hearts', '漂浮爱心'], ['petals', '樱花花瓣'], ['bubbles', '轻透气泡']]);
const LIGHTING_HIT_MODES = table([['solid', '指定高亮色'], ['brighten', '随键柔白提亮'], ['rainbow', '彩虹随机闪光']]);
const LIGHTING_RIPPLE_MODES = table([['none', '关闭涟漪'], ['ring', '扩散光环'], ['thermal', '键面热浪波'], ['prism', '极光全彩波']]);
const LIGHTING_BREATHING_MODES = table([['off', '常亮静止'], ['gentle', '轻柔呼吸'], ['pulse', '律动脉搏']]);

const oneOf = (list, v, d) => (list.some((e) => e.id === v) ? v : d);
const color = (v, d) => {
  const t = typeof v === 'string' ? v.trim() : '';
  return /^#[0-9a-fA-F]{6}$/.test(t) ? t : d;
};
const optColor = (v) => color(v, null);
const bounded = (v, absent, lo, hi, digits) => {
  if (v === undefined || v === null) return absent;
  if (typeof v !== 'number' || !Number.isFinite(v)) return lo;
  const f = 10 ** digits;
  return Math.round(Math.min(hi, Math.max(lo, v)) * f) / f;
};
// Cut by characters (code points), never through a surrogate pair.
const cutText = (v, n) => Array.from(String(v ?? '').trim()).slice(0, n).join('');

function corner(v, d) {
  const o = obj(v);
  const a = obj(o.acrylic);
  return {
    type: oneOf(CORNER_ACCESSORY_TYPES, o.type, 'none'), color: color(o.color, d.color), accentColor: color(o.accentColor, d.accentColor),
    scale: bounded(o.scale, 1, 0.75, 1.25, 2),
    acrylic: { frame: oneOf(ACRYLIC_FRAME_MODES, a.frame, 'auto_contour'), edgeColor: color(a.edgeColor, '#fffdf9'), baseColor: color(a.baseColor, '#23211e'), tiltDeg: bounded(a.tiltDeg, 8, -12, 18, 0) },
  };
}

function typed(v, list, d) {
  const o = obj(v);
  return { type: oneOf(list, o.type, 'none'), color: color(o.color, d[0]), accentColor: color(o.accentColor, d[1]) };
}

function firstEntries(map, limit, keep) {
  const out = {};
  let n = 0;
  for (const [code, value] of Object.entries(obj(map))) {
    if (n >= limit) break;
    if (!VALID_CODE_SET.has(code)) continue;
    const kept = keep(value);
    if (kept === null) continue;
    out[code] = kept;
    n += 1;
  }
  return out;
}

function normalizeCustomKeyboardAppearance(value) {
  const src = obj(value);
  const ch = obj(src.chassis);
  const keys = obj(src.keys);
  const zones = obj(keys.zones);
  const pattern = obj(keys.pattern);
  const acc = obj(src.accessories);
  const light = obj(src.lighting);
  const plain = color(zones.plain, '#fffdf9');
  const colors = (Array.isArray(pattern.colors) ? pattern.colors : []).map(optColor).filter(Boolean).slice(0, 5);
  while (colors.length < 2) colors.push(DEFAULT_PATTERN_COLORS[colors.length]);
  const hit = color(light.hitColor, '#f39c2b');
  return {
    schema: 1,
    chassis: {
      color: color(ch.color, '#23211e'), style: oneOf(KEYBOARD_CHASSIS_STYLES, ch.style, 'classic'), linerColor: color(ch.linerColor, '#f39c2b'),
      trimStyle: oneOf(KEYBOARD_TRIM_STYLES, ch.trimStyle, 'none'), trimColor: color(ch.trimColor, '#d49a45'), lowerLipColor: color(ch.lowerLipColor, '#161513'),
    },
    keys: {
      zones: {
        plain, mod: color(zones.mod, '#ede6d8'), accent: color(zones.accent, '#f39c2b'), space: color(zones.space, plain),
        wasd: optColor(zones.wasd), numpadPlain: optColor(zones.numpadPlain), numpadMod: optColor(zones.numpadMod),
      },
      pattern: { type: oneOf(KEYBOARD_PATTERN_TYPES, pattern.type, 'none'), colors, applyToMods: !!pattern.applyToMods },
      overrides: firstEntries(keys.overrides, MAX_CUSTOM_KEY_OVERRIDES, optColor),
      shape: oneOf(KEYBOARD_KEY_SHAPES, keys.shape, 'rounded'),
      skirtColor: optColor(keys.skirtColor), rimColor: optColor(keys.rimColor),
    },
    artisanKeys: firstEntries(src.artisanKeys, MAX_ARTISAN_KEYS, (v) => {
      const o = v && typeof v === 'object' && !Array.isArray(v) ? v : null;
      if (!o || !ARTISAN_KEY_MOTIFS.some((m) => m.id === o.motif)) return null;
      return { motif: o.motif, color: color(o.color, '#ff8fab'), accentColor: color(o.accentColor, '#fffdf9') };
    }),
    accessories: {
      frontLeft: corner(acc.frontLeft, { color: '#6fa382', accentColor: '#f39c2b' }),
      frontRight: corner(acc.frontRight, { color: '#f39c2b', accentColor: '#fffdf9' }),
      frontChin: typed(acc.frontChin, FRONT_CHIN_TYPES, ['#ffae38', '#ffffff']),
      particles: typed(acc.particles, PARTICLE_TYPES, ['#ffe07a', '#ffa6e6']),
    },
    lighting: {
      hitMode: oneOf(LIGHTING_HIT_MODES, light.hitMode, 'solid'), hitColor: hit, ripple: oneOf(LIGHTING_RIPPLE_MODES, light.ripple, 'none'),
      rippleColor: color(light.rippleColor, hit), breathing: oneOf(LIGHTING_BREATHING_MODES, light.breathing, 'gentle'),
    },
  };
}

const createDefaultCustomKeyboardAppearance = () => normalizeCustomKeyboardAppearance({});

function pngDataUrl(v) {
  if (typeof v !== 'string' || !v.trim()) return null;
  const t = v.trim();
  return t.startsWith('data:image/png;base64,') ? t : `data:image/png;base64,${t}`;
}

const nonZero = (...values) => values.find((v) => typeof v === 'number' && Number.isFinite(v) && v !== 0);

function normalizeCustomKeyboardDto(record) {
  if (!record || typeof record !== 'object' || Array.isArray(record)) return null;
  const rawIdIn = typeof record.id === 'string' ? record.id.trim() : '';
  const id = rawIdIn.startsWith(CUSTOM_KEYBOARD_PREFIX) ? rawIdIn : CUSTOM_KEYBOARD_PREFIX + (cutText(record.rawId, 1e6) || rawIdIn || 'preview');
  const rawId = id.slice(CUSTOM_KEYBOARD_PREFIX.length);
  const version = Math.round(Number(record.keyboardVersion ?? record.skinVersion));
  const assets = obj(record.assets);
  const textures = obj(record.textures);
  const marketplace = cutText(record.marketplaceId, 1e6) || cutText(record.marketplaceSkinId, 1e6);
  return {
    id, rawId, isCustomKeyboard: true,
    name: cutText(record.name ?? rawId, 32) || '自定义键盘',
    author: cutText(record.author, 48), description: cutText(record.description, 200),
    keyboardVersion: Number.isFinite(version) && version >= 1 ? version : 1,
    createdAt: Number.isFinite(record.createdAt) ? record.createdAt : 0,
    importedAt: Number.isFinite(record.importedAt) ? record.importedAt : 0,
    isMarketplace: !!record.isMarketplace, marketplaceId: marketplace || null, allowRemix: !!record.allowRemix,
    appearance: normalizeCustomKeyboardAppearance(record.appearance),
    textures: { leftAcrylic: pngDataUrl(assets.leftAcrylicPngB64 ?? textures.leftAcrylic), rightAcrylic: pngDataUrl(assets.rightAcrylicPngB64 ?? textures.rightAcrylic) },
    _revision: nonZero(record._revision, record.importedAt, record.keyboardVersion ?? record.skinVersion) ?? 1,
  };
}

const stripPngDataUrlPrefix = (text) => String(text ?? '').trim().replace(/^data:image\/png;base64,/i, '');

function resolveCustomKeyHex(appearance, key) {
  const keys = obj(obj(appearance).keys);
  const zones = obj(keys.zones);
  const k = obj(key);
  const code = typeof k.code === 'string' ? k.code : '';
  const override = pickHex(obj(keys.overrides)[code], null);
  if (override && Object.hasOwn(obj(keys.overrides), code)) return override;
  const role = k.role === 'mod' || k.role === 'accent' ? k.role : 'plain';
  const row = Number.isFinite(k.row) ? k.row : 2;
  const nx = Number.isFinite(k.nx) ? k.nx : 0.5;
  const x = clamp01(1 - nx);
  const y = clamp01((4 - row) / 4);
  const plain = pickHex(zones.plain, null);
  const mod = pickHex(zones.mod, null);
  const wasdZone = pickHex(zones.wasd, null);
  const isWasd = WASD_KEY_CODES.includes(code);
  let color;
  if (code === 'Space') color = pickHex(zones.space, null) || plain || '#fffdf9';
  else if (isWasd && wasdZone) color = wasdZone;
  else if (ACCENT_CODES.has(code) || role === 'accent') color = pickHex(zones.accent, '#f39c2b');
  else if (k.isNumpad) color = role === 'mod' ? pickHex(zones.numpadMod, null) || mod || '#ede6d8' : pickHex(zones.numpadPlain, null) || plain || '#fffdf9';
  else color = role === 'mod' ? mod || '#ede6d8' : plain || '#fffdf9';
  const pattern = obj(keys.pattern);
  const type = typeof pattern.type === 'string' ? pattern.type : 'none';
  const applies = type !== 'none' && (pattern.applyToMods === true
    || (role === 'plain' && code !== 'Space' && !(isWasd && wasdZone)));
  if (!applies) return color;
  const given = Array.isArray(pattern.colors) ? pattern.colors.map((c) => pickHex(c, null)).filter(Boolean) : [];
  const list = given.length >= 2 ? given : DEFAULT_PATTERN_COLORS;
  switch (type) {
    case 'grad_h': return colorAlong(list, x);
    case 'grad_v': return colorAlong(list, y);
    case 'grad_diag': return colorAlong(list, 0.65 * x + 0.35 * y);
    case 'rows': return pickHex(list[Math.min(4, Math.max(0, 4 - Math.round(row))) % list.length], color);
    case 'checker': return pickHex(list[(Math.round(14 * x) + Math.round(row)) % list.length], color);
    case 'rainbow': return colorAlong(RAINBOW, (0.85 * x + 0.15 * y) % 1);
    default: return color;
  }
}

const picturePart = (url) => (typeof url === 'string' && url ? `${url.length}:${url.slice(-24)}` : '');

function computeCustomKeyboardSignature(record) {
  if (!record || typeof record !== 'object') return '';
  const tex = obj(record.textures);
  return [record.id, record._revision ?? 0, JSON.stringify(record.appearance ?? {}), `L:${picturePart(tex.leftAcrylic)}`,
    `R:${picturePart(tex.rightAcrylic)}`].join('|');
}

function computeCustomKeyboardDecorSignature(record) {
  if (!record || typeof record !== 'object') return '';
  const a = obj(record.appearance);
  const tex = obj(record.textures);
  return [record.id, JSON.stringify({ chassis: a.chassis ?? null, lighting: a.lighting ?? null, accessories: a.accessories ?? null }),
    `L:${picturePart(tex.leftAcrylic)}`, `R:${picturePart(tex.rightAcrylic)}`].join('|');
}

// Package files: the community envelope the pages write, and a reader that checks no signature.
const MAX_KEYBOARD_FILE_BYTES = 2097152;
const DEFAULT_PACKAGE_NAME = '我的自定义键盘';

function packageId(id) {
  const given = id === undefined || id === null || id === '' ? 'my_keyboard' : String(id);
  const cut = given.toLowerCase().replace(/[^a-z0-9_-]/g, '_').replace(/^[^a-z0-9]+/, 'k_').slice(0, 40);
  return cut || 'my_keyboard';
}

function base64UrlOfText(text) {
  const bytes = new TextEncoder().encode(text);
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

function textOfBase64Url(b64) {
  let standard = b64.replace(/-/g, '+').replace(/_/g, '/');
  while (standard.length % 4) standard += '=';
  const binary = atob(standard);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
}

// The community (unsigned) package envelope; `now` is for tests. The back end checks the pictures on import.
function serializeKeyboardPackageV2({ id, name, author, description, appearance, textures } = {}, { now = Date.now() } = {}) {
  const assets = {};
  const t = obj(textures);
  const left = stripPngDataUrlPrefix(t.leftAcrylic);
  const right = stripPngDataUrlPrefix(t.rightAcrylic);
  if (left) assets.leftAcrylicPngB64 = left;
  if (right) assets.rightAcrylicPngB64 = right;
  const payload = {
    v: 2, id: packageId(id), keyboardVersion: 1, name: cutText(name, 32) || DEFAULT_PACKAGE_NAME, author: cutText(author, 48),
    description: cutText(description, 200), createdAt: Math.floor(now / 1000), appearance: normalizeCustomKeyboardAppearance(appearance), assets,
  };
  return { format: KEYBOARD_FORMAT, schemaVersion: KEYBOARD_SCHEMA_VERSION_COMMUNITY, payloadB64: base64UrlOfText(JSON.stringify(payload)), sigB64: '' };
}

// A keyboard record from package text (or its parsed object); throws a readable error on bad input.
function parseKeyboardPackageJson(input) {
  if (typeof input === 'string' && input.length > MAX_KEYBOARD_FILE_BYTES) throw new Error('键盘文件体积无效（最大 2 MB）');
  const value = typeof input === 'string' ? JSON.parse(input) : input;
  if (!value || typeof value !== 'object' || Array.isArray(value)) throw new Error('键盘文件格式无效');
  let record = null;
  if (value.format === KEYBOARD_FORMAT && typeof value.payloadB64 === 'string') {
    if (value.payloadB64.length > MAX_KEYBOARD_FILE_BYTES) throw new Error('键盘文件体积无效（最大 2 MB）');
    record = normalizeCustomKeyboardDto(JSON.parse(textOfBase64Url(value.payloadB64)));
  } else if (value.appearance && typeof value.appearance === 'object' && !Array.isArray(value.appearance)) {
    record = normalizeCustomKeyboardDto(value);
  } else {
    throw new Error('这不是有效的 .pavokb 键盘文件');
  }
  if (!record) throw new Error('键盘文件格式无效');
  return record;
}

function deriveBrightenedHex(color, amount = 0.25) {
  return mixHexColors(pickHex(color, '#fffdf9'), '#ffffff', amount);
}

export {
  CUSTOM_KEYBOARD_PREFIX, WASD_KEY_CODES, resolveCustomKeyHex, computeCustomKeyboardSignature,
  computeCustomKeyboardDecorSignature, deriveBrightenedHex, KEYBOARD_FORMAT, KEYBOARD_SCHEMA_VERSION_COMMUNITY,
  KEYBOARD_SCHEMA_VERSION_MARKETPLACE, KEYBOARD_SIGN_DOMAIN_V3, ALLOWED_KEYBOARD_TEXTURE_SLOTS, MAX_ARTISAN_KEYS,
  MAX_CUSTOM_KEY_OVERRIDES, MAX_ACRYLIC_TEXTURE_DIM, MAX_ACRYLIC_TEXTURE_BYTES, VALID_KEYBOARD_CODES, KEYBOARD_CHASSIS_STYLES,
  KEYBOARD_TRIM_STYLES, KEYBOARD_PATTERN_TYPES, KEYBOARD_KEY_SHAPES, ARTISAN_KEY_MOTIFS, CORNER_ACCESSORY_TYPES,
  ACRYLIC_FRAME_MODES, FRONT_CHIN_TYPES, PARTICLE_TYPES, LIGHTING_HIT_MODES, LIGHTING_RIPPLE_MODES, LIGHTING_BREATHING_MODES,
  createDefaultCustomKeyboardAppearance, normalizeCustomKeyboardAppearance, normalizeCustomKeyboardDto, stripPngDataUrlPrefix,
  serializeKeyboardPackageV2, parseKeyboardPackageJson,
};
