// The fading ink line behind the desk mouse, drawn as ten SVG polylines (or on a canvas) under the 3D scene.
import { pickHex, hexToRgb, rgbToHsv, hsvToRgb } from './colorUtils.js?v=5';

const MOUSE_TRAIL_LIFE_MS = 1850;
const MOUSE_TRAIL_MIN_STEP = 0.012;
const MOUSE_TRAIL_MAX_PTS = 64;
const MOUSE_TRAIL_STYLE_BUCKETS = 10;
const SVG_NS = 'http://www.w3.org/2000/svg';
// SVG points are kept in integer tenths of a pixel: small integers reach the DOM without boxing.
const SVG_UNITS_PER_PX = 10;
const MOUSE_TRAIL_INK = Object.freeze({
  mouse_spider: '#1a1918', mouse_orange: '#d46e1c', mouse_ladybug: '#c6403a', mouse_xmas_gift: '#c78a1e',
  mouse_bone: '#b37b42', mouse_little_mouse: '#c46d7e', mouse_seed: '#785e44', mouse_acorn: '#9c6536',
  mouse_pearl_shell: '#5a94a3', mouse_cloud: '#6db3e8', mouse_classic: '#4a433b',
});

function softenRgb({ r, g, b }) {
  const hsv = rgbToHsv(r, g, b);
  let { s, v } = hsv;
  if (s > 0.82) s = 0.76;
  else if (s < 0.06 && v > 0.84) s = 0.08;
  if (v > 0.86 && s < 0.28) v = 0.68;
  else if (v > 0.92) v = 0.84;
  return hsvToRgb(hsv.h, s, v);
}

function resolveMouseTrailPalette(mouseId, customColor = 'default', fallbackAccent = null) {
  const id = typeof mouseId === 'string' && Object.hasOwn(MOUSE_TRAIL_INK, mouseId) ? mouseId : 'mouse_classic';
  const custom = pickHex(customColor, null);
  const fallback = id === 'mouse_classic' ? pickHex(fallbackAccent, null) : null;
  const picked = custom || fallback;
  const strokeRgb = picked ? softenRgb(hexToRgb(picked)) : hexToRgb(MOUSE_TRAIL_INK[id]);
  const luma = (0.299 * strokeRgb.r + 0.587 * strokeRgb.g + 0.114 * strokeRgb.b) / 255;
  const dark = luma < 0.56;
  const spider = id === 'mouse_spider' && !custom;
  return {
    mouseId: id, strokeRgb, haloRgb: dark ? { r: 255, g: 252, b: 245 } : { r: 28, g: 25, b: 22 },
    strokeAlpha: spider ? 0.82 : 0.86, haloAlpha: dark ? 0.26 : 0.3, widthMin: spider ? 0.65 : 0.85,
    widthMax: spider ? 2.15 : 2.75,
  };
}

// The ten bucket styles of a palette: bucket i has strength 0.08 + 0.92 i/9.
function resolveTrailBucketStyles(palette, buckets = MOUSE_TRAIL_STYLE_BUCKETS) {
  const rgba = ({ r, g, b }, a) => `rgba(${r}, ${g}, ${b}, ${Number(a.toFixed(3))})`;
  const out = [];
  for (let i = 0; i < buckets; i += 1) {
    const f = 0.08 + (0.92 * i) / Math.max(1, buckets - 1);
    const width = palette.widthMin + f * (palette.widthMax - palette.widthMin);
    out.push({
      width, color: rgba(palette.strokeRgb, f * palette.strokeAlpha), haloWidth: width + 1.5,
      haloColor: rgba(palette.haloRgb, f * palette.haloAlpha), haloAlpha: f * palette.haloAlpha,
    });
  }
  return out;
}

// The trail's points {x, y, z, t} live in a ring made once (`createTrailBuffer`): oldest at `head`, `count` in
// use, `anchor` the remembered first position while `anchored`. Positions and times are written field by
// field, never passed as numbers (those are boxed whenever a call stays out of line), and no array grows or
// shrinks per frame.
const newPoint = () => ({ x: 0.5, y: 0.5, z: 0.5, t: 0.5 });

function createTrailBuffer(capacity = MOUSE_TRAIL_MAX_PTS + 1) {
  const items = [];
  for (let i = 0; i < capacity; i += 1) items.push(newPoint());
  return { items, head: 0, count: 0, anchor: newPoint(), anchored: false };
}

const trailPoint = (buf, i) => buf.items[(buf.head + i) % buf.items.length];

function dropFirst(buf) {
  buf.head = (buf.head + 1) % buf.items.length;
  buf.count -= 1;
}

function append(buf, from) {
  if (buf.count === buf.items.length) dropFirst(buf);
  const p = buf.items[(buf.head + buf.count) % buf.items.length];
  p.x = from.x;
  p.y = from.y;
  p.z = from.z;
  p.t = from.t;
  buf.count += 1;
}

// The squared distance between two points' x, y, z, into `GAP[0]` (a returned number could be boxed).
const GAP = new Float64Array(1);
function gap2(a, b) {
  const dx = a.x - b.x;
  const dy = a.y - b.y;
  const dz = a.z - b.z;
  GAP[0] = dx * dx + dy * dy + dz * dz;
}

// The buffer rule at `at` (x, y, z, t): drop old points, remember the first position, add points a minimum
// step apart, keep at most `maxPts`.
function stepTrailBuffer(buf, at, enabled, active, lifeMs, minStep, maxPts) {
  if (!enabled || !active) {
    buf.head = 0;
    buf.count = 0;
    buf.anchored = false;
    return 0;
  }
  const now = at.t;
  while (buf.count && now - trailPoint(buf, 0).t > lifeMs) dropFirst(buf);
  if (buf.count === 1) {
    gap2(trailPoint(buf, 0), at);
    if (GAP[0] < 1e-18) buf.count = 0;
  }
  const step2 = minStep * minStep;
  if (!buf.count) {
    const a = buf.anchor;
    if (!buf.anchored) {
      a.x = at.x;
      a.y = at.y;
      a.z = at.z;
      buf.anchored = true;
    } else {
      gap2(a, at);
      if (GAP[0] < step2) return buf.count;
      a.t = now;
      append(buf, a);
      append(buf, at);
      buf.anchored = false;
    }
    return buf.count;
  }
  gap2(trailPoint(buf, buf.count - 1), at);
  if (GAP[0] >= step2) {
    append(buf, at);
    const most = maxPts < buf.items.length - 1 ? maxPts : buf.items.length - 1;
    while (buf.count > most) dropFirst(buf);
  }
  return buf.count;
}

const _at = newPoint();

// The buffer rule for a position {x, z, y (0.02 if missing)} at `now`, on a buffer from `createTrailBuffer`.
function stepDeskMouseTrailBuffer(buf, position, now, {
  enabled = true, active = true, lifeMs = MOUSE_TRAIL_LIFE_MS, minStep = MOUSE_TRAIL_MIN_STEP, maxPts = MOUSE_TRAIL_MAX_PTS,
} = {}) {
  if (position) {
    _at.x = position.x;
    _at.y = Number.isFinite(position.y) ? position.y : 0.02;
    _at.z = position.z;
    _at.t = now;
  }
  return stepTrailBuffer(buf, _at, enabled && Boolean(position), active, lifeMs, minStep, maxPts);
}

// A stroke width in SVG units: the pixel width to two decimals.
const svgWidth = (px) => String(Math.round(px * 100) / (100 / SVG_UNITS_PER_PX));

function createDeskMouseTrail2D({
  hostEl = null, externalCanvas = null, externalCtx = null, lifeMs = MOUSE_TRAIL_LIFE_MS, minStep = MOUSE_TRAIL_MIN_STEP,
  maxPts = MOUSE_TRAIL_MAX_PTS, maxDpr = 1.5, styleBuckets = MOUSE_TRAIL_STYLE_BUCKETS,
} = {}) {
  const buf = createTrailBuffer(maxPts + 1);
  // The mouse's place and the frame's time; numbers start as doubles so that the fields keep their form.
  const live = { x: 0.5, y: 0.02, z: 0.5, t: 0.5, valid: false };
  // A point handed to `putPoint` (x, y) in pixels: a Float64Array, not arguments, so nothing is boxed.
  const at = new Float64Array(2);
  const sx = new Float64Array(maxPts + 1);
  const sy = new Float64Array(maxPts + 1);
  const st = new Float64Array(maxPts + 1);
  const segBucket = new Int8Array(maxPts + 1);
  const bucketHash = new Float64Array(styleBuckets);
  let styles = null;
  let paletteKey = {};
  let svg = null;
  let halos = [];
  let cores = [];
  // Per bucket: its polylines' point lists (halo, core), the points' tear-offs and the values they hold.
  let lines = [];
  let domHidden = true;
  let viewW = -1;
  let viewH = -1;
  let disposed = false;
  const canvas = externalCanvas;
  const ctx = externalCtx || (canvas && canvas.getContext ? canvas.getContext('2d') : null);

  if (hostEl && !canvas && typeof document !== 'undefined') {
    svg = document.createElementNS(SVG_NS, 'svg');
    svg.setAttribute('class', 'desk-mouse-trail-canvas');
    svg.setAttribute('aria-hidden', 'true');
    svg.setAttribute('focusable', 'false');
    svg.setAttribute('preserveAspectRatio', 'none');
    svg.style.display = 'none';
    const mk = () => {
      const p = document.createElementNS(SVG_NS, 'polyline');
      p.setAttribute('fill', 'none');
      p.setAttribute('stroke-linecap', 'round');
      p.setAttribute('stroke-linejoin', 'round');
      p.setAttribute('display', 'none');
      svg.appendChild(p);
      return p;
    };
    halos = Array.from({ length: styleBuckets }, mk);
    cores = Array.from({ length: styleBuckets }, mk);
    lines = halos.map((halo, b) => ({
      els: [halo, cores[b]], lists: [halo.points, cores[b].points], items: [[], []], x: new Int32Array(0), y: new Int32Array(0),
      shown: false,
    }));
    hostEl.insertBefore(svg, hostEl.firstChild);
  }

  const setAttr = (el, name, value) => {
    if (el.getAttribute(name) !== value) el.setAttribute(name, value);
  };
  function showLine(line, on) {
    if (line.shown === on) return;
    line.shown = on;
    for (let e = 0; e < line.els.length; e += 1) line.els[e].setAttribute('display', on ? 'inline' : 'none');
  }

  function hideDom() {
    if (svg && !domHidden) {
      svg.style.display = 'none';
      for (const line of lines) showLine(line, false);
      bucketHash.fill(0);
    }
    domHidden = true;
  }

  function clear({ release = false } = {}) {
    buf.head = 0;
    buf.count = 0;
    buf.anchored = false;
    live.valid = false;
    hideDom();
    if (canvas && ctx) {
      if (release) {
        canvas.width = 0;
        canvas.height = 0;
      } else if (canvas.width && canvas.height) ctx.clearRect(0, 0, canvas.width, canvas.height);
    }
  }

  function sample({ x, z, y = 0.02, enabled = true, active = true, now = 0 } = {}) {
    if (disposed) return 0;
    // Finite numbers only; `x - x === 0` rather than Number.isFinite, which boxes its number in some tiers.
    if (!enabled || !active || !(typeof x === 'number' && x - x === 0) || !(typeof z === 'number' && z - z === 0)) {
      if (buf.count || live.valid || !domHidden) clear();
      return 0;
    }
    live.x = x;
    live.y = y;
    live.z = z;
    live.t = now;
    live.valid = true;
    return stepTrailBuffer(buf, live, true, true, lifeMs, minStep, maxPts);
  }

  function ensureStyles(mouseId, customColor, fallbackAccent) {
    if (!styles || paletteKey.mouseId !== mouseId || paletteKey.customColor !== customColor || paletteKey.fallbackAccent !== fallbackAccent) {
      paletteKey = { mouseId, customColor, fallbackAccent };
      styles = resolveTrailBucketStyles(resolveMouseTrailPalette(mouseId, customColor, fallbackAccent), styleBuckets);
      if (svg) {
        styles.forEach((s, i) => {
          setAttr(cores[i], 'stroke', s.color);
          setAttr(cores[i], 'stroke-width', svgWidth(s.width));
          setAttr(halos[i], 'stroke', s.haloColor);
          setAttr(halos[i], 'stroke-width', svgWidth(s.haloWidth));
          setAttr(halos[i], 'visibility', s.haloAlpha > 0.01 ? 'visible' : 'hidden');
        });
      }
    }
    return styles;
  }

  // Writes point k of a bucket's polylines from `at` when it changed; the lists grow (once) to the longest run
  // seen.
  function putPoint(line, k) {
    if (k >= line.x.length) {
      const grown = Math.max(8, line.x.length * 2);
      const gx = new Int32Array(grown);
      const gy = new Int32Array(grown);
      gx.set(line.x);
      gy.set(line.y);
      gx.fill(-2147483648, line.x.length);
      line.x = gx;
      line.y = gy;
    }
    const kx = Math.round(at[0] * SVG_UNITS_PER_PX);
    const ky = Math.round(at[1] * SVG_UNITS_PER_PX);
    for (let e = 0; e < 2; e += 1) {
      const items = line.items[e];
      if (k === items.length) {
        const pt = svg.createSVGPoint();
        line.lists[e].appendItem(pt);
        items.push(line.lists[e].getItem(k));
      }
    }
    if (line.x[k] === kx && line.y[k] === ky) return;
    line.x[k] = kx;
    line.y[k] = ky;
    // Read back from the integer arrays: small integers, never boxed.
    for (let e = 0; e < 2; e += 1) {
      const pt = line.items[e][k];
      pt.x = line.x[k];
      pt.y = line.y[k];
    }
  }

  // Segment i runs from the previous midpoint (or the first point) toward the midpoint after point i + 1.
  // A bucket's run of segments as one polyline: each quadratic segment from its start toward its end through
  // its control point becomes two lines, through the curve's middle. Points past the run repeat its last one.
  function buildLine(bucket, n) {
    const line = lines[bucket];
    let k = 0;
    for (let i = 0; i < n - 1; i += 1) {
      if (segBucket[i] !== bucket) continue;
      const x0 = i === 0 ? sx[0] : (sx[i - 1] + sx[i]) / 2;
      const y0 = i === 0 ? sy[0] : (sy[i - 1] + sy[i]) / 2;
      if (k === 0) {
        at[0] = x0;
        at[1] = y0;
        putPoint(line, 0);
        k = 1;
      }
      const last = i === n - 2;
      const ex = last ? sx[i + 1] : (sx[i] + sx[i + 1]) / 2;
      const ey = last ? sy[i + 1] : (sy[i] + sy[i + 1]) / 2;
      at[0] = (x0 + 2 * sx[i] + ex) / 4;
      at[1] = (y0 + 2 * sy[i] + ey) / 4;
      putPoint(line, k);
      at[0] = ex;
      at[1] = ey;
      putPoint(line, k + 1);
      k += 2;
    }
    if (k === 0) {
      showLine(line, false);
      return;
    }
    at[0] = line.x[k - 1] / SVG_UNITS_PER_PX;
    at[1] = line.y[k - 1] / SVG_UNITS_PER_PX;
    for (let j = k; j < line.items[0].length; j += 1) putPoint(line, j);
    showLine(line, true);
  }

  function strokeCanvasPass(n, dpr, halo) {
    for (let b = 0; b < styleBuckets; b += 1) {
      const s = styles[b];
      if (halo && s.haloAlpha <= 0.01) continue;
      ctx.strokeStyle = halo ? s.haloColor : s.color;
      ctx.lineWidth = (halo ? s.haloWidth : s.width) * dpr;
      let open = false;
      for (let i = 0; i < n - 1; i += 1) {
        if (segBucket[i] !== b) {
          if (open) ctx.stroke();
          open = false;
          continue;
        }
        if (!open) {
          ctx.beginPath();
          ctx.moveTo((i === 0 ? sx[0] : (sx[i - 1] + sx[i]) / 2) * dpr, (i === 0 ? sy[0] : (sy[i - 1] + sy[i]) / 2) * dpr);
          open = true;
        }
        const last = i === n - 2;
        ctx.quadraticCurveTo(sx[i] * dpr, sy[i] * dpr,
          (last ? sx[i + 1] : (sx[i] + sx[i + 1]) / 2) * dpr, (last ? sy[i + 1] : (sy[i] + sy[i + 1]) / 2) * dpr);
      }
      if (open) ctx.stroke();
    }
  }

  function draw({
    camera, w, h, now = 0, projVec, mouseId = 'mouse_classic', customColor = 'default', fallbackAccent = null,
    enabled = true, active = true, manageCanvas = true,
  } = {}) {
    if (disposed) return false;
    if (!enabled || !active || !camera || !projVec) {
      if (buf.count || !domHidden) clear();
      return false;
    }
    let n = 0;
    const count = buf.count;
    if (count > 0) gap2(trailPoint(buf, count - 1), live);
    const withLive = count > 0 && live.valid && GAP[0] > 1e-8;
    const total = count + (withLive ? 1 : 0);
    for (let i = 0; i < total; i += 1) {
      const p = i < count ? trailPoint(buf, i) : live;
      projVec.x = p.x;
      projVec.y = p.y;
      projVec.z = p.z;
      projVec.project(camera);
      sx[n] = ((projVec.x + 1) / 2) * w;
      sy[n] = ((1 - projVec.y) / 2) * h;
      st[n] = i < count ? p.t : now;
      n += 1;
    }
    if (n < 2) {
      if (!domHidden || (canvas && ctx)) clear();
      return false;
    }
    ensureStyles(mouseId, customColor, fallbackAccent);
    let drawn = 0;
    for (let i = 0; i < n - 1; i += 1) {
      const f = 1 - (now - st[i + 1]) / lifeMs;
      const strength = (f < 0 ? 0 : f > 1 ? 1 : f) ** 1.2;
      segBucket[i] = strength <= 0.01 ? -1 : Math.min(styleBuckets - 1, Math.floor(strength * 10));
      // Points come in time order, so buckets rise along the trail and each is one run; a clock that went
      // back keeps them rising.
      if (i > 0 && segBucket[i] < segBucket[i - 1] && segBucket[i] >= 0) segBucket[i] = segBucket[i - 1];
      if (segBucket[i] >= 0) drawn += 1;
    }
    if (!drawn) {
      hideDom();
      if (canvas && ctx && canvas.width && canvas.height) ctx.clearRect(0, 0, canvas.width, canvas.height);
      return false;
    }
    if (svg) {
      if (w !== viewW || h !== viewH) {
        viewW = w;
        viewH = h;
        svg.setAttribute('viewBox', `0 0 ${w * SVG_UNITS_PER_PX} ${h * SVG_UNITS_PER_PX}`);
      }
      // Polylines are rewritten only for buckets whose segments or rounded points changed.
      for (let b = 0; b < styleBuckets; b += 1) {
        let hash = 0;
        for (let i = 0; i < n - 1; i += 1) {
          if (segBucket[i] !== b) continue;
          hash = (hash * 31 + i + 1) % 2147483647;
          hash = (hash * 31 + Math.round(sx[i] * 10) + 7 * Math.round(sy[i] * 10)) % 2147483647;
          hash = (hash * 31 + Math.round(sx[i + 1] * 10) + 7 * Math.round(sy[i + 1] * 10)) % 2147483647;
        }
        if (hash === bucketHash[b]) continue;
        bucketHash[b] = hash;
        if (hash === 0) showLine(lines[b], false);
        else buildLine(b, n);
      }
      if (domHidden) {
        svg.style.display = '';
        domHidden = false;
      }
    } else if (canvas && ctx) {
      const dpr = Math.min(maxDpr, (typeof window !== 'undefined' && window.devicePixelRatio) || 1);
      if (manageCanvas) {
        const cw = Math.round(w * dpr);
        const ch = Math.round(h * dpr);
        if (canvas.width !== cw || canvas.height !== ch) {
          canvas.width = cw;
          canvas.height = ch;
        } else ctx.clearRect(0, 0, cw, ch);
      }
      ctx.lineCap = 'round';
      ctx.lineJoin = 'round';
      strokeCanvasPass(n, dpr, true);
      strokeCanvasPass(n, dpr, false);
      domHidden = false;
    }
    return true;
  }

  return {
    sample, draw, clear,
    hasActiveTrail: (now) => buf.count > 0 && now - trailPoint(buf, buf.count - 1).t < lifeMs,
    dispose() {
      if (disposed) return;
      clear({ release: true });
      disposed = true;
      svg?.remove();
      svg = null;
    },
    getPointCount: () => buf.count,
    getCanvas: () => canvas || svg,
    isDomCleared: () => domHidden,
  };
}

export {
  MOUSE_TRAIL_LIFE_MS, MOUSE_TRAIL_MIN_STEP, MOUSE_TRAIL_MAX_PTS, MOUSE_TRAIL_STYLE_BUCKETS, MOUSE_TRAIL_INK,
  resolveMouseTrailPalette, resolveTrailBucketStyles, createTrailBuffer, stepDeskMouseTrailBuffer, createDeskMouseTrail2D,
};
