// The focus clock over the pet's head: four looks drawn as SVG text, their palettes, sizes and placement.
import { pickHex, hexToRgb, rgbToHex, hexLuminance } from './colorUtils.js?v=5';
import { clamp } from './deskMath.js?v=1';

const POMO_CLOCK_STYLES = Object.freeze([
  Object.freeze({ id: 'led3d', label: '3D 电子管' }), Object.freeze({ id: 'alarm', label: '双耳闹钟' }),
  Object.freeze({ id: 'capsule', label: '极简胶囊' }), Object.freeze({ id: 'flip', label: '复古翻页' }),
]);
const POMO_CLOCK_COLOR_PRESETS = Object.freeze([
  ['auto', '跟随状态', '#54f09d'], ['mint', '霓虹薄荷', '#54f09d'], ['amber', '暖杏琥珀', '#ffbe4d'],
  ['sakura', '樱花粉', '#ff8bb3'], ['sky', '冰川蓝', '#5ed6ff'], ['lavender', '星云紫', '#b79cff'], ['ivory', '极简白', '#fff8ec'],
].map(([id, label, color]) => Object.freeze({ id, label, color })));
const DEFAULT_CLOCK_COLOR = '#54f09d';

const phaseRow = (face, hi, depth, outline, glow, shell, shellHi, dial, dialInk) => Object.freeze({
  face, hi, depth, outline, glow, accent: face, statusDot: face, shell, shellHi, bell: face, dial, dialInk,
});
const AUTO_PALETTES = Object.freeze({
  focus: phaseRow('#54f09d', '#d4ffe8', '#152b20', '#101d16', 'rgba(84, 240, 157, 0.56)', '#1b2622', '#283933', '#fffdf8', '#1d2722'),
  break: phaseRow('#5ed6ff', '#dbf6ff', '#122938', '#0d1b26', 'rgba(94, 214, 255, 0.56)', '#172530', '#223747', '#f7fcff', '#162430'),
  paused: phaseRow('#ffd25a', '#fff2c7', '#36260d', '#221707', 'rgba(255, 210, 90, 0.50)', '#2c2417', '#3d3220', '#fffcf2', '#2e2415'),
});

// Seven-segment cells of 32 x 52.
const SEGMENTS = Object.freeze({
  A: '6,3 26,3 22,8.5 10,8.5', B: '27.5,5 27.5,24 23,21.5 23,9.8', C: '27.5,28 27.5,47 23,42.2 23,30.5',
  D: '6,49 26,49 22,43.5 10,43.5', E: '4.5,28 4.5,47 9,42.2 9,30.5', F: '4.5,5 4.5,24 9,21.5 9,9.8',
  G: '6.5,26 10.5,23.2 21.5,23.2 25.5,26 21.5,28.8 10.5,28.8',
});
const SEGMENT_CENTRES = Object.freeze(Object.fromEntries(Object.entries(SEGMENTS).map(([k, pts]) => {
  const xy = pts.split(' ').map((p) => p.split(',').map(Number));
  return [k, [xy.reduce((s, p) => s + p[0], 0) / xy.length, xy.reduce((s, p) => s + p[1], 0) / xy.length]];
})));
const DIGIT_SEGMENTS = Object.freeze(['ABCDEF', 'BC', 'ABGED', 'ABGCD', 'FGBC', 'AFGCD', 'AFGECD', 'ABC', 'ABCDEFG', 'ABCDFG']);
const DEPTH_OFFSETS = Object.freeze([4.2, 3.1, 2, 1]);
const ROUNDED_FONT = "'Nunito', 'Varela Round', 'Noto Sans', 'DejaVu Sans', sans-serif";

// Loops rather than `some` with a callback: these run every frame, and a callback made per call allocates.
function normalizePomoClockStyle(value) {
  for (let i = 0; i < POMO_CLOCK_STYLES.length; i += 1) if (POMO_CLOCK_STYLES[i].id === value) return value;
  return 'led3d';
}

function normalizePomoClockColorMode(value) {
  if (value === 'custom') return value;
  for (let i = 0; i < POMO_CLOCK_COLOR_PRESETS.length; i += 1) if (POMO_CLOCK_COLOR_PRESETS[i].id === value) return value;
  return 'auto';
}

function normalizePomoClockCustomColor(value) {
  const hex = pickHex(value, null);
  return hex ? hex.toLowerCase() : DEFAULT_CLOCK_COLOR;
}

const normalizePhase = (phase) => (phase === 'break' || phase === 'paused' ? phase : 'focus');
const mixToward = (n, [r, g, b], t) => rgbToHex(n.r + (r - n.r) * t, n.g + (g - n.g) * t, n.b + (b - n.b) * t);

function resolveClockPalette(phase = 'focus', colorMode = 'auto', customColor = DEFAULT_CLOCK_COLOR) {
  const ph = normalizePhase(phase);
  const mode = normalizePomoClockColorMode(colorMode);
  if (mode === 'auto') return AUTO_PALETTES[ph];
  const c = mode === 'custom' ? normalizePomoClockCustomColor(customColor) : POMO_CLOCK_COLOR_PRESETS.find((p) => p.id === mode).color;
  const n = hexToRgb(c);
  const face = hexLuminance(c) < 0.34 ? mixToward(n, [255, 255, 255], 0.42) : c;
  const f = hexToRgb(face);
  const outline = mixToward(n, [14, 13, 12], 0.88);
  return {
    face, hi: mixToward(n, [255, 255, 255], 0.72), depth: mixToward(n, [22, 20, 18], 0.8), outline,
    glow: `rgba(${f.r}, ${f.g}, ${f.b}, ${ph === 'paused' ? '0.42' : '0.56'})`, accent: c,
    statusDot: ph === 'paused' ? '#ffd25a' : ph === 'break' ? '#5ed6ff' : face,
    shell: mixToward(n, [24, 23, 22], 0.86), shellHi: mixToward(n, [42, 40, 38], 0.78), bell: c,
    dial: mixToward(n, [255, 253, 248], 0.9), dialInk: outline,
  };
}

// Digits and colons only; minutes and seconds padded to two digits.
function normalizeClockTimeText(text) {
  if (text === undefined || text === null || text === '') return '25:00';
  const clean = String(text).replace(/[^0-9:]/g, '');
  const [m = '', s = ''] = clean.split(':');
  return `${m.padStart(2, '0') || '00'}:${s.padStart(2, '0') || '00'}`;
}

function getElectronicClockMetrics(text, style) {
  const t = normalizeClockTimeText(text);
  const st = normalizePomoClockStyle(style);
  const minuteDigits = t.split(':')[0].length;
  const extra = 28 * Math.max(0, minuteDigits - 2);
  let totalW;
  let totalH;
  if (st === 'led3d') {
    const digits = t.replace(/:/g, '').length;
    const colons = t.length - digits;
    totalW = 10 + 36 * digits + 16 * colons + 14;
    totalH = 62;
  } else if (st === 'alarm') {
    totalW = 196 + extra;
    totalH = 104;
  } else if (st === 'capsule') {
    totalW = 196 + extra;
    totalH = 66;
  } else {
    totalW = 212 + extra;
    totalH = 82;
  }
  return { totalW, totalH, aspectHOverW: totalH / totalW };
}

const filterDefs = (id, p) => `<defs><filter id="${id}" x="-20%" y="-30%" width="140%" height="160%">`
  + `<feDropShadow dx="0" dy="0" stdDeviation="3.2" flood-color="${p.glow}"/>`
  + '<feDropShadow dx="0" dy="2.4" stdDeviation="2" flood-color="rgba(0, 0, 0, 0.34)"/></filter></defs>';

function ledSegment(ox, seg, p) {
  const pts = SEGMENTS[seg];
  const [cx, cy] = SEGMENT_CENTRES[seg];
  let out = '';
  for (const d of DEPTH_OFFSETS) {
    out += `<polygon points="${pts}" transform="translate(${ox + d} ${d})" fill="${p.depth}" stroke="${p.outline}" stroke-width="1.35" stroke-linejoin="round"/>`;
  }
  out += `<polygon points="${pts}" transform="translate(${ox} 0)" fill="${p.face}" stroke="${p.outline}" stroke-width="1.25" stroke-linejoin="round"/>`;
  out += `<polygon points="${pts}" fill="${p.hi}" opacity="0.32" transform="translate(${ox + cx} ${cy - 0.6}) scale(0.96 0.92) translate(${-cx} ${-cy})"/>`;
  return out;
}

function ledDot(x, y, p) {
  let out = '';
  for (const d of DEPTH_OFFSETS) {
    out += `<rect x="${x + d}" y="${y + d}" width="6" height="6" rx="1.4" fill="${p.depth}" stroke="${p.outline}" stroke-width="1.35"/>`;
  }
  out += `<rect x="${x}" y="${y}" width="6" height="6" rx="1.4" fill="${p.face}" stroke="${p.outline}" stroke-width="1.25"/>`;
  out += `<rect x="${x + 0.12}" y="${y - 0.6}" width="5.76" height="5.52" rx="1.3" fill="${p.hi}" opacity="0.32"/>`;
  return out;
}

function renderLed(t, colonOn, p, W) {
  let body = '';
  let x = 10;
  for (const ch of t) {
    if (ch === ':') {
      if (colonOn) body += ledDot(x + 5, 17, p) + ledDot(x + 5, 35, p);
      x += 16;
      continue;
    }
    for (const seg of DIGIT_SEGMENTS[Number(ch)]) body += ledSegment(x, seg, p);
    x += 36;
  }
  return { W, H: 62, body: `<g transform="translate(7 2) skewX(-8)">${body}</g>` };
}

// The live face's LED body: each digit a <use> of one of ten digits drawn once in <defs>, each colon a group
// shown or hidden, so that a new time changes attributes only. Same pixels as `renderLed`.
function renderLedLive(t, colonOn, p, W, gid) {
  let defs = '<defs>';
  for (let n = 0; n < 10; n += 1) {
    defs += `<g id="${gid}-d${n}">`;
    for (const seg of DIGIT_SEGMENTS[n]) defs += ledSegment(0, seg, p);
    defs += '</g>';
  }
  defs += '</defs>';
  let body = '';
  let x = 10;
  for (const ch of t) {
    if (ch === ':') {
      body += `<g data-colon="" display="${colonOn ? 'inline' : 'none'}">${ledDot(x + 5, 17, p)}${ledDot(x + 5, 35, p)}</g>`;
      x += 16;
      continue;
    }
    body += `<use data-digit="" href="#${gid}-d${Number(ch)}" x="${x}"/>`;
    x += 36;
  }
  return { W, H: 62, defs, body: `<g transform="translate(7 2) skewX(-8)">${body}</g>` };
}

const timeText = (m, s, colonOpacity, attrs) => `<text ${attrs} text-anchor="middle">${m}`
  + `<tspan opacity="${colonOpacity}">:</tspan>${s}</text>`;

function renderAlarm(m, s, phase, colonOn, p, W, reduceMotion) {
  const H = 104;
  const cx = W / 2;
  const dotOpacity = phase === 'paused' && !colonOn ? 0.35 : 1;
  const bell = (x, dir) => `<g transform="rotate(${28 * dir} ${x} 22)"><path d="M${x - 17} 24 Q${x - 17} 7 ${x} 7 Q${x + 17} 7 ${x + 17} 24 Z" fill="${p.bell}" stroke="${p.outline}" stroke-width="2"/>`
    + `<rect x="${x - 19}" y="22" width="38" height="5" rx="2.5" fill="${p.outline}"/></g>`;
  let body = `<path d="M${cx - 52} 88 L${cx - 64} 102" stroke="${p.outline}" stroke-width="7" stroke-linecap="round"/>`
    + `<path d="M${cx + 52} 88 L${cx + 64} 102" stroke="${p.outline}" stroke-width="7" stroke-linecap="round"/>`
    + `<path d="M${cx - 26} 18 Q${cx} 2 ${cx + 26} 18" fill="none" stroke="${p.outline}" stroke-width="5" stroke-linecap="round"/>`
    + `<circle cx="${cx}" cy="8" r="4.6" fill="${p.bell}" stroke="${p.outline}" stroke-width="1.8"/>`
    + bell(44, -1) + bell(W - 44, 1)
    + `<rect x="10" y="22" width="${W - 20}" height="68" rx="30" fill="${p.bell}" stroke="${p.outline}" stroke-width="2.4"/>`
    + `<rect x="22" y="30" width="${W - 44}" height="52" rx="22" fill="${p.dial}" stroke="${p.outline}" stroke-width="1.6"/>`
    + `<rect x="36" y="33" width="${W - 72}" height="6" rx="3" fill="#ffffff" opacity="0.65"/>`
    + `<circle cx="36" cy="56" r="4.8" fill="${p.statusDot}" opacity="${dotOpacity}"/>`
    + timeText(m, s, colonOn ? 1 : 0.22, `x="${cx + 6}" y="69" font-family="${ROUNDED_FONT}" font-size="35" font-weight="900" letter-spacing="1" fill="${p.dialInk}"`);
  if (phase === 'break' && !reduceMotion) body = `<g transform="rotate(${colonOn ? 5 : -5} ${cx} 96)">${body}</g>`;
  return { W, H, body };
}

function renderCapsule(m, s, phase, colonOn, p, W, gid) {
  const H = 66;
  const dotOpacity = phase === 'paused' ? 0.65 : 1;
  const body = `<linearGradient id="${gid}-sheen" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#ffffff" stop-opacity="0.22"/>`
    + `<stop offset="0.55" stop-color="#ffffff" stop-opacity="0"/></linearGradient>`
    + `<rect x="4" y="6" width="${W - 8}" height="54" rx="26" fill="${p.shell}" fill-opacity="0.9" stroke="${p.face}" stroke-opacity="0.72" stroke-width="2.2"/>`
    + `<rect x="8" y="9" width="${W - 16}" height="26" rx="13" fill="url(#${gid}-sheen)"/>`
    + `<circle cx="32" cy="33" r="6" fill="${p.statusDot}" opacity="${dotOpacity}"/>`
    + `<circle cx="30" cy="31" r="1.8" fill="#ffffff" opacity="${0.8 * dotOpacity}"/>`
    + timeText(m, s, colonOn ? 1 : 0.25, `x="${(W + 40) / 2}" y="45" font-family="${ROUNDED_FONT}" font-size="34" font-weight="800" letter-spacing="1.2" fill="${p.face}" stroke="${p.outline}" stroke-width="0.8" paint-order="stroke"`);
  return { W, H, body };
}

function renderFlip(m, s, phase, colonOn, p, W, extra) {
  const H = 82;
  const card = (x, w, text) => `<rect x="${x}" y="12" width="${w}" height="62" rx="12" fill="${p.outline}" opacity="0.55"/>`
    + `<rect x="${x}" y="8" width="${w}" height="62" rx="12" fill="${p.shell}" stroke="${p.outline}" stroke-width="1.6"/>`
    + `<path d="M${x + 12} 8 H${x + w - 12} Q${x + w} 8 ${x + w} 20 V39 H${x} V20 Q${x} 8 ${x + 12} 8 Z" fill="${p.shellHi}"/>`
    + `<text x="${x + w / 2}" y="54" text-anchor="middle" font-family="${ROUNDED_FONT}" font-size="40" font-weight="900" fill="${p.face}">${text}</text>`
    + `<line x1="${x + 2}" y1="39" x2="${x + w - 2}" y2="39" stroke="${p.outline}" stroke-width="1.8"/>`
    + `<rect x="${x - 3}" y="34" width="6" height="10" rx="2" fill="${p.outline}"/><rect x="${x + w - 3}" y="34" width="6" height="10" rx="2" fill="${p.outline}"/>`;
  const mw = 82 + extra;
  const colonX = mw + 24;
  let body = card(0, mw, m) + card(mw + 48, 82, s);
  const co = colonOn ? 1 : 0.24;
  body += `<circle cx="${colonX}" cy="30" r="4.2" fill="${p.face}" opacity="${co}"/><circle cx="${colonX}" cy="48" r="4.2" fill="${p.face}" opacity="${co}"/>`;
  if (phase === 'paused') body += `<circle cx="${colonX}" cy="12" r="3.2" fill="#ffd25a"/>`;
  return { W, H, body };
}

// `live`: the markup of a live face (see createLiveClockFace).
function renderElectronicClockSVG(text, phase = 'focus', colonOn = true, {
  style = 'led3d', colorMode = 'auto', customColor = DEFAULT_CLOCK_COLOR, reduceMotion = false, live = false,
} = {}) {
  const t = normalizeClockTimeText(text);
  const st = normalizePomoClockStyle(style);
  const ph = normalizePhase(phase);
  const colon = Boolean(colonOn);
  const p = resolveClockPalette(ph, colorMode, customColor);
  const { totalW } = getElectronicClockMetrics(t, st);
  const [m, s] = t.split(':');
  const gid = `pomo-${st}-${p.face.slice(1)}-${ph}`;
  let r;
  if (st === 'led3d') r = live ? renderLedLive(t, colon, p, totalW, gid) : renderLed(t, colon, p, totalW);
  else if (st === 'alarm') r = renderAlarm(m, s, ph, colon, p, totalW, reduceMotion);
  else if (st === 'capsule') r = renderCapsule(m, s, ph, colon, p, totalW, gid);
  else r = renderFlip(m, s, ph, colon, p, totalW, totalW - 212);
  return `<svg class="pomo-led-svg" xmlns="http://www.w3.org/2000/svg" viewBox="-6 -6 ${r.W + 12} ${r.H + 12}" `
    + `width="100%" height="100%" aria-hidden="true">${filterDefs(gid, p)}${r.defs || ''}<g filter="url(#${gid})">${r.body}</g></svg>`;
}

// Minute and second texts, made once each.
const PADDED = [];
const padded = (n) => PADDED[n] || (PADDED[n] = String(n).padStart(2, '0'));
// A time text of the right shape for sizes: only its digit counts matter.
const SHAPES = [];
const clockShape = (minuteDigits) => SHAPES[minuteDigits] || (SHAPES[minuteDigits] = `${'0'.repeat(minuteDigits)}:00`);
const minuteDigitsOf = (minutes) => (minutes < 100 ? 2 : String(minutes).length);

// The focus clock's live face in `el`. Its SVG is built once per look (style, colours, phase, motion and
// minute digits); a new second or a colon blink then sets only attributes and texts, from strings made once,
// so that a running clock allocates nothing. `show` answers whether it wrote anything.
function createLiveClockFace(el) {
  const look = { style: '', colorMode: '', custom: '', phase: '', reduce: false, digits: 0 };
  const shown = { minutes: -1, seconds: -1, colon: false };
  let parts = null;

  function build(minutes, seconds, phase, colon, style, colorMode, custom, reduce, digits) {
    look.style = style;
    look.colorMode = colorMode;
    look.custom = custom;
    look.phase = phase;
    look.reduce = reduce;
    look.digits = digits;
    el.innerHTML = renderElectronicClockSVG(`${padded(minutes)}:${padded(seconds)}`, phase, colon, {
      style, colorMode, customColor: custom, reduceMotion: reduce, live: true,
    });
    const svg = el.querySelector('svg');
    const gid = svg.querySelector('filter').id;
    const text = style === 'alarm' || style === 'capsule' ? svg.querySelector('text') : null;
    const rocking = style === 'alarm' && phase === 'break' && !reduce;
    const cx = getElectronicClockMetrics(clockShape(digits), style).totalW / 2;
    parts = {
      uses: Array.from(svg.querySelectorAll('use[data-digit]')),
      hrefs: Array.from({ length: 10 }, (_, n) => `#${gid}-d${n}`),
      colonGroups: Array.from(svg.querySelectorAll('g[data-colon]')),
      mText: text ? text.firstChild : null,
      sText: text ? text.lastChild : null,
      tspan: text ? text.querySelector('tspan') : null,
      dim: style === 'alarm' ? '0.22' : '0.25',
      dot: style === 'alarm' ? svg.querySelector('circle[opacity]') : null,
      rock: rocking ? svg.querySelector('g[filter] > g[transform]') : null,
      rocks: rocking ? [`rotate(-5 ${cx} 96)`, `rotate(5 ${cx} 96)`] : null,
      cards: style === 'flip' ? Array.from(svg.querySelectorAll('text'), (t) => t.firstChild) : null,
      colonDots: style === 'flip' ? Array.from(svg.querySelectorAll('circle[opacity]')) : null,
      digitsShown: null,
    };
    parts.digitsShown = new Int8Array(parts.uses.length).fill(-1);
    if (parts.uses.length) setDigits(minutes, seconds);
    shown.minutes = minutes;
    shown.seconds = seconds;
    shown.colon = colon;
  }

  // Digits from the right: the seconds' two, then the minutes'; a <use> changes only when its digit does.
  function setDigits(minutes, seconds) {
    const { uses, hrefs, digitsShown } = parts;
    let v = seconds;
    for (let k = uses.length - 1; k >= 0; k -= 1) {
      const d = v % 10;
      if (digitsShown[k] !== d) {
        digitsShown[k] = d;
        uses[k].setAttribute('href', hrefs[d]);
      }
      v = k === uses.length - 2 ? minutes : Math.floor(v / 10);
    }
  }

  function show(remaining, phase, colon, style, colorMode, custom, reduce) {
    const minutes = Math.floor(remaining / 60);
    const seconds = remaining % 60;
    const digits = minuteDigitsOf(minutes);
    if (!parts || look.style !== style || look.colorMode !== colorMode || look.custom !== custom || look.phase !== phase
      || look.reduce !== reduce || look.digits !== digits) {
      build(minutes, seconds, phase, colon, style, colorMode, custom, reduce, digits);
      return true;
    }
    const timeChanged = shown.minutes !== minutes || shown.seconds !== seconds;
    const colonChanged = shown.colon !== colon;
    if (!timeChanged && !colonChanged) return false;
    const p = parts;
    if (timeChanged) {
      if (p.uses.length) setDigits(minutes, seconds);
      const m = p.mText || (p.cards && p.cards[0]);
      const sec = p.sText || (p.cards && p.cards[1]);
      if (m && shown.minutes !== minutes) m.data = padded(minutes);
      if (sec && shown.seconds !== seconds) sec.data = padded(seconds);
    }
    if (colonChanged) {
      for (let i = 0; i < p.colonGroups.length; i += 1) p.colonGroups[i].setAttribute('display', colon ? 'inline' : 'none');
      if (p.tspan) p.tspan.setAttribute('opacity', colon ? '1' : p.dim);
      if (p.dot && phase === 'paused') p.dot.setAttribute('opacity', colon ? '1' : '0.35');
      if (p.rock) p.rock.setAttribute('transform', p.rocks[colon ? 1 : 0]);
      if (p.colonDots) for (let i = 0; i < p.colonDots.length; i += 1) p.colonDots[i].setAttribute('opacity', colon ? '1' : '0.24');
    }
    shown.minutes = minutes;
    shown.seconds = seconds;
    shown.colon = colon;
    return true;
  }

  return { show, clockShape, shape: () => clockShape(look.digits || 2) };
}

function computeElectronicClockLayout({
  stageW, stageH, projX = 0, projY = 0, mmss = '25:00', style = 'led3d', maxPyRatio = 0.34, crownPy, crownLeftPx,
  crownRightPx, preferSide = 'left', topPad = 10, hoverUpFactor = 1.12, crownGap = 6,
} = {}) {
  const W = Math.max(120, (typeof stageW === 'number' && stageW - stageW === 0) ? stageW : 420);
  const H = Math.max(90, (typeof stageH === 'number' && stageH - stageH === 0) ? stageH : 330);
  const st = normalizePomoClockStyle(style);
  const { aspectHOverW: aspect } = getElectronicClockMetrics(mmss, st);
  const ratio = st === 'alarm' ? 0.23 : st === 'flip' ? 0.255 : 0.245;
  let width = clamp(Math.round(W * ratio), 70, 168);
  const clearance = () => hoverUpFactor * width * aspect + topPad;
  const ax = ((projX + 1) / 2) * W;
  const ay = ((1 - projY) / 2) * H;
  const hasCrown = (typeof crownPy === 'number' && crownPy - crownPy === 0);
  if (hasCrown) {
    const room = crownPy - topPad - crownGap;
    const needed = Math.min(width, Math.max(68, Math.round(0.175 * W))) * aspect * hoverUpFactor;
    if (room < needed) {
      const G = (typeof crownLeftPx === 'number' && crownLeftPx - crownLeftPx === 0) ? crownLeftPx : ax - 0.11 * W;
      const I = (typeof crownRightPx === 'number' && crownRightPx - crownRightPx === 0) ? crownRightPx : ax + 0.11 * W;
      const space = { left: G - 16, right: W - 8 - (I + 8) };
      let side = preferSide === 'right' ? 'right' : 'left';
      const other = side === 'left' ? 'right' : 'left';
      if (space[side] < 66 && space[other] > space[side]) side = other;
      if (space[side] >= 60) {
        width = clamp(Math.min(width, Math.floor(space[side])), 60, 148);
        const clockH = width * aspect;
        const m = clearance();
        let left = side === 'left' ? G - 8 - width / 2 : I + 8 + width / 2;
        left = clamp(left, width / 2 + 8, W - width / 2 - 8);
        const top = clamp(Math.max(m + 2, crownPy + 0.55 * clockH), m, Math.max(m, H * Math.max(maxPyRatio, 0.36)));
        return { clockW: width, clockH, left, top, placement: side };
      }
    }
    if (room > 0 && hoverUpFactor * width * aspect > room) {
      const fit = Math.max(64, Math.floor(room / hoverUpFactor / aspect));
      if (fit < width) width = fit;
    }
  }
  const clockH = width * aspect;
  const m = clearance();
  const half = Math.min(0.48 * W, 0.54 * width + 8);
  const left = clamp(ax, half, W - half);
  const wantTop = hasCrown ? Math.min(ay, crownPy - crownGap) : ay;
  const top = clamp(wantTop, m, Math.max(m, H * maxPyRatio));
  return { clockW: width, clockH, left, top, placement: 'above' };
}

// Screen bounds of the visible meshes of a head-item group, or null when nothing of it shows.
function measureVisibleHeadAccessoryScreenBounds(group, camera, stageW, stageH, scratch = null) {
  const THREE = scratch?.THREE || globalThis.THREE;
  if (!THREE || !group || !camera || !group.visible) return null;
  const s = scratch || {};
  s.box ||= new THREE.Box3();
  s.meshBox ||= new THREE.Box3();
  s.v ||= new THREE.Vector3();
  s.box.makeEmpty();
  group.updateWorldMatrix(true, false);
  const walk = (o) => {
    if (!o.visible) return;
    if (o.isMesh && o.geometry) {
      if (!o.geometry.boundingBox) o.geometry.computeBoundingBox();
      s.meshBox.copy(o.geometry.boundingBox).applyMatrix4(o.matrixWorld);
      s.box.union(s.meshBox);
    }
    for (const c of o.children) walk(c);
  };
  group.updateMatrixWorld(true);
  walk(group);
  if (s.box.isEmpty()) return null;
  const W = stageW;
  const H = stageH;
  let top = Infinity;
  let left = Infinity;
  let right = -Infinity;
  const { min, max } = s.box;
  for (let i = 0; i < 8; i += 1) {
    const y = i & 2 ? max.y : min.y;
    s.v.set(i & 1 ? max.x : min.x, y, i & 4 ? max.z : min.z).project(camera);
    const px = ((s.v.x + 1) / 2) * W;
    const py = ((1 - s.v.y) / 2) * H;
    top = Math.min(top, py);
    if (y === max.y) {
      left = Math.min(left, px);
      right = Math.max(right, px);
    }
  }
  if (!(typeof top === 'number' && top - top === 0) || !(typeof left === 'number' && left - left === 0)) return null;
  return {
    hasAccessory: true, topPy: top, leftPx: clamp(left - 4, 0, W), rightPx: clamp(right + 4, 0, W), centerPx: (left + right) / 2,
  };
}

export {
  POMO_CLOCK_STYLES, POMO_CLOCK_COLOR_PRESETS, DIGIT_SEGMENTS, normalizePomoClockStyle, normalizePomoClockColorMode,
  normalizePomoClockCustomColor, normalizeClockTimeText, resolveClockPalette, getElectronicClockMetrics,
  renderElectronicClockSVG, createLiveClockFace, computeElectronicClockLayout, measureVisibleHeadAccessoryScreenBounds,
};
