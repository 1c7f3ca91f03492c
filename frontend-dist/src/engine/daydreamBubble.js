// The daydream bubble: the items each species dreams of, the bubble drawing and its place beside the head, the
// clickable overlay that pops with a burst, and the reaction curves the species apply when it pops.
import { random } from './random.js?v=1';
import { DAYDREAM_ITEM_SVGS } from './daydreamItemArt.js?v=1';
import { clamp, clamp01, smoothstep } from './deskMath.js?v=1';
import { ownValue } from './storeUtils.js?v=1';

const items = (...rows) => Object.freeze(rows.map(([id, label, accent]) => Object.freeze({ id, label, accent, svg: DAYDREAM_ITEM_SVGS[id] })));

const DAYDREAM_ITEMS_BY_SPECIES = Object.freeze({
  cat: items(['dried_fish', '小鱼干', '#f8be64'], ['cat_can', '猫罐头', '#ff9eb5'], ['yarn_ball', '毛线球', '#ff8fab'],
    ['catnip', '猫薄荷', '#78d98b']),
  corgi: items(['bone', '肉骨头', '#f7d8a8'], ['tennis_ball', '网球', '#c2eb57'], ['frisbee', '飞盘', '#ff906b'],
    ['sausage', '烤肠零食', '#f07c59']),
  hamster: items(['sunflower_seed', '葵花籽', '#8a7b72'], ['cheese', '奶酪块', '#ffd559'], ['strawberry', '小草莓', '#ff758f'],
    ['mini_wheel', '小跑轮', '#ffbd69']),
  capybara: items(['yuzu', '温泉柚子', '#ffd859'], ['watermelon', '西瓜块', '#ff7585'], ['hot_spring', '温泉热气', '#82dff7'],
    ['tangerine', '小橘子', '#ff9e4a']),
  frog: items(['firefly', '萤火虫', '#ffe36e'], ['lotus_leaf', '荷叶露珠', '#76db7c'], ['dragonfly', '小蜻蜓', '#70d6f7'],
    ['raindrop', '小雨滴', '#78d2ff']),
  spider: items(['glow_bug', '小萤虫', '#ffe26e'], ['star_web', '亮晶晶蛛网', '#9bd8ff'], ['cute_beetle', '小甲虫', '#ff7b70'],
    ['silk_spool', '丝线团', '#c2b2ff']),
  chinchilla: items(['forest_acorn', '小橡果', '#d69758'], ['rain_mushroom', '小红蘑菇', '#ee7b72'],
    ['mini_chinchilla', '小白绒鼠', '#9bb8c7'], ['forest_berry', '森林浆果', '#f58ca0']),
  sheep: items(['boba_tea', '珍珠奶茶', '#e8c092'], ['lucky_star', '小金星', '#ffe078'], ['pastel_yarn', '草莓毛线球', '#f7a5bc'],
    ['cloud_milk', '云朵奶瓶', '#9bd0fa']),
});
const BUBBLE_TITLE = '点一下戳破发呆气泡';
const BUBBLE_ASPECT = 110 / 128;
const BURST_MS = 460;
const LAYOUT_INPUTS = Object.freeze([
  'stageW', 'stageH', 'headPx', 'headPy', 'headWidthPx', 'headHeightPx', 'headLeftPx', 'headRightPx', 'headTopPy', 'crownPy',
  'crownLeftPx', 'crownRightPx', 'preferSide',
]);
const DEFAULT_ACCENT = '#ffd24c';

function getDaydreamItemsForSpecies(species = 'cat') {
  return ownValue(DAYDREAM_ITEMS_BY_SPECIES, species) || DAYDREAM_ITEMS_BY_SPECIES.cat;
}

function getDaydreamItemById(species, id) {
  const list = getDaydreamItemsForSpecies(species);
  return list.find((item) => item.id === id) || list[0] || null;
}

// A uniform pick that never repeats the previous item when there is a choice.
function pickRandomDaydreamItem(species = 'cat', previousId = null, rand = random) {
  const list = getDaydreamItemsForSpecies(species);
  if (!list.length) return null;
  const choices = list.length > 1 ? list.filter((item) => item.id !== previousId) : list;
  const index = Math.min(choices.length - 1, Math.floor(rand() * choices.length));
  return choices[index];
}

// The seven-lobed cloud: arcs bulging outward between points on an ellipse.
const LOBES = Object.freeze([[-100, 17], [-48, 19], [2, 19], [50, 17], [100, 16], [150, 18], [206, 17]]);
function cloudPath(cx, cy, rx, ry) {
  const pts = LOBES.map(([deg]) => {
    const a = (deg * Math.PI) / 180;
    return [cx + rx * Math.cos(a), cy + ry * Math.sin(a)];
  });
  let d = `M${pts[0][0].toFixed(1)} ${pts[0][1].toFixed(1)}`;
  for (let i = 0; i < pts.length; i += 1) {
    const [x, y] = pts[(i + 1) % pts.length];
    const r = LOBES[i][1] + 8;
    d += `A${r} ${r} 0 0 1 ${x.toFixed(1)} ${y.toFixed(1)}`;
  }
  return `${d}Z`;
}
const CLOUD_D = cloudPath(64, 44, 50, 31);
const safeId = (text) => String(text).replace(/[^a-z0-9_-]/gi, '_');

function renderDaydreamBubbleSVG(item, { side = 'right' } = {}) {
  const s = side === 'left' ? 'left' : 'right';
  const it = item && DAYDREAM_ITEM_SVGS[item.id] ? item : getDaydreamItemById('cat', null);
  const gid = `dd-${s}-${safeId(it.id)}`;
  const dots = s === 'left' ? [[88, 87.5, 7.4], [102, 100.5, 4.8]] : [[40, 87.5, 7.4], [26, 100.5, 4.8]];
  const dotSvg = dots.map(([x, y, r]) => `<circle cx="${x}" cy="${y}" r="${r}" fill="url(#${gid}-fill)" stroke="#d8c5b0" stroke-width="1.5"/>`
    + `<circle cx="${x - r * 0.32}" cy="${y - r * 0.34}" r="${(r * 0.3).toFixed(2)}" fill="#ffffff"/>`).join('');
  return `<svg class="daydream-bubble-svg" xmlns="http://www.w3.org/2000/svg" viewBox="0 0 128 110" aria-hidden="true">`
    + `<defs><linearGradient id="${gid}-fill" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#ffffff"/>`
    + `<stop offset="0.55" stop-color="#fffcf6"/><stop offset="1" stop-color="#f5ecde"/></linearGradient></defs>`
    + `<path d="${CLOUD_D}" fill="url(#${gid}-fill)" stroke="#d8c5b0" stroke-width="1.5"/>`
    + '<path d="M26 20Q42 4 64 8Q84 5 100 16" fill="none" stroke="#ffffff" stroke-width="3" stroke-linecap="round" opacity="0.9"/>'
    + '<path d="M30 76Q64 86 100 74" fill="none" stroke="#eadbc6" stroke-width="2" stroke-linecap="round" opacity="0.8"/>'
    + dotSvg
    + `<g class="daydream-bubble-item-anchor"><g class="daydream-bubble-item"><svg x="30" y="12" width="68" height="68" viewBox="0 0 68 68">${DAYDREAM_ITEM_SVGS[it.id]}</svg></g></g>`
    + '</svg>';
}

// Projects the head's bounding box (and visible extra objects) onto the stage; null when degenerate.
function measureHeadScreenMetrics(headMesh, camera, stageW, stageH, scratch, extraObjects = null) {
  const THREE = scratch?.THREE || globalThis.THREE;
  if (!THREE || !headMesh || !headMesh.geometry || !camera) return null;
  const W = Math.max(120, Number.isFinite(stageW) ? stageW : 420);
  const H = Math.max(90, Number.isFinite(stageH) ? stageH : 330);
  const s = scratch || {};
  s.box ||= new THREE.Box3();
  s.v ||= new THREE.Vector3();
  const g = headMesh.geometry;
  if (!g.boundingBox) g.computeBoundingBox();
  if (!g.boundingBox || g.boundingBox.isEmpty()) return null;
  headMesh.updateWorldMatrix(true, false);
  const project = (box, matrix, acc) => {
    for (let i = 0; i < 8; i += 1) {
      s.v.set(i & 1 ? box.max.x : box.min.x, i & 2 ? box.max.y : box.min.y, i & 4 ? box.max.z : box.min.z);
      if (matrix) s.v.applyMatrix4(matrix);
      s.v.project(camera);
      if (!Number.isFinite(s.v.x) || !Number.isFinite(s.v.y) || s.v.z > 1) return false;
      const x = ((s.v.x + 1) / 2) * W;
      const y = ((1 - s.v.y) / 2) * H;
      acc.l = Math.min(acc.l, x);
      acc.r = Math.max(acc.r, x);
      acc.t = Math.min(acc.t, y);
      acc.b = Math.max(acc.b, y);
    }
    return true;
  };
  const head = { l: Infinity, r: -Infinity, t: Infinity, b: -Infinity };
  if (!project(g.boundingBox, headMesh.matrixWorld, head)) return null;
  const avoid = { ...head };
  for (const o of extraObjects || []) {
    if (!o || !o.visible) continue;
    s.box.setFromObject(o);
    if (!s.box.isEmpty()) project(s.box, null, avoid);
  }
  const w = head.r - head.l;
  const h = Math.max(1, head.b - head.t);
  return {
    headLeftPx: head.l, headRightPx: head.r, headTopPy: head.t, headBottomPy: head.b, headWidthPx: w, headHeightPx: h,
    headPx: (head.l + head.r) / 2, headPy: (head.t + head.b) / 2, avoidLeftPx: avoid.l, avoidRightPx: avoid.r,
    avoidTopPy: avoid.t,
  };
}

function computeDaydreamBubbleLayout({
  stageW = 420, stageH = 330, headPx, headPy, headWidthPx, headHeightPx, headLeftPx, headRightPx, headTopPy, crownPy,
  crownLeftPx, crownRightPx, preferSide = 'right', topPad = 8, edgePad = 8,
} = {}) {
  const W = Math.max(120, Number.isFinite(stageW) ? stageW : 420);
  const H = Math.max(90, Number.isFinite(stageH) ? stageH : 330);
  const S = headWidthPx > 12 ? headWidthPx : 0.28 * Math.min(W, H);
  const HH = headHeightPx > 12 ? headHeightPx : 0.88 * S;
  const largest = Math.max(58, Math.min(0.44 * W, 0.48 * H));
  const preferred = clamp(Math.round(0.98 * S), 52, largest);
  const smallest = clamp(Math.round(0.76 * S), 48, preferred);
  const m = Math.max(8, 0.1 * S);
  const cx = Number.isFinite(headPx) ? headPx : W / 2;
  const cy = Number.isFinite(headPy) ? headPy : H * 0.45;
  const left = Number.isFinite(headLeftPx) ? headLeftPx : cx - S / 2;
  const right = Number.isFinite(headRightPx) ? headRightPx : cx + S / 2;
  const top = Number.isFinite(headTopPy) ? headTopPy : cy - HH / 2;
  const crown = Number.isFinite(crownPy) ? Math.min(crownPy, top) : top;
  const avoidL = Math.min(left, Number.isFinite(crownLeftPx) ? crownLeftPx : left);
  const avoidR = Math.max(right, Number.isFinite(crownRightPx) ? crownRightPx : right);
  const room = { right: W - edgePad - avoidR, left: avoidL - edgePad };
  const needed = m + 0.94 * preferred;
  let side = preferSide === 'left' ? 'left' : 'right';
  const other = side === 'left' ? 'right' : 'left';
  if (room[side] < needed && room[other] > room[side] + 8) side = other;
  let width = preferred;
  if (room[side] < needed) width = Math.max(smallest, Math.floor((room[side] - 0.72 * m) / 0.94));
  let height = Math.round(width * BUBBLE_ASPECT);
  const bottomWant = crown + 0.04 * HH;
  const above = bottomWant - topPad;
  if (above < height) {
    width = Math.max(smallest, Math.min(width, Math.floor(above / BUBBLE_ASPECT)));
    height = Math.round(width * BUBBLE_ASPECT);
  }
  const gap = Math.min(m, Math.max(4, room[side] - 0.94 * width));
  let x = side === 'right' ? avoidR + gap + 0.44 * width : avoidL - gap - 0.44 * width;
  x = clamp(x, edgePad + width / 2, W - edgePad - width / 2);
  const lo = topPad + height;
  const y = clamp(bottomWant, lo, Math.max(lo, Math.min(0.6 * H, top + 0.24 * HH)));
  return {
    left: x, top: y, width, height, side, rect: { left: x - width / 2, top: y - height, width, height },
  };
}

const bump = (p, a, b) => {
  const t = (p - a) / (b - a);
  return t <= 0 || t >= 1 ? 0 : Math.sin(Math.PI * t);
};
const REST_CURVES = Object.freeze({
  dreaming: false, dreamBlend: 0, gazeX: 0, gazeY: 0, dreamHeadRoll: 0, popActive: false, popProg: 0, startle: 0,
  reactEnv: 0, hopY: 0, headPitch: 0, headYaw: 0, headRoll: 0, eyesWide: false, blushBoost: 0, earTwitch: 0, earFlop: 0,
  tailFlick: 0, tailWag: 0, cheekPuff: 0, pawGuard: 0, zenBlink: 0, snoutMunch: 0, sacPuff: 0, tongueFlick: 0, legCurl: 0,
  bodySwivel: 0,
});
const HOP_AMPLITUDE = Object.freeze({ frog: 0.18, spider: 0.22, chinchilla: 0.09, sheep: 0.11 });

// A record for the curves with all its fields at once: filled field by field from empty (as Object.assign
// does), it would turn into a slow dictionary record.
function createDaydreamCurves() {
  return { ...REST_CURVES };
}

function computeDaydreamReactionCurves(flags, species = 'cat', out = createDaydreamCurves()) {
  Object.assign(out, REST_CURVES);
  const f = flags || {};
  if (f.daydreamPopActive) {
    const s = f.daydreamPopSide === 'left' ? -1 : 1;
    const p = clamp01(Number.isFinite(f.daydreamPopProg) ? f.daydreamPopProg : 0);
    const u = Math.sin(Math.PI * Math.min(1, p / 0.22));
    const r = smoothstep(0.12, 0.28, p) * (1 - smoothstep(0.76, 1, p));
    const capy = species === 'capybara';
    const k = capy ? 0.24 : 1;
    const hopShape = Math.sin(Math.PI * Math.min(1, p / 0.2));
    out.popActive = true;
    out.popProg = p;
    out.startle = u;
    out.reactEnv = r;
    out.gazeX = 0.55 * s * u;
    out.gazeY = -0.45 * u;
    out.hopY = hopShape * (HOP_AMPLITUDE[species] ?? 0.13) * k;
    out.headPitch = -0.22 * u * k;
    out.headYaw = 0.26 * s * u * k;
    out.headRoll = -0.08 * s * u * k;
    out.eyesWide = !capy && p < 0.24;
    out.earTwitch = u * k;
    switch (species) {
      case 'corgi':
        out.earFlop = Math.sin(4 * Math.PI * p) * 0.85 * r + 0.4 * u;
        out.headRoll += 0.22 * s * r;
        out.headPitch += 0.05 * r;
        out.tailWag = Math.sin(10 * Math.PI * p) * r;
        out.blushBoost = 0.55 * r;
        out.hopY += 0.04 * hopShape;
        break;
      case 'hamster':
        out.cheekPuff = 0.92 * (0.5 * u + r);
        out.pawGuard = 0.95 * r;
        out.blushBoost = 0.9 * r;
        out.headRoll += Math.sin(5 * Math.PI * p) * 0.13 * r;
        out.hopY += 0.05 * hopShape;
        break;
      case 'capybara': {
        const nod = smoothstep(0.1, 0.34, p) * (1 - smoothstep(0.68, 0.96, p));
        out.headPitch += -0.1 * nod;
        out.headYaw += 0.1 * s * nod;
        out.zenBlink = Math.max(bump(p, 0.34, 0.46), bump(p, 0.58, 0.7));
        out.snoutMunch = Math.abs(Math.sin(6 * Math.PI * p)) * 0.75 * r;
        out.blushBoost = 0.22 * r;
        break;
      }
      case 'frog':
        out.sacPuff = bump(p, 0.16, 0.78);
        out.tongueFlick = bump(p, 0.24, 0.52);
        out.blushBoost = 0.75 * r;
        out.headPitch -= 0.08 * out.sacPuff;
        break;
      case 'spider':
        out.legCurl = bump(p, 0.05, 0.6) * 0.85;
        out.bodySwivel = Math.sin(3 * Math.PI * p) * 0.26 * r;
        out.blushBoost = 0.6 * r;
        break;
      case 'chinchilla':
        out.earTwitch += Math.sin(5 * Math.PI * p) * 0.22 * r;
        out.headRoll += Math.sin(3 * Math.PI * p) * 0.11 * r;
        out.blushBoost = 0.85 * r;
        break;
      case 'sheep':
        out.earTwitch += Math.sin(5 * Math.PI * p) * 0.28 * r;
        out.earFlop = 0.65 * r;
        out.headRoll += 0.14 * s * r;
        out.blushBoost = 0.9 * r;
        break;
      default:
        out.blushBoost = 0.85 * r;
        out.headRoll += 0.16 * s * r;
        out.headYaw -= 0.14 * s * r;
        out.headPitch += 0.09 * r;
        out.earFlop = 0.72 * r;
        out.earTwitch = Math.max(out.earTwitch, Math.abs(Math.sin(5 * Math.PI * p)) * 0.45 * r);
        out.tailFlick = Math.sin(6 * Math.PI * p) * 0.78 * (0.5 * u + 0.85 * r);
    }
    return out;
  }
  if (f.daydreamActive) {
    const s = f.daydreamSide === 'left' ? -1 : 1;
    const b = Number.isFinite(f.daydreamDreamBlend) ? f.daydreamDreamBlend : 1;
    out.dreaming = true;
    out.dreamBlend = b;
    out.gazeX = 0.42 * s * b;
    out.gazeY = -0.34 * b;
    out.dreamHeadRoll = -0.055 * s * b;
  }
  return out;
}

class DaydreamBubbleOverlay {
  constructor(chipLayer, { species = 'cat', onPop = null, onVisibilityChange = null, setTimeout: setTimer, clearTimeout: clearTimer } = {}) {
    this.layer = chipLayer;
    this.species = species;
    this.onPop = onPop;
    this.onVisibilityChange = onVisibilityChange;
    this._setTimer = setTimer || ((cb, ms) => globalThis.setTimeout(cb, ms));
    this._clearTimer = clearTimer || ((id) => globalThis.clearTimeout(id));
    this.visible = false;
    this.clickable = false;
    this.rect = null;
    this.centre = null;
    this.width = 0;
    this.accent = DEFAULT_ACCENT;
    this.timers = new Set();
    this.disposed = false;
    this._style = {};
    this._layout = null;
    this._layoutVals = new Float64Array(LAYOUT_INPUTS.length);
    this._rect = { left: 0, top: 0, width: 0, height: 0 };
    this._centre = { x: 0, y: 0 };
    this._species = null;
    this._itemId = undefined;
    this._item = null;
    const doc = chipLayer && chipLayer.ownerDocument;
    this.el = doc ? doc.createElement('button') : null;
    if (this.el) {
      this.el.type = 'button';
      this.el.className = 'daydream-bubble';
      this.el.title = BUBBLE_TITLE;
      this.el.hidden = true;
      this._onPress = (e) => this._press(e);
      this.el.addEventListener('pointerdown', this._onPress);
      this.el.addEventListener('click', this._onPress);
      chipLayer.appendChild(this.el);
    }
  }

  setSpecies(species) {
    this.species = species || 'cat';
  }

  // Writes a numeric style only when its value changed (the text is built only then).
  _set(prop, value, unit = '') {
    if (this._style[prop] === value) return;
    this._style[prop] = value;
    const text = unit ? `${value}${unit}` : String(value);
    if (prop.startsWith('--')) this.el.style.setProperty(prop, text);
    else this.el.style[prop] = text;
  }

  _setClickable(on) {
    if (on === this.clickable) return;
    this.clickable = on;
    if (typeof this.onVisibilityChange === 'function') this.onVisibilityChange(on);
  }

  _hide() {
    if (this.el && !this.el.hidden) this.el.hidden = true;
    this.visible = false;
    this.rect = null;
    this._setClickable(false);
  }

  update(frame = {}) {
    if (this.disposed || !this.el) return;
    const shown = Boolean(frame.visible || frame.fading);
    if (!shown) {
      this._hide();
      return;
    }
    const species = frame.species || this.species;
    const layout = this._layoutFor(frame);
    if (species !== this._species || frame.itemId !== this._itemId) {
      this._species = species;
      this._itemId = frame.itemId;
      this._item = getDaydreamItemById(species, frame.itemId);
    }
    const item = this._item;
    if (species !== this._drawnSpecies || item !== this._drawnItem || layout.side !== this._drawnSide) {
      this._drawnSpecies = species;
      this._drawnItem = item;
      this._drawnSide = layout.side;
      this.el.innerHTML = renderDaydreamBubbleSVG(item, { side: layout.side });
      this.el.setAttribute('aria-label', `发呆气泡：${item ? item.label : ''}，点击戳破`);
    }
    this.accent = item ? item.accent : DEFAULT_ACCENT;
    const clickable = Boolean(frame.visible) && !frame.fading;
    const amp = clamp(0.036 * layout.width, 2.2, 6.5);
    const bob = clickable && !frame.reduceMotion ? Math.sin((frame.now || 0) * 0.0028) * amp : 0;
    const fade = frame.fading ? clamp01(frame.fadeProg || 0) : 0;
    if (this.el.hidden) this.el.hidden = false;
    this.el.classList.toggle('is-fading', Boolean(frame.fading));
    this.el.classList.toggle('is-left', layout.side === 'left');
    this._set('width', layout.width, 'px');
    this._set('left', Math.round(layout.left - layout.width / 2), 'px');
    this._set('top', Math.round(layout.top - layout.height + bob), 'px');
    this._set('opacity', frame.fading ? Math.round((1 - fade) * 1000) / 1000 : 1);
    this._set('--dd-scale', frame.fading ? Math.round((1 - 0.16 * fade) * 1000) / 1000 : 1);
    const extra = Math.ceil(amp);
    const rect = this._rect;
    rect.left = layout.rect.left;
    rect.top = layout.rect.top - extra;
    rect.width = layout.width;
    rect.height = layout.height + 2 * extra;
    this.rect = rect;
    this._centre.x = layout.left;
    this._centre.y = layout.top - layout.height / 2;
    this.centre = this._centre;
    this.width = layout.width;
    this.visible = true;
    this._setClickable(clickable);
  }

  // The layout is computed again only when one of its inputs moved.
  _layoutFor(frame) {
    const vals = this._layoutVals;
    let same = Boolean(this._layout);
    for (let i = 0; i < LAYOUT_INPUTS.length; i += 1) {
      const k = LAYOUT_INPUTS[i];
      const v = k === 'preferSide' ? (frame.preferSide === 'left' ? 1 : 0) : Number.isFinite(frame[k]) ? Math.round(frame[k] * 10) : -1e9;
      if (vals[i] !== v) same = false;
      vals[i] = v;
    }
    if (!same) this._layout = computeDaydreamBubbleLayout(frame);
    return this._layout;
  }

  _press(e) {
    if (this.disposed) return;
    if (e.type === 'pointerdown' && e.pointerType === 'mouse' && e.button !== 0) return;
    if (!this.clickable) return;
    e.stopPropagation();
    e.preventDefault();
    const c = this.centre;
    const w = this.width;
    this._hide();
    if (c) this.spawnPopBurst(c.x, c.y, w, this.accent);
    if (typeof this.onPop === 'function') this.onPop();
  }

  spawnPopBurst(x, y, width = 88, accent = DEFAULT_ACCENT) {
    if (this.disposed || !this.layer) return [];
    const doc = this.layer.ownerDocument;
    const made = [];
    const place = (el, size) => {
      el.style.left = `${x - size / 2}px`;
      el.style.top = `${y - size / 2}px`;
      el.style.width = `${size}px`;
      el.style.height = `${size}px`;
      this.layer.appendChild(el);
      made.push(el);
    };
    const ring = doc.createElement('div');
    ring.className = 'daydream-pop-ring';
    place(ring, clamp(0.88 * width, 44, 220));
    for (let i = 0; i < 7; i += 1) {
      const spark = i % 2 === 1;
      const puff = doc.createElement('div');
      puff.className = spark ? 'daydream-pop-puff is-spark' : 'daydream-pop-puff';
      const a = (2 * Math.PI * i) / 7 + (random() * 2 - 1) * 0.175;
      const dist = clamp(width * (0.46 + random() * 0.28), 26, 165);
      const size = spark ? clamp(0.095 * width, 6, 18) : clamp(0.115 * width, 7, 22);
      puff.style.setProperty('--puff-size', `${size.toFixed(1)}px`);
      puff.style.setProperty('--dx', `${(Math.cos(a) * dist).toFixed(1)}px`);
      puff.style.setProperty('--dy', `${(Math.sin(a) * dist - 0.05 * width).toFixed(1)}px`);
      if (spark) puff.style.setProperty('--puff-accent', accent);
      place(puff, size);
    }
    const id = this._setTimer(() => {
      this.timers.delete(id);
      for (const el of made) el.remove();
    }, BURST_MS);
    this.timers.add(id);
    return made;
  }

  getLayoutRect() {
    return this.clickable ? this.rect : null;
  }

  getNormalizedHitRect(stageRect) {
    if (!this.clickable || !this.visible || !this.el || !stageRect) return null;
    const b = this.el.getBoundingClientRect();
    if (b.width < 2 || b.height < 2 || !(stageRect.width > 0) || !(stageRect.height > 0)) return null;
    const n = (v) => Math.round(clamp01(v) * 10000) / 10000;
    return {
      x: n((b.left - stageRect.left) / stageRect.width), y: n((b.top - stageRect.top) / stageRect.height),
      w: n(b.width / stageRect.width), h: n(b.height / stageRect.height),
    };
  }

  dispose() {
    if (this.disposed) return;
    this.disposed = true;
    for (const id of this.timers) this._clearTimer(id);
    this.timers.clear();
    if (this.layer) this.layer.querySelectorAll('.daydream-pop-ring, .daydream-pop-puff').forEach((el) => el.remove());
    if (this.el) {
      this.el.removeEventListener('pointerdown', this._onPress);
      this.el.removeEventListener('click', this._onPress);
      this.el.remove();
    }
  }
}

export {
  DAYDREAM_ITEMS_BY_SPECIES, getDaydreamItemsForSpecies, getDaydreamItemById, pickRandomDaydreamItem,
  renderDaydreamBubbleSVG, measureHeadScreenMetrics, computeDaydreamBubbleLayout, computeDaydreamReactionCurves,
  createDaydreamCurves,
  DaydreamBubbleOverlay,
};
