// Dance curves while music plays, the end-of-work routine's curves, and the shared floating particles
// (music notes, confetti and the "下班啦!" title) that every species uses.
import { random } from './random.js?v=1';
import { clamp, clamp01 } from './deskMath.js?v=1';
import { createOffWorkTitleElement } from './offWorkTitleArt.js?v=1';

const NOTE_GLYPHS = Object.freeze(['♪', '♫', '♩', '♬']);
const NOTE_COLORS = Object.freeze(['#ffd24c', '#6de6b5', '#ff8fb1', '#78c8ff']);
const CONFETTI_COLORS = Object.freeze(['#ffb830', '#ff6b8b', '#4be3a0', '#5cc4ff', '#ffe156', '#c68dff']);
const SHARED_KINDS = Object.freeze(new Set(['music_note', 'confetti', 'offwork_banner']));
const TITLE_LIFE = 5;
const TITLE_ASPECT = 98 / 296;
const SPARKLE_PLACES = Object.freeze({ star: 'translate(13 21)', comet: 'translate(271 21)' });

const range = (a, b) => a + (b - a) * random();
const pick = (list) => list[Math.min(list.length - 1, Math.floor(random() * list.length))];

function computeMusicGrooveOffsets(flags, out = {}) {
  const f = flags || {};
  const g = clamp01(Number.isFinite(f.musicGroove) ? f.musicGroove : 0);
  const phi = Number.isFinite(f.musicPhase) ? f.musicPhase : 0;
  const b = clamp01(Number.isFinite(f.musicBeatPulse) ? f.musicBeatPulse : 0) * g;
  out.groove = g;
  out.phase = phi;
  if (g <= 0.005) {
    out.groove = 0;
    out.swayZ = 0; out.bobY = 0; out.headPitch = 0; out.headYaw = 0; out.headRoll = 0; out.beatPop = 0;
    out.earBounce = 0; out.tailSwish = 0; out.tailLift = 0;
    return out;
  }
  const s = Math.sin(phi);
  const a = Math.abs(s);
  out.swayZ = s * 0.115 * g;
  out.bobY = (a * 0.055 + 0.048 * b) * g;
  out.headPitch = (-0.055 * a - 0.095 * b) * g;
  out.headYaw = Math.sin(phi / 2) * 0.145 * g;
  out.headRoll = -s * 0.135 * g;
  out.beatPop = b;
  out.earBounce = (0.12 * a + 0.18 * b) * g;
  out.tailSwish = Math.sin(phi + 0.58) * 0.34 * g;
  out.tailLift = (0.075 * a + 0.085 * b) * g;
  return out;
}

const gauss = (t, c, w) => Math.exp(-(((t - c) / w) ** 2));

function computeOffWorkPhaseCurves(flags, out = {}) {
  const f = flags || {};
  out.active = false; out.phase = null; out.blend = 0; out.remindTap = 0; out.cheerT = 0; out.bounce = 0; out.wave = 0; out.happyEyes = false;
  if (!f.offWork) return out;
  const t = (Number.isFinite(f.offWorkElapsedMs) ? f.offWorkElapsedMs : 0) / 1000;
  out.active = true;
  out.phase = f.offWorkPhase || 'wave';
  if (f.offWorkPhase === 'remind') {
    out.blend = Math.min(1, t / 0.22);
    out.remindTap = Math.min(1, gauss(t, 0.55, 0.16) + gauss(t, 1.15, 0.16));
    out.bounce = 0.35 * out.remindTap;
    out.wave = Math.sin(9 * t) * 0.35 * out.blend;
    out.happyEyes = t > 1.75;
  } else if (f.offWorkPhase === 'celebrate') {
    const c = Math.max(0, t - 2.5);
    out.blend = Math.min(1, c / 0.28);
    out.bounce = Math.abs(Math.sin(7.2 * c)) * out.blend;
    out.wave = Math.sin(10.5 * c) * out.blend;
    out.happyEyes = true;
    out.cheerT = c;
  } else {
    const w = clamp01(Number.isFinite(f.offWorkWaveProg) ? f.offWorkWaveProg : 0);
    out.blend = Math.sin((1 - w) * (Math.PI / 2));
    out.cheerT = 0.8 * w;
    out.bounce = 0.18 * out.blend;
    out.wave = Math.sin(4 * Math.PI * w) * out.blend;
    out.happyEyes = out.blend > 0.25;
  }
  return out;
}

function isSharedVfxKind(kind) {
  return SHARED_KINDS.has(kind);
}

function removeParticle(list, rec) {
  rec.el?.remove();
  const i = list.indexOf(rec);
  if (i >= 0) list.splice(i, 1);
}

function spawnSharedVfxParticle(layer, list, request = {}) {
  const kind = request && request.kind;
  if (!isSharedVfxKind(kind) || !layer || !Array.isArray(list)) return false;
  const doc = layer.ownerDocument;
  if (kind === 'music_note') {
    const accent = typeof request.accent === 'string' && /^#[0-9a-fA-F]{6}$/.test(request.accent.trim()) ? request.accent.trim() : null;
    const el = doc.createElement('span');
    el.className = accent ? 'music-note-particle is-accent' : 'music-note-particle';
    el.textContent = pick(NOTE_GLYPHS);
    el.style.color = accent || pick(NOTE_COLORS);
    layer.appendChild(el);
    list.push({
      el, kind, age: 0, life: range(1.45, 1.8), ox: (random() < 0.5 ? -1 : 1) * range(18, 42), oy: range(-4, 6),
      swayAmp: range(8, 17), swayPhase: range(0, Math.PI * 2), scale: accent ? 1.18 : range(0.92, 1.14),
    });
    return true;
  }
  if (kind === 'confetti') {
    const el = doc.createElement('span');
    el.className = 'confetti-particle';
    el.style.background = pick(CONFETTI_COLORS);
    layer.appendChild(el);
    const angle = range(-0.86 * Math.PI, -0.14 * Math.PI);
    const speed = range(44, 92);
    list.push({
      el, kind, age: 0, life: range(1.25, 1.7), ox: range(-14, 14), oy: range(-6, 4), vx: Math.cos(angle) * speed,
      vy: Math.sin(angle) * speed - 18, spin: (random() < 0.5 ? -1 : 1) * range(240, 500), rot0: range(0, 360),
    });
    return true;
  }
  for (const old of list.filter((r) => r.kind === 'offwork_banner')) removeParticle(list, old);
  const { el, glyphs, sparkles } = createOffWorkTitleElement(doc);
  layer.appendChild(el);
  list.push({
    el, kind, age: 0, life: TITLE_LIFE, ox: 0, oy: -18, glyphs, sparkles, seenActiveOffWork: false, dismissing: false,
  });
  return true;
}

const spring = (d) => 1 - Math.exp(-7 * d) * Math.cos(2.15 * Math.PI * d);
const fmt = (v) => (Math.round(v * 100) / 100).toString();

function updateTitle(rec, ax, ay, reduceMotion, { stageWidth = 420, pomoClockRect = null, offWorkPhase = null } = {}) {
  const t = rec.age;
  if (offWorkPhase) rec.seenActiveOffWork = true;
  const ending = (offWorkPhase === 'wave') || (!offWorkPhase && rec.seenActiveOffWork);
  if (ending && !rec.dismissing) {
    rec.dismissing = true;
    rec.life = Math.min(rec.life, t + 0.42);
  }
  const W = clamp(0.46 * stageWidth, 118, 196);
  const H = W * TITLE_ASPECT;
  let cx = ax + rec.ox;
  let bottom = ay + rec.oy;
  cx = clamp(cx, W / 2, Math.max(W / 2, stageWidth - W / 2));
  bottom = Math.max(bottom, H);
  if (pomoClockRect && pomoClockRect.width > 0) {
    const m = 4;
    const c = pomoClockRect;
    const overlaps = cx + W / 2 > c.left - m && cx - W / 2 < c.left + c.width + m && bottom > c.top - m && bottom - H < c.top + c.height + m;
    if (overlaps) bottom = c.top - m >= H ? c.top - m : c.top + c.height + m + H;
  }
  const outLen = rec.dismissing ? 0.42 : 0.62;
  const u = clamp01((t - (rec.life - outLen)) / outLen);
  let opacity;
  let transform;
  if (reduceMotion) {
    opacity = Math.min(1, t / 0.18) * (1 - u ** 1.65);
    transform = `translate3d(${fmt(cx - W / 2)}px, ${fmt(bottom - H)}px, 0)`;
    for (const g of rec.glyphs) g.removeAttribute('transform');
  } else {
    opacity = 1 - u ** 1.65;
    const lift = 3 * Math.sin(1.3 * t) + 9 * u;
    const scale = 1 - 0.14 * u;
    transform = `translate3d(${fmt(cx - W / 2)}px, ${fmt(bottom - H - lift)}px, 0) perspective(420px) `
      + `rotateY(${fmt(Math.sin(2.1 * t) * 7.5)}deg) rotateX(${fmt(Math.cos(1.65 * t) * 4.2)}deg) rotateZ(${fmt(Math.sin(1.45 * t) * 1.6)}deg) scale(${fmt(scale)})`;
    rec.glyphs.forEach((g, k) => {
      const d = clamp01((t - 0.075 * k) / 0.48);
      const sp = spring(d);
      const squash = d < 1 ? 0.1 * Math.sin(Math.PI * d) : 0;
      const tilt = (k % 2 ? 12 : -12) * (1 - sp);
      const drop = -14 * (1 - sp);
      const floatY = d >= 1 ? Math.sin(4.3 * t + k) * 2.3 : 0;
      const wobble = d >= 1 ? Math.sin(3.1 * t + k * 1.7) * 2.2 : 0;
      g.setAttribute('transform', `translate(0 ${fmt(drop + floatY)}) rotate(${fmt(tilt + wobble)}) scale(${fmt(Math.max(0.001, sp * (1 + squash)))} ${fmt(Math.max(0.001, sp * (1 - squash)))})`);
    });
  }
  rec.sparkles.forEach((sEl, i) => {
    const at = i === 0 ? 0.22 : 0.3;
    const d = reduceMotion ? 1 : clamp01((t - at) / 0.3);
    const twinkle = reduceMotion ? 1 : 0.85 + 0.15 * Math.sin(7 * t + i * 2);
    sEl.setAttribute('transform', `${SPARKLE_PLACES[sEl.getAttribute('data-sparkle')] || ''} scale(${fmt(Math.max(0.001, spring(d) * twinkle))})`);
  });
  rec.el.style.width = `${fmt(W)}px`;
  rec.el.style.height = `${fmt(H)}px`;
  rec.el.style.transform = transform;
  rec.el.style.opacity = fmt(clamp01(opacity));
}

function updateSharedVfxParticle(rec, p, ax, ay, reduceMotion, opts = {}) {
  if (!rec || !isSharedVfxKind(rec.kind) || !rec.el) return false;
  if (rec.kind === 'offwork_banner') {
    updateTitle(rec, ax, ay, reduceMotion, opts);
    return true;
  }
  if (rec.kind === 'music_note') {
    const rise = (reduceMotion ? 18 : 54) * p;
    const x = ax + rec.ox + Math.sin(2.2 * Math.PI * p + rec.swayPhase) * rec.swayAmp;
    const y = ay + rec.oy - rise;
    const tilt = Math.sin(2 * Math.PI * p + rec.swayPhase) * 14;
    let s = p < 0.18 ? 0.55 + 0.45 * (p / 0.18) : 1;
    if (p > 0.7) s *= 1 - 0.15 * ((p - 0.7) / 0.3);
    const op = p < 0.12 ? p / 0.12 : 1 - p ** 1.85;
    rec.el.style.transform = `translate3d(${fmt(x)}px, ${fmt(y)}px, 0) rotate(${fmt(tilt)}deg) scale(${fmt(s * rec.scale)})`;
    rec.el.style.opacity = fmt(clamp01(op));
    return true;
  }
  const t = rec.age;
  const x = ax + rec.ox + 0.85 * rec.vx * t;
  const y = ay + rec.oy + rec.vy * t + 0.5 * 82 * t * t;
  const rot = reduceMotion ? rec.rot0 : rec.rot0 + rec.spin * t;
  const op = p < 0.1 ? p / 0.1 : 1 - p ** 2.2;
  rec.el.style.transform = `translate3d(${fmt(x)}px, ${fmt(y)}px, 0) rotate(${fmt(rot)}deg)`;
  rec.el.style.opacity = fmt(clamp01(op));
  return true;
}

export {
  NOTE_GLYPHS, NOTE_COLORS, CONFETTI_COLORS, computeMusicGrooveOffsets, computeOffWorkPhaseCurves, isSharedVfxKind,
  spawnSharedVfxParticle, updateSharedVfxParticle, createOffWorkTitleElement,
};
