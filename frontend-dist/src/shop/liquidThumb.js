// The scene bar's liquid thumb: two caps, a bridge and a droplet that follow the active segment through
// damped springs, merged into one shape by a goo filter. The springs are pure; `createLiquidThumb` draws them.
const LEAD = Object.freeze({ k: 340, c: 25 });
const TRAIL = Object.freeze({ k: 195, c: 21 });
const DROP = Object.freeze({ k: 145, c: 18.5 });
const CAP_PX = 26;
const DROP_PX = 18;
const LAYER_PAD_PX = 6;
const SHEEN_DELAY_MS = 145;
const SHEEN_MS = 460;

const clampDt = (ms, first) => (first ? 1000 / 60 : Math.min(32, Math.max(4, ms)));

function springStep(p, target, { k, c }, h) {
  const a = -k * (p.x - target) - c * p.v;
  p.v += a * h;
  p.x += p.v * h;
}

// Springs resting at a span {left, right}.
function createSprings(span) {
  const mid = (span.left + span.right) / 2;
  return { left: { x: span.left, v: 0 }, right: { x: span.right, v: 0 }, drop: { x: mid, v: 0 }, first: true };
}

// One frame towards `target` ({left, right}), moving in `dir` (+1 right, -1 left). Tells whether motion ended.
function stepSprings(s, target, dir, frameMs) {
  const dt = clampDt(frameMs, s.first) / 1000;
  s.first = false;
  const leftSpring = dir >= 0 ? TRAIL : LEAD;
  const rightSpring = dir >= 0 ? LEAD : TRAIL;
  for (let i = 0; i < 2; i += 1) {
    springStep(s.left, target.left, leftSpring, dt / 2);
    springStep(s.right, target.right, rightSpring, dt / 2);
    springStep(s.drop, (s.left.x + s.right.x) / 2, DROP, dt / 2);
  }
  const mid = (s.left.x + s.right.x) / 2;
  const settled = (p, to, dx, dv) => Math.abs(p.x - to) < dx && Math.abs(p.v) < dv;
  return settled(s.left, target.left, 0.18, 0.5) && settled(s.right, target.right, 0.18, 0.5) && settled(s.drop, mid, 0.35, 0.8);
}

// The shape's size factors for the current springs and the target width.
function shapeFactors(s, targetWidth) {
  const width = s.right.x - s.left.x;
  const p = Math.max(0, (width - targetWidth) / Math.max(24, targetWidth));
  const dist = Math.abs(s.drop.x - (s.left.x + s.right.x) / 2);
  return {
    stretch: p, bridge: 1 - Math.min(0.15, 0.24 * p), cap: 1 - Math.min(0.045, 0.08 * p), drop: Math.min(0.96, 0.56 + Math.min(0.4, 0.015 * dist)),
  };
}

let filterCount = 0;

// Draws the thumb in `control` (the segmented bar) under its segments; `activeEl()` is the active segment.
function createLiquidThumb(control, { reducedMotion = () => false, requestFrame = (fn) => requestAnimationFrame(fn), cancelFrame = (h) => cancelAnimationFrame(h), now = () => performance.now() } = {}) {
  const doc = control.ownerDocument;
  const svgNs = 'http://www.w3.org/2000/svg';
  filterCount += 1;
  const filterId = `scene-goo-${filterCount}`;
  const svg = doc.createElementNS(svgNs, 'svg');
  svg.setAttribute('class', 'scene-goo-defs');
  svg.setAttribute('aria-hidden', 'true');
  svg.innerHTML = `<defs><filter id="${filterId}" x="-20%" y="-40%" width="140%" height="180%"><feGaussianBlur in="SourceGraphic" stdDeviation="4.2" result="b"/><feColorMatrix in="b" mode="matrix" values="1 0 0 0 0  0 1 0 0 0  0 0 1 0 0  0 0 0 20 -8" result="g"/><feComposite in="SourceGraphic" in2="g" operator="atop"/></filter></defs>`;
  const layer = doc.createElement('div');
  layer.className = 'scene-liquid-layer';
  layer.style.filter = `url(#${filterId})`;
  const part = (cls) => {
    const el = doc.createElement('span');
    el.className = cls;
    layer.append(el);
    return el;
  };
  const capL = part('scene-liquid-cap');
  const capR = part('scene-liquid-cap');
  const bridge = part('scene-liquid-bridge');
  const drop = part('scene-liquid-drop');
  const sheen = doc.createElement('span');
  sheen.className = 'scene-liquid-sheen';
  control.prepend(svg, layer);
  control.append(sheen);

  let springs = null;
  let target = null;
  let dir = 1;
  let frame = null;
  let last = 0;
  let timers = [];

  function draw(t) {
    const f = shapeFactors(springs, t.right - t.left);
    const cap = CAP_PX * f.cap;
    const height = cap * f.bridge;
    const pad = LAYER_PAD_PX;
    const cy = t.top + t.height / 2 + pad;
    const place = (el, x, y, w, h) => { el.style.transform = `translate(${(x - w / 2).toFixed(2)}px, ${(y - h / 2).toFixed(2)}px)`; el.style.width = `${w.toFixed(2)}px`; el.style.height = `${h.toFixed(2)}px`; };
    const l = springs.left.x + pad;
    const r = springs.right.x + pad;
    place(capL, l + cap / 2, cy, cap, cap);
    place(capR, r - cap / 2, cy, cap, cap);
    const bw = Math.max(1, r - l - cap);
    bridge.style.width = '1px';
    bridge.style.height = `${height.toFixed(2)}px`;
    bridge.style.transform = `translate(${(l + cap / 2).toFixed(2)}px, ${(cy - height / 2).toFixed(2)}px) scaleX(${bw.toFixed(2)})`;
    const d = DROP_PX * f.drop;
    place(drop, springs.drop.x + pad, cy, d, d);
  }

  function measure(active) {
    if (!active) return null;
    const w = active.offsetWidth;
    const h = active.offsetHeight;
    if (!w || !h) return null;
    return { left: active.offsetLeft, right: active.offsetLeft + w, top: active.offsetTop, height: h };
  }

  function stop() {
    if (frame !== null) cancelFrame(frame);
    frame = null;
    for (const t of timers) clearTimeout(t);
    timers = [];
    sheen.classList.remove('is-sweeping');
  }

  function tick() {
    frame = null;
    const t = now();
    const done = stepSprings(springs, target, dir, t - last);
    last = t;
    draw(target);
    if (!done) frame = requestFrame(tick);
  }

  // Places the thumb on the active segment: at once, or flowing there when `animate`.
  function place(active, { animate = false, direction = 1 } = {}) {
    const t = measure(active);
    if (!t) {
      control.classList.remove('has-liquid-thumb');
      stop();
      return;
    }
    control.classList.add('has-liquid-thumb');
    sheen.style.transform = `translateX(${t.left}px)`;
    sheen.style.width = `${t.right - t.left}px`;
    target = t;
    dir = direction >= 0 ? 1 : -1;
    if (!springs || !animate || reducedMotion()) {
      stop();
      springs = createSprings(t);
      draw(t);
      return;
    }
    springs.first = true;
    last = now();
    if (frame === null) frame = requestFrame(tick);
    for (const x of timers) clearTimeout(x);
    sheen.classList.remove('is-sweeping');
    timers = [setTimeout(() => {
      sheen.classList.add('is-sweeping');
      timers.push(setTimeout(() => sheen.classList.remove('is-sweeping'), SHEEN_MS));
    }, SHEEN_DELAY_MS)];
  }

  return { place, stop, get moving() { return frame !== null; } };
}

export { createSprings, stepSprings, shapeFactors, createLiquidThumb, LEAD, TRAIL, DROP };
