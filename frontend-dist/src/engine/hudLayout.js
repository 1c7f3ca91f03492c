// Placement of the pet window's badges and lock button inside the visible part of the window.

const VALID_STAR_BADGE_POSITIONS = Object.freeze(['auto', 'top_left', 'top_right', 'bottom_center']);
const DRAGGABLE_WIDGET_IDS = Object.freeze(['star', 'weather', 'notes', 'pomo']);
const VALID_DRAGGABLE_WIDGET_IDS = new Set(DRAGGABLE_WIDGET_IDS);
const WIDGET_STAGE_PAD_PX = 6;

const NEAR_EDGE_PX = 16;
const CLOSE_EDGE_PX = 30;
const CLIPPED_PX = 2;
const TOUCHED_PX = 0.5;
const SIDE_HYSTERESIS_PX = 10;
const STICKY_PX = 4;
const MIN_WIN_W = 120;
const MIN_WIN_H = 100;
const MAX_HUD_SCALE = 1.35;

const clamp = (v, lo, hi) => Math.max(lo, Math.min(hi, v));
// Clamp into [lo, hi]; an empty range gives lo.
const clampRange = (v, lo, hi) => (hi < lo ? lo : clamp(v, lo, hi));
const num = (v, fallback = 0) => (typeof v === 'number' && Number.isFinite(v) ? v : fallback);
const round4 = (v) => Math.round(v * 10000) / 10000;
const otherSide = (side) => (side === 'left' ? 'right' : 'left');

function normalizeStarBadgePosition(value) {
  return VALID_STAR_BADGE_POSITIONS.includes(value) ? value : 'auto';
}

function normalizeWidgetPosition(pos) {
  if (!pos || typeof pos !== 'object') return null;
  const { x, y } = pos;
  if (!Number.isFinite(x) || !Number.isFinite(y)) return null;
  return { x: round4(clamp(x, 0, 1)), y: round4(clamp(y, 0, 1)) };
}

function normalizeWidgetPositions(map) {
  const out = {};
  if (!map || typeof map !== 'object') return out;
  for (const id of DRAGGABLE_WIDGET_IDS) {
    if (!Object.prototype.hasOwnProperty.call(map, id)) continue;
    const p = normalizeWidgetPosition(map[id]);
    if (p) out[id] = p;
  }
  return out;
}

function countCustomWidgetPositions(map) {
  return Object.keys(normalizeWidgetPositions(map)).length;
}

function hasAnyCustomWidgetPosition(map) {
  return countCustomWidgetPositions(map) > 0;
}

function serializeWidgetPositionsKey(map) {
  const norm = normalizeWidgetPositions(map);
  const parts = DRAGGABLE_WIDGET_IDS.filter((id) => norm[id]).map((id) => `${id}:${norm[id].x.toFixed(4)},${norm[id].y.toFixed(4)}`);
  return parts.length ? parts.join(';') : 'none';
}

function readInsets(insets) {
  const i = insets && typeof insets === 'object' ? insets : {};
  const pos = (v) => Math.max(0, num(v));
  return {
    clipLeft: pos(i.clipLeft), clipRight: pos(i.clipRight), clipTop: pos(i.clipTop), clipBottom: pos(i.clipBottom),
    distLeft: Number.isFinite(i.distLeft) ? i.distLeft : null,
    distRight: Number.isFinite(i.distRight) ? i.distRight : null,
    nearLeft: i.nearLeft === true, nearRight: i.nearRight === true,
  };
}

// The part of the window on screen, at least 48 x 40 px.
function visibleBounds(W, H, ins) {
  const left = clamp(ins.clipLeft, 0, W - 48);
  const right = clamp(W - ins.clipRight, Math.min(W, left + 48), W);
  const top = clamp(ins.clipTop, 0, H - 40);
  const bottom = clamp(H - ins.clipBottom, Math.min(H, top + 40), H);
  return { left, top, right, bottom, width: right - left, height: bottom - top };
}

function computeVisibleStageRect({ winW = 420, winH = 330, insets, pad = WIDGET_STAGE_PAD_PX } = {}) {
  const W = Math.max(MIN_WIN_W, num(winW, 420));
  const H = Math.max(MIN_WIN_H, num(winH, 330));
  const v = visibleBounds(W, H, readInsets(insets));
  const p = Math.max(0, num(pad, WIDGET_STAGE_PAD_PX));
  const left = Math.min(v.left + p, W);
  const top = Math.min(v.top + p, H);
  const right = Math.max(left, Math.max(v.right - p, 0));
  const bottom = Math.max(top, Math.max(v.bottom - p, 0));
  return { left, top, right, bottom, width: right - left, height: bottom - top };
}

function solveCustomWidgetPlacement({
  winW, winH, badgeW = 58, badgeH = 30, hudScale = 1, insets, customPos, pad = WIDGET_STAGE_PAD_PX,
} = {}) {
  const pos = normalizeWidgetPosition(customPos);
  if (!pos) return null;
  const W = Math.max(MIN_WIN_W, num(winW, 420));
  const H = Math.max(MIN_WIN_H, num(winH, 330));
  const scale = clamp(num(hudScale, 1), 0.5, 1.5);
  const width = Math.max(16, badgeW * scale);
  const height = Math.max(16, badgeH * scale);
  const stage = computeVisibleStageRect({ winW: W, winH: H, insets, pad });
  const left = Math.round(clampRange(pos.x * W - width / 2, stage.left, stage.right - width));
  const top = Math.round(clampRange(pos.y * H - height / 2, stage.top, stage.bottom - height));
  const side = left + width / 2 < W / 2 ? 'left' : 'right';
  return { left, top, width, height, side, hudScale: scale, position: 'custom', isCustom: true };
}

function widgetRectToNormalizedCenter({ left, top, width, height, winW, winH } = {}) {
  const W = Math.max(1, num(winW, 420));
  const H = Math.max(1, num(winH, 330));
  return {
    x: round4(clamp((num(left) + num(width) / 2) / W, 0, 1)),
    y: round4(clamp((num(top) + num(height) / 2) / H, 0, 1)),
  };
}

function rectsOverlap(a, b, gap = 0) {
  if (!a || !b) return false;
  return a.left < b.left + b.width + gap && b.left < a.left + a.width + gap
    && a.top < b.top + b.height + gap && b.top < a.top + a.height + gap;
}

function clockLayoutToRect(layout) {
  if (!layout || typeof layout !== 'object') return null;
  const width = num(layout.clockW ?? layout.width);
  const height = num(layout.clockH ?? layout.height);
  if (width <= 1 || height <= 1) return null;
  return { left: num(layout.left) - width / 2, top: num(layout.top) - height, width, height };
}

const isClear = (rect, obstacles, gap) => obstacles.every((o) => !rectsOverlap(rect, o, gap));

function candidateScales(baseScale, minScale) {
  const out = [];
  for (const f of [1, 0.88, 0.78]) {
    const s = clamp(baseScale * f, minScale, MAX_HUD_SCALE);
    if (!out.some((t) => Math.abs(t - s) <= 0.015)) out.push(s);
  }
  return out;
}

// One badge placed automatically: candidates by priority over up to three scales.
function placeAutoBadge({
  W, H, baseW, baseH, baseScale, minScale, vis, pad, insetX, baseTop, preferredSide, avoidOpposite,
  obstacles, gap = 6, previous, extra = {},
}) {
  let fallback = null;
  for (const s of candidateScales(baseScale, minScale)) {
    const width = Math.max(24, baseW * s);
    const height = Math.max(18, baseH * s);
    const xMin = vis.left + pad;
    const xMax = vis.right - width - pad;
    const yMin = vis.top + pad;
    const yMax = vis.bottom - height - pad;
    const defTop = clampRange(baseTop, yMin, yMax);
    const candidates = [];
    const add = (side, left, top, priority, sticky = false) => {
      candidates.push({ side, left: Math.round(clampRange(left, xMin, xMax)), top: Math.round(clampRange(top, yMin, yMax)), priority, sticky });
    };
    for (const side of [preferredSide, otherSide(preferredSide)]) {
      const pref = side === preferredSide;
      const inset = side === 'left' ? insetX : W - insetX - width;
      const extreme = side === 'left' ? xMin : xMax;
      const insetX0 = clampRange(inset, xMin, xMax);
      add(side, insetX0, defTop, pref ? 0 : (avoidOpposite ? 6 : 2));
      if (Math.abs(extreme - insetX0) >= 2) add(side, extreme, defTop, pref ? 1 : (avoidOpposite ? 6.5 : 3));
      for (const o of obstacles) {
        const below = o.top + o.height + gap;
        add(side, extreme, below, pref ? (avoidOpposite ? 2 : 4) : (avoidOpposite ? 7 : 5));
        add(side, insetX0, below, pref ? (avoidOpposite ? 2.5 : 4.5) : (avoidOpposite ? 7.5 : 5.5));
      }
      add(side, extreme, 0.34 * H, pref ? (avoidOpposite ? 3.5 : 6) : 8);
    }
    const prev = previous && previous.side === preferredSide && Math.abs(num(previous.hudScale, -1) - s) <= 0.02
      && previous.left >= xMin - 0.5 && previous.left <= xMax + 0.5 && previous.top >= yMin - 0.5 && previous.top <= yMax + 0.5
      && isClear({ left: previous.left, top: previous.top, width, height }, obstacles, Math.max(2, gap - 1))
      ? previous : null;
    if (prev) candidates.push({ side: prev.side, left: prev.left, top: prev.top, priority: 1.5, sticky: true });
    candidates.sort((a, b) => a.priority - b.priority);
    const make = (c) => ({ left: c.left, top: c.top, width, height, side: c.side, hudScale: s, ...extra });
    if (!fallback) fallback = make(candidates[0]);
    for (const c of candidates) {
      if (!c.sticky && prev && c.side === prev.side && Math.abs(c.left - prev.left) <= STICKY_PX && Math.abs(c.top - prev.top) <= STICKY_PX) {
        return { ...prev };
      }
      if (isClear({ left: c.left, top: c.top, width, height }, obstacles, gap)) return make(c);
    }
  }
  return fallback;
}

const minHudScale = (W) => (W < 180 ? 0.52 : 0.65);

function sideBlocked(ins, side, strict) {
  const clip = side === 'left' ? ins.clipLeft : ins.clipRight;
  const dist = side === 'left' ? ins.distLeft : ins.distRight;
  const near = side === 'left' ? ins.nearLeft : ins.nearRight;
  const loose = near || (dist !== null && dist <= NEAR_EDGE_PX) || clip > CLIPPED_PX;
  return loose || (strict && (clip > TOUCHED_PX || (dist !== null && dist < CLOSE_EDGE_PX)));
}

function hudFrame(winW, winH, insets, hudScale) {
  const W = Math.max(MIN_WIN_W, num(winW, 420));
  const H = Math.max(MIN_WIN_H, num(winH, 330));
  const ins = readInsets(insets);
  const minScale = minHudScale(W);
  return {
    W, H, ins, minScale, vis: visibleBounds(W, H, ins), pad: 8,
    scale: clamp(num(hudScale, 1), minScale, MAX_HUD_SCALE),
    insetX: clamp(Math.round(0.085 * W), 10, 40),
    baseTop: clamp(Math.round(0.075 * H), 8, 30),
  };
}

function decideSides(f, holdLeft, weatherRight) {
  const { ins } = f;
  const rightBlocked = sideBlocked(ins, 'right', holdLeft);
  const leftBlocked = sideBlocked(ins, 'left', weatherRight);
  const preferLeft = holdLeft
    ? ins.clipLeft < ins.clipRight + SIDE_HYSTERESIS_PX && !(leftBlocked && !rightBlocked && ins.clipLeft > CLIPPED_PX)
    : ins.clipLeft + CLIPPED_PX < ins.clipRight || (rightBlocked && !leftBlocked && ins.clipLeft <= TOUCHED_PX);
  return { rightBlocked, leftBlocked, preferLeft, preferredSide: rightBlocked && preferLeft ? 'left' : 'right' };
}

const isBlocked = (sides, side) => (side === 'left' ? sides.leftBlocked : sides.rightBlocked);
const enabledBadge = (b) => (b && typeof b === 'object' && b.enabled !== false ? b : null);

function placeStar(f, star, sides, obstacles, previous) {
  const baseW = Math.max(28, num(star.width) || 58);
  const baseH = Math.max(20, num(star.height) || 30);
  const custom = solveCustomWidgetPlacement({ winW: f.W, winH: f.H, badgeW: baseW, badgeH: baseH, hudScale: f.scale, insets: f.ins, customPos: star.customPos, pad: f.pad });
  if (custom) return custom;
  const position = normalizeStarBadgePosition(star.position);
  const width = baseW * f.scale;
  const height = baseH * f.scale;
  const fixed = (left, top, side) => ({ left: Math.round(left), top: Math.round(top), width, height, side, hudScale: f.scale, position, isCustom: false });
  if (position === 'top_left') return fixed(f.insetX, f.baseTop, 'left');
  if (position === 'top_right') return fixed(f.W - f.insetX - width, f.baseTop, 'right');
  if (position === 'bottom_center') return fixed((f.W - width) / 2, f.H - height - clamp(Math.round(0.024 * f.H), 4, 14), 'bottom');
  return placeAutoBadge({
    ...f, baseW, baseH, baseScale: f.scale, preferredSide: sides.preferredSide,
    avoidOpposite: isBlocked(sides, otherSide(sides.preferredSide)), obstacles,
    previous: previous && previous.position === 'auto' ? previous : null,
    extra: { position: 'auto', isCustom: false },
  });
}

function computeStarBadgeLayout({ winW, winH, badgeW, badgeH, hudScale, insets, position, pomoClockRect, previousLayout } = {}) {
  const f = hudFrame(winW, winH, insets, hudScale);
  const prev = previousLayout && previousLayout.star !== undefined ? previousLayout.star : previousLayout;
  const holdLeft = !!prev && prev.position === 'auto' && prev.side === 'left';
  const sides = decideSides(f, holdLeft, false);
  const obstacles = pomoClockRect ? [pomoClockRect] : [];
  return placeStar(f, { width: badgeW, height: badgeH, position }, sides, obstacles, prev);
}

function computeDesktopHudLayout({
  winW, winH, insets, hudScale, pomoClockRect, starBadge, weatherBadge, notesBadge, previousLayout,
} = {}) {
  const f = hudFrame(winW, winH, insets, hudScale);
  const prev = previousLayout && typeof previousLayout === 'object' ? previousLayout : {};
  const star = enabledBadge(starBadge);
  const weather = enabledBadge(weatherBadge);
  const notes = enabledBadge(notesBadge);
  const holdLeft = star
    ? !!prev.star && prev.star.position === 'auto' && prev.star.side === 'left'
    : !!prev.weather && prev.weather.side === 'left';
  const sides = decideSides(f, holdLeft, !!prev.weather && prev.weather.side === 'right');
  const obstacles = pomoClockRect ? [pomoClockRect] : [];
  const result = { star: null, weather: null, notes: null };

  if (star) {
    result.star = placeStar(f, star, sides, obstacles, prev.star);
    obstacles.push(result.star);
  }
  if (weather) {
    const baseW = Math.max(36, num(weather.width) || 68);
    const baseH = Math.max(20, num(weather.height) || 26);
    let side;
    if (result.star && result.star.side !== 'bottom') {
      side = otherSide(result.star.side);
      if (isBlocked(sides, side)) side = result.star.side;
    } else if (sides.rightBlocked && sides.preferLeft) side = 'left';
    else if (sides.leftBlocked) side = 'right';
    else side = 'left';
    result.weather = solveCustomWidgetPlacement({ winW: f.W, winH: f.H, badgeW: baseW, badgeH: baseH, hudScale: f.scale, insets: f.ins, customPos: weather.customPos, pad: f.pad })
      || placeAutoBadge({
        ...f, baseW, baseH, baseScale: f.scale, preferredSide: side, avoidOpposite: isBlocked(sides, otherSide(side)), obstacles,
        previous: prev.weather && !prev.weather.isCustom ? prev.weather : null, extra: { position: 'auto', isCustom: false },
      });
    obstacles.push(result.weather);
  }
  if (notes) result.notes = placeNotes(f, notes, sides, obstacles, prev.notes);
  return result;
}

function placeNotes(f, notes, sides, obstacles, previous) {
  const isDue = notes.isDue === true;
  const baseW = isDue ? Math.max(30, num(notes.width) || 168) : 52;
  const baseH = isDue ? Math.max(20, num(notes.height) || 56) : 54;
  const scale = isDue ? Math.min(1, f.scale) : f.scale;
  const custom = solveCustomWidgetPlacement({ winW: f.W, winH: f.H, badgeW: baseW, badgeH: baseH, hudScale: scale, insets: f.ins, customPos: notes.customPos, pad: f.pad });
  if (custom) return { ...custom, isDue };
  const mouseSide = notes.mouseSide === 'right' ? 'right' : 'left';
  const other = otherSide(mouseSide);
  const clipOf = (s) => (s === 'left' ? f.ins.clipLeft : f.ins.clipRight);
  const toMouse = (isBlocked(sides, other) && !isBlocked(sides, mouseSide) && clipOf(mouseSide) <= TOUCHED_PX)
    || clipOf(other) > clipOf(mouseSide) + CLIPPED_PX;
  const side = toMouse ? mouseSide : other;
  const own = obstacles.slice();
  if (!isDue) {
    const spider = notes.species === 'spider';
    const width = Math.round(f.W * (spider ? 0.38 : 0.32));
    const top = Math.round(f.H * (spider ? 0.36 : 0.48));
    own.push({ left: mouseSide === 'left' ? 0 : f.W - width, top, width, height: f.H - top });
  }
  const baseTop = isDue || side === mouseSide
    ? f.baseTop
    : clampRange(0.3 * f.H, f.baseTop, f.vis.bottom - baseH * scale - f.pad);
  const insetX = isDue ? Math.max(8, f.pad) : Math.max(10, Math.round(0.72 * f.insetX));
  const sticky = previous && !previous.isCustom && previous.isDue === isDue && previous.side === side ? previous : null;
  return placeAutoBadge({
    ...f, baseW, baseH, baseScale: scale, insetX, baseTop, preferredSide: side,
    avoidOpposite: isBlocked(sides, otherSide(side)), obstacles: own, previous: sticky,
    extra: { position: 'auto', isCustom: false, isDue },
  });
}

// A rectangle in window fractions with a 3 px margin, at least 0.01 each way.
function toHitRect(left, top, width, height, W, H) {
  const x0 = clamp((left - 3) / W, 0, 1);
  const y0 = clamp((top - 3) / H, 0, 1);
  const x1 = clamp((left + width + 3) / W, 0, 1);
  const y1 = clamp((top + height + 3) / H, 0, 1);
  return { x: round4(x0), y: round4(y0), w: round4(Math.max(0.01, x1 - x0)), h: round4(Math.max(0.01, y1 - y0)) };
}

function computeLockButtonLayout({
  winW, winH, insets, hudScale, petBounds, obstacles, btnSize = 34, expandedW = 108, alwaysExpanded = false, pad = 6,
} = {}) {
  const W = Math.max(MIN_WIN_W, num(winW, 420));
  const H = Math.max(MIN_WIN_H, num(winH, 330));
  const ins = readInsets(insets);
  const vis = visibleBounds(W, H, ins);
  const scale = clamp(num(hudScale, 1), 0.82, 1.12);
  const r = Math.round(clamp(btnSize * scale, 28, 38));
  const iconSize = Math.round(clamp(0.47 * r, 14, 17));
  const fontSize = r <= 29 ? 11 : 12;
  const expanded = Math.min(Math.round(clamp(expandedW * scale, fontSize === 11 ? 96 : 104, 126)), Math.max(r, vis.width));
  const obs = (Array.isArray(obstacles) ? obstacles : []).filter(Boolean);
  const rightBlocked = sideBlocked(ins, 'right', false);
  const leftBlocked = sideBlocked(ins, 'left', false);
  const order = rightBlocked && (ins.clipLeft + CLIPPED_PX < ins.clipRight || !leftBlocked) ? ['left', 'right'] : ['right', 'left'];
  const xMin = vis.left + pad;
  const xMax = vis.right - r - pad;
  const yMin = vis.top + pad;
  const yMax = vis.bottom - r - pad;
  const hasPet = petBounds && Number.isFinite(petBounds.top) && Number.isFinite(petBounds.left) && Number.isFinite(petBounds.right);
  const top0 = clampRange(hasPet ? petBounds.top + 4 : vis.top + clamp(0.04 * H, 4, 14), yMin, yMax);
  const candidates = [];
  order.forEach((side, i) => {
    let priority = i * 10;
    const extreme = side === 'right' ? xMax : xMin;
    const xs = [];
    if (hasPet) {
      // The expanded button grows toward the window's inside, so leave it room.
      xs.push(side === 'right'
        ? clampRange(petBounds.right + 6, vis.left + pad + expanded - r, xMax)
        : clampRange(petBounds.left - 6 - r, xMin, vis.right - pad - expanded));
    }
    if (!xs.length || Math.abs(extreme - xs[0]) >= 4) xs.push(extreme);
    const tops = [top0];
    for (const o of obs) tops.push(o.top + o.height + 6, o.top - r - 6);
    for (const t of tops) {
      for (const x of xs) candidates.push({ side, left: Math.round(x), top: Math.round(clampRange(t, yMin, yMax)), priority: priority++ });
    }
  });
  const rectOf = (c) => (alwaysExpanded && c.side === 'right'
    ? { left: c.left + r - expanded, top: c.top, width: expanded, height: r }
    : { left: c.left, top: c.top, width: alwaysExpanded ? expanded : r, height: r });
  const chosen = candidates.find((c) => isClear(rectOf(c), obs, 4)) || candidates[0];
  const expLeft = chosen.side === 'right' ? chosen.left + r - expanded : chosen.left;
  const expandedRect = toHitRect(expLeft, chosen.top, expanded, r, W, H);
  return {
    side: chosen.side, left: chosen.left, top: chosen.top, cssRight: W - (chosen.left + r),
    btnSize: r, iconSize, fontSize, expandedW: expanded, alwaysExpanded: !!alwaysExpanded,
    expanded: expandedRect,
    collapsed: alwaysExpanded ? { ...expandedRect } : toHitRect(chosen.left, chosen.top, r, r, W, H),
  };
}

export {
  VALID_STAR_BADGE_POSITIONS, DRAGGABLE_WIDGET_IDS, VALID_DRAGGABLE_WIDGET_IDS, WIDGET_STAGE_PAD_PX,
  normalizeStarBadgePosition, normalizeWidgetPosition, normalizeWidgetPositions, countCustomWidgetPositions,
  hasAnyCustomWidgetPosition, serializeWidgetPositionsKey, computeVisibleStageRect, solveCustomWidgetPlacement,
  widgetRectToNormalizedCenter, rectsOverlap, clockLayoutToRect, computeDesktopHudLayout, computeStarBadgeLayout,
  computeLockButtonLayout,
};
