// Where the pet window takes clicks: the hit rectangles the native window control gets, the lock-button
// rectangles, the memory target, the coalesced scale push and the context-menu throttle.
import { computeLockButtonLayout } from '../engine/hudLayout.js?v=1';

const HOLD_MS = 1800;
const STALE_ROUNDS = 4;
const DEFAULT_PET_BOUNDS = Object.freeze({ minX: 0.16, maxX: 0.84, minY: 0.16, maxY: 0.92 });
const CONTEXT_MENU_MIN_MS = 200;
const SCALE_EPSILON = 0.0005;

const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
const isRect = (r) => r && [r.x, r.y, r.w, r.h].every((v) => typeof v === 'number' && Number.isFinite(v));

const rectSignature = (r) => [r.x, r.y, r.w, r.h].map((v) => Math.round(v * 200)).join(',');
const listSignature = (rects) => rects.map(rectSignature).join('|');

function petBoundsOf(rects) {
  if (!rects.length) return { ...DEFAULT_PET_BOUNDS };
  const minX = Math.min(...rects.map((r) => r.x));
  const maxX = Math.max(...rects.map((r) => r.x + r.w));
  const minY = Math.min(...rects.map((r) => r.y));
  const maxY = Math.max(...rects.map((r) => r.y + r.h));
  return { minX: clamp(minX, 0.04, 0.45), maxX: clamp(maxX, 0.55, 0.96), minY: clamp(minY, 0.04, 0.45), maxY: clamp(maxY, 0.55, 0.96) };
}

// A widget's client rectangle as a normalised hit rectangle, or null when too small.
function widgetHitRect(box, winW, winH) {
  if (!box || box.width <= 4 || box.height <= 4 || !(winW > 0) || !(winH > 0)) return null;
  const x = clamp(box.left / winW, 0, 1);
  const y = clamp(box.top / winH, 0, 1);
  const w = clamp(box.width / winW, 0, 1 - x);
  const h = clamp(box.height / winH, 0, 1 - y);
  return w > 0.005 && h > 0.005 ? { x, y, w, h } : null;
}

// `deps`: invoke, now, inShell(), renderer(), layoutKey(), blocked() (locked or passthrough), widgets() (client
// boxes of the shown interactive widgets), mode(), act(), dragging(), layoutLock(petBounds).
function createHitRectPusher(deps) {
  const st = { signature: null, layoutKey: null, unchanged: 0, held: [], holdUntil: 0, petBounds: { ...DEFAULT_PET_BOUNDS }, lastRects: [] };

  function holdActive() {
    return deps.now() < st.holdUntil || deps.act() === 'belly_up';
  }

  function collect() {
    const r = deps.renderer();
    if (!holdActive()) st.held = [];
    const own = (r && typeof r.getNormalizedHitRects === 'function' ? r.getNormalizedHitRects() : []) || [];
    const list = own.filter(isRect).map(({ x, y, w, h }) => ({ x, y, w, h }));
    const seen = new Set(list.map(rectSignature));
    for (const h of st.held) if (!seen.has(rectSignature(h))) list.push(h);
    return list;
  }

  function pushNow() {
    const r = deps.renderer();
    if (!deps.inShell() || !r) return false;
    const list = collect();
    if (!r.active && !list.length) {
      deps.layoutLock(st.petBounds);
      return false;
    }
    st.petBounds = petBoundsOf(list);
    deps.layoutLock(st.petBounds);
    if (!deps.blocked()) {
      const { width, height } = deps.windowSize();
      for (const box of deps.widgets()) {
        const hr = widgetHitRect(box, width, height);
        if (hr) list.push(hr);
      }
    }
    const key = deps.layoutKey();
    if (key !== st.layoutKey) {
      st.layoutKey = key;
      st.unchanged = 0;
    }
    const sig = listSignature(list);
    if (sig === st.signature) {
      st.unchanged += 1;
      return false;
    }
    st.signature = sig;
    st.unchanged = 0;
    st.lastRects = list;
    Promise.resolve(deps.invoke('update_hit_rects', { rects: list })).catch(() => {});
    return true;
  }

  function pushIfStale() {
    if (!deps.inShell() || !deps.renderer() || deps.blocked()) return false;
    const settled = deps.mode() !== 'break_reminder' && !st.held.length && !deps.dragging()
      && deps.layoutKey() === st.layoutKey && st.unchanged >= STALE_ROUNDS;
    if (settled) return false;
    return pushNow();
  }

  // A left press on the pet keeps the current rectangles clickable for 1.8 s.
  function captureHeld() {
    const r = deps.renderer();
    const own = ((r && typeof r.getNormalizedHitRects === 'function' ? r.getNormalizedHitRects() : []) || []).filter(isRect);
    const merged = holdActive() ? [...st.held] : [];
    const seen = new Set(merged.map(rectSignature));
    for (const h of own) if (!seen.has(rectSignature(h))) merged.push({ x: h.x, y: h.y, w: h.w, h: h.h });
    st.held = merged;
    st.holdUntil = deps.now() + HOLD_MS;
  }

  // A press that missed the pet but lies in a held rectangle during the hold counts as a press on the pet.
  function pressInHeld(nx, ny) {
    if (!holdActive() || !st.held.some((r) => nx >= r.x && nx <= r.x + r.w && ny >= r.y && ny <= r.y + r.h)) return false;
    st.holdUntil = deps.now() + HOLD_MS;
    return true;
  }

  return {
    pushNow, pushIfStale, captureHeld, pressInHeld,
    resetLayoutKey() { st.layoutKey = null; },
    hasHeld: () => st.held.length > 0,
    get petBounds() { return st.petBounds; },
    get lastRects() { return st.lastRects; },
    get unchangedRounds() { return st.unchanged; },
  };
}

// Lock-button rectangles: sent when the locked flag or either rectangle changed.
function createLockButtonLayout({ invoke }) {
  let signature = null;
  return function layout({ winW, winH, insets, petBounds, obstacles, locked }) {
    const W = Math.max(120, winW);
    const H = Math.max(100, winH);
    const hudScale = clamp((W / 420) ** 0.55, 0.82, 1.12);
    const pb = petBounds || DEFAULT_PET_BOUNDS;
    const box = { left: pb.minX * W, right: pb.maxX * W, top: pb.minY * H, bottom: pb.maxY * H };
    const out = computeLockButtonLayout({ winW: W, winH: H, insets, hudScale, petBounds: box, obstacles, btnSize: 34, expandedW: 108, alwaysExpanded: !!locked });
    const sig = [locked ? 1 : 0, rectSignature(out.collapsed), rectSignature(out.expanded)].join('|');
    if (sig !== signature) {
      signature = sig;
      Promise.resolve(invoke('update_lock_button_rects', { rects: { collapsed: out.collapsed, expanded: out.expanded } })).catch(() => {});
    }
    return out;
  };
}

// `set_pet_memory_target` only when the value differs from the last one sent.
function createMemoryTarget({ invoke, minigameOpen }) {
  let sent = null;
  return function sync(explicit) {
    const low = typeof explicit === 'boolean' ? explicit : !!minigameOpen();
    if (low === sent) return false;
    sent = low;
    Promise.resolve(invoke('set_pet_memory_target', { low })).catch(() => {});
    return true;
  };
}

// At most one `set_pet_scale` in flight; the newest scale follows when it differs from the one just sent.
function createScalePusher({ invoke }) {
  let inFlight = false;
  let newest = null;
  async function run(scale) {
    inFlight = true;
    try {
      await invoke('set_pet_scale', { scale });
    } catch {
      // swallowed: the next change sends again
    }
    inFlight = false;
    if (newest !== null && Math.abs(newest - scale) > SCALE_EPSILON) run(newest);
  }
  return function push(scale) {
    newest = scale;
    if (!inFlight) run(scale);
  };
}

function createContextMenuGate({ now }) {
  let last = -Infinity;
  return function allow() {
    const t = now();
    if (t - last < CONTEXT_MENU_MIN_MS) return false;
    last = t;
    return true;
  };
}

const clampGrab = (x, y, w, h) => ({ grabNx: clamp(x / Math.max(1, w), 0.02, 0.98), grabNy: clamp(y / Math.max(1, h), 0.02, 0.98) });

export {
  HOLD_MS, STALE_ROUNDS, DEFAULT_PET_BOUNDS, rectSignature, listSignature, petBoundsOf, widgetHitRect, createHitRectPusher,
  createLockButtonLayout, createMemoryTarget, createScalePusher, createContextMenuGate, clampGrab,
};
