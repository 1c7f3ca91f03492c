// Spots the pointer circling the pet's head, which makes the pet dizzy.

const DIZZY_DETECTOR_DEFAULTS = Object.freeze({
  MIN_STEP_PX: 6,
  MAX_GAP_MS: 240,
  WINDOW_MS: 1500,
  MAX_STEP_ANGLE_RAD: 2.35,
  TRIGGER_TURNS: 2.2,
  MIN_PATH_PX: 360,
  MIN_DURATION_MS: 260,
  MIN_CONSISTENCY: 0.72,
  MIN_GAZE_PATH: 1.45,
  MIN_GAZE_AXIS_SPAN: 0.16,
});

const MIN_SAMPLES = 6;
const DEFAULT_GAZE_DEPTH = 340;
const MIN_GAZE_DEPTH = 40;

const isNum = (v) => typeof v === 'number' && Number.isFinite(v);
const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));

// The head point and reach of the pet from its on-screen rectangle; null without a positive size.
function buildGazeOriginFromRect(rect) {
  if (!rect || !isNum(rect.left) || !isNum(rect.top) || !isNum(rect.width) || !isNum(rect.height)) return null;
  if (rect.width <= 0 || rect.height <= 0) return null;
  return {
    headX: rect.left + 0.5 * rect.width,
    headY: rect.top + 0.45 * rect.height,
    nearRadius: clamp(0.72 * Math.max(rect.width, rect.height), 200, 520),
    depth: clamp(Math.max(0.88 * rect.width, 280), 260, 520),
  };
}

function mergeOptions(options) {
  const out = { ...DIZZY_DETECTOR_DEFAULTS };
  if (options && typeof options === 'object') {
    for (const key of Object.keys(DIZZY_DETECTOR_DEFAULTS)) if (isNum(options[key])) out[key] = options[key];
  }
  return out;
}

const NO_SPIN = Object.freeze({ triggered: false, spinDir: 0 });

class DizzySpinDetector {
  constructor(options) {
    this.options = mergeOptions(options);
    this.reset();
  }

  reset() {
    this.anchor = null;
    this.lastAt = -1e9;
    this.prevStep = null;
    this.samples = [];
  }

  push(x, y, now, gazeOrigin = null) {
    if (!isNum(x) || !isNum(y) || !isNum(now)) return NO_SPIN;
    const o = this.options;
    const hasOrigin = !!gazeOrigin && isNum(gazeOrigin.headX) && isNum(gazeOrigin.headY);
    let gaze = null;
    if (hasOrigin) {
      const dx = x - gazeOrigin.headX;
      const dy = y - gazeOrigin.headY;
      if (isNum(gazeOrigin.nearRadius) && Math.hypot(dx, dy) > gazeOrigin.nearRadius) {
        this.reset();
        return NO_SPIN;
      }
      const depth = isNum(gazeOrigin.depth) ? Math.max(MIN_GAZE_DEPTH, gazeOrigin.depth) : DEFAULT_GAZE_DEPTH;
      const len = Math.hypot(dx, dy, depth);
      gaze = { x: dx / len, y: dy / len };
    }
    if (!this.anchor || now - this.lastAt > o.MAX_GAP_MS || now < this.lastAt) {
      this.reset();
      this.anchor = { x, y, gaze };
      this.lastAt = now;
      return NO_SPIN;
    }
    this.lastAt = now;
    const sx = x - this.anchor.x;
    const sy = y - this.anchor.y;
    const dist = Math.hypot(sx, sy);
    if (dist < o.MIN_STEP_PX) return NO_SPIN;
    const prevGaze = this.anchor.gaze;
    const gazeDist = gaze && prevGaze ? Math.hypot(gaze.x - prevGaze.x, gaze.y - prevGaze.y) : 0;
    this.anchor = { x, y, gaze };
    const prev = this.prevStep;
    this.prevStep = { x: sx, y: sy };
    if (!prev) return NO_SPIN;
    let dAngle = Math.atan2(prev.x * sy - prev.y * sx, prev.x * sx + prev.y * sy);
    let stepDist = dist;
    if (Math.abs(dAngle) > o.MAX_STEP_ANGLE_RAD) {
      dAngle = 0;
      stepDist = 0;
    }
    this.samples.push({
      at: now, dAngle, absAngle: Math.abs(dAngle), dist: stepDist, gazeDist,
      gx: gaze ? gaze.x : 0, gy: gaze ? gaze.y : 0, hasGaze: !!gaze,
    });
    while (this.samples.length && now - this.samples[0].at > o.WINDOW_MS) this.samples.shift();
    return this._evaluate(hasOrigin);
  }

  _evaluate(withGaze) {
    const o = this.options;
    const s = this.samples;
    if (s.length < MIN_SAMPLES || s[s.length - 1].at - s[0].at < o.MIN_DURATION_MS) return NO_SPIN;
    let sum = 0;
    let abs = 0;
    let path = 0;
    for (const e of s) {
      sum += e.dAngle;
      abs += e.absAngle;
      path += e.dist;
    }
    if (Math.abs(sum) < o.TRIGGER_TURNS * 2 * Math.PI || path < o.MIN_PATH_PX || abs <= 0
      || Math.abs(sum) / abs < o.MIN_CONSISTENCY) return NO_SPIN;
    if (withGaze && !gazeSpreadEnough(s, o)) return NO_SPIN;
    this.reset();
    return { triggered: true, spinDir: sum > 0 ? 1 : -1 };
  }
}

function gazeSpreadEnough(samples, o) {
  let count = 0;
  let gazePath = 0;
  let minX = Infinity;
  let maxX = -Infinity;
  let minY = Infinity;
  let maxY = -Infinity;
  for (const e of samples) {
    if (!e.hasGaze) continue;
    count += 1;
    gazePath += e.gazeDist;
    minX = Math.min(minX, e.gx);
    maxX = Math.max(maxX, e.gx);
    minY = Math.min(minY, e.gy);
    maxY = Math.max(maxY, e.gy);
  }
  return count >= MIN_SAMPLES && gazePath >= o.MIN_GAZE_PATH
    && maxX - minX >= o.MIN_GAZE_AXIS_SPAN && maxY - minY >= o.MIN_GAZE_AXIS_SPAN;
}

export { DIZZY_DETECTOR_DEFAULTS, buildGazeOriginFromRect, DizzySpinDetector };
