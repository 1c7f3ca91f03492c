// Keystroke sounds: the switch presets, the tail's strikes, and the piano, meow, bubble and woodfish voices.
import { resolveClickGainScale } from '../defaultPetConfig.js?v=1';
import { jitter, random } from '../random.js?v=1';
import { formantBank, fp, makeFilter, playSnap, playVoice, sec, withGraph } from './voiceKit.js?v=1';

const MIN_KEY_SOUND_PITCH = 0.75;
const MAX_KEY_SOUND_PITCH = 1.25;
const PIANO_MAX_POLYPHONY = 10;
const MEOW_MAX_POLYPHONY = 4;
const PIANO_FADE_MS = 25;
const MEOW_FADE_MS = 18;
const MEOW_NOTES = Object.freeze([659.25, 739.99, 830.61, 880, 987.77]);
const PRIVACY_MELODY = Object.freeze([60, 62, 64, 67, 69, 72, 69, 67, 64, 62]);
const HASHED_NOTES = Object.freeze([52, 55, 57, 60, 62, 64, 67, 69, 72, 74, 76, 79, 81, 84]);

const body = (wave, f0, f1, sweep, gain, a, len, delay = 0) => ({ wave, f0, f1, sweep, gain, a, len, delay });
const snapOf = (hz, q, gain, len, delay = 0) => ({ hz, q, gain, len, delay });
const clickOf = (f0, f1, len, gain) => ({ f0, f1, len, gain });
const overtoneOf = (wave, f0, f1, sweep, gain, len) => ({ wave, f0, f1, sweep, gain, len });

const KEY_SOUND_PRESETS = Object.freeze({
  thock: { body: body('triangle', 222, 78, 44, 0.135, 5, 50), snap: snapOf(2350, 2.2, 0.068, 12), jitter: 24 },
  brown: { body: body('triangle', 265, 105, 36, 0.118, 4, 44, 4), bump: snapOf(1680, 3.1, 0.056, 8.5), snap: snapOf(2550, 2.4, 0.062, 10, 4), jitter: 26 },
  blue: { body: body('triangle', 295, 122, 32, 0.105, 3, 38, 5), bump: snapOf(4250, 4.4, 0.108, 9), click: clickOf(3150, 1850, 9.5, 0.078), snap: snapOf(3350, 3, 0.062, 10, 5), jitter: 32 },
  crisp: { body: body('triangle', 460, 215, 24, 0.108, 2, 30, 2), bump: snapOf(4850, 4.8, 0.118, 6.5), click: clickOf(3850, 2450, 6.5, 0.086), overtone: overtoneOf('sine', 1140, 640, 18, 0.062, 22), snap: snapOf(3680, 3.6, 0.082, 8, 2.5), jitter: 28 },
  red: { body: body('sine', 196, 86, 38, 0.122, 5.5, 44), snap: snapOf(1760, 1.65, 0.048, 9.5), jitter: 18 },
  mahjong: { body: body('triangle', 342, 148, 42, 0.132, 4, 52), overtone: overtoneOf('sine', 690, 315, 32, 0.072, 38), snap: snapOf(2880, 3.6, 0.078, 11, 1), jitter: 22 },
  silent: { body: body('sine', 152, 66, 34, 0.064, 7, 40), snap: snapOf(1180, 1.15, 0.022, 10), jitter: 12 },
  meow: { special: 'meow', body: body('sawtooth', 740, 620, 180, 0.12, 20, 185), snap: snapOf(2550, 3.2, 0.012, 18), jitter: 24 },
  bubble: { special: 'bubble', body: body('sine', 360, 1020, 44, 0.14, 4, 48), snap: snapOf(2650, 3.4, 0.035, 6, 6), jitter: 35 },
  woodfish: { special: 'woodfish', body: body('sine', 545, 510, 68, 0.145, 2.5, 75), overtone: overtoneOf('sine', 1065, 1010, 44, 0.056, 48), snap: snapOf(1850, 3.2, 0.058, 9), jitter: 16 },
  piano: { special: 'piano', body: body('triangle', 523.25, 523.25, 380, 0.14, 3, 380), snap: snapOf(1650, 2.1, 0.026, 9), jitter: 0 },
});

const PIANO_KEY_MAP = Object.freeze({
  KeyZ: 48, KeyX: 50, KeyC: 52, KeyV: 55, KeyB: 57, KeyN: 60, KeyM: 62, Comma: 64, Period: 67, Slash: 69,
  KeyA: 60, KeyS: 62, KeyD: 64, KeyF: 67, KeyG: 69, KeyH: 72, KeyJ: 74, KeyK: 76, KeyL: 79, Semicolon: 81, Quote: 84,
  KeyQ: 62, KeyW: 64, KeyE: 67, KeyR: 69, KeyT: 72, KeyY: 74, KeyU: 76, KeyI: 79, KeyO: 81, KeyP: 84, BracketLeft: 86,
  BracketRight: 88, Backslash: 79, Backquote: 64, Digit1: 67, Digit2: 69, Digit3: 72, Digit4: 74, Digit5: 76, Digit6: 79,
  Digit7: 81, Digit8: 84, Digit9: 86, Digit0: 88, Minus: 91, Equal: 93, Tab: 55, CapsLock: 52, ShiftLeft: 48,
  ShiftRight: 57, ControlLeft: 48, ControlRight: 55, AltLeft: 50, AltRight: 57, MetaLeft: 52, MetaRight: 60, Escape: 55,
  ArrowLeft: 64, ArrowDown: 67, ArrowUp: 72, ArrowRight: 76, Home: 72, End: 60, PageUp: 79, PageDown: 62, Insert: 74,
  F1: 72, F2: 74, F3: 76, F4: 79, F5: 81, F6: 84, F7: 86, F8: 88, F9: 91, F10: 93, F11: 88, F12: 91, Numpad0: 60,
  Numpad1: 62, Numpad2: 64, Numpad3: 67, Numpad4: 69, Numpad5: 72, Numpad6: 74, Numpad7: 76, Numpad8: 79, Numpad9: 81,
  NumpadDecimal: 64, NumpadAdd: 76, NumpadSubtract: 62, NumpadMultiply: 81, NumpadDivide: 69,
});

const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
const midiHz = (m) => 440 * Math.pow(2, (m - 69) / 12);
const isPrivateCode = (code) => code === null || code === undefined || code === '' || code === 'KeyGeneric' || code === 'Unknown';

// 32-bit FNV-1a of a text.
function fnv1a(text) {
  let h = 0x811c9dc5;
  for (let i = 0; i < text.length; i += 1) {
    h ^= text.charCodeAt(i);
    h = Math.imul(h, 0x01000193) >>> 0;
  }
  return h >>> 0;
}

function clampKeySoundPitch(pitch) {
  if (typeof pitch !== 'number' || !Number.isFinite(pitch)) return 1;
  return clamp(Math.round(pitch / 0.05) * 0.05, MIN_KEY_SOUND_PITCH, MAX_KEY_SOUND_PITCH);
}

function resolveKeySoundPreset(id) {
  const key = Object.prototype.hasOwnProperty.call(KEY_SOUND_PRESETS, id) ? id : 'thock';
  return { id: key, ...KEY_SOUND_PRESETS[key] };
}

// Polyphony: the oldest voices still sounding fade out when a new one would exceed the limit.
const pianoVoices = [];
const meowVoices = [];

function admitVoice(list, limit, fadeMs, ctx, voice) {
  const now = ctx.currentTime;
  for (let i = list.length - 1; i >= 0; i -= 1) if (list[i].end <= now) list.splice(i, 1);
  while (list.length >= limit) {
    const old = list.shift();
    const g = old.env.gain;
    g.cancelScheduledValues(now);
    g.setValueAtTime(Math.max(0.0008, g.value), now);
    g.exponentialRampToValueAtTime(0.0008, now + sec(fadeMs));
    for (const src of old.sources) {
      try {
        src.stop(now + sec(fadeMs) + 0.005);
      } catch {
        // already stopped
      }
    }
  }
  if (voice) list.push(voice);
}

let privacyStep = 0;

function resolvePianoKeySpec(code, { heavy = false, isSpace = false, pitchOffset = 0, fallbackStep } = {}) {
  let notes;
  let kind;
  let seed;
  if (code === 'Space' || isSpace) {
    notes = [{ midi: 48, at: 0, gain: 0.92 }, { midi: 55, at: 16, gain: 0.72 }];
    kind = 'space_dyad';
  } else if (code === 'Enter' || code === 'NumpadEnter') {
    notes = [{ midi: 60, at: 0, gain: 0.78 }, { midi: 64, at: 22, gain: 0.72 }, { midi: 67, at: 44, gain: 0.68 }];
    kind = 'enter_triad';
  } else if (code === 'Backspace' || code === 'Delete') {
    notes = [{ midi: 62, at: 0, gain: 0.74 }];
    kind = 'backspace_damped';
  } else if (isPrivateCode(code)) {
    const step = Number.isInteger(fallbackStep) ? fallbackStep : privacyStep;
    privacyStep = step + (pitchOffset > 0 ? 2 : 1);
    notes = [{ midi: PRIVACY_MELODY[((step % 10) + 10) % 10], at: 0, gain: 0.96 }];
    kind = 'privacy_melody';
  } else if (Object.prototype.hasOwnProperty.call(PIANO_KEY_MAP, code)) {
    notes = [{ midi: PIANO_KEY_MAP[code], at: 0, gain: 1 }];
    kind = 'note';
  } else {
    notes = [{ midi: HASHED_NOTES[fnv1a(String(code)) % HASHED_NOTES.length], at: 0, gain: 0.96 }];
    kind = 'hashed';
  }
  if (heavy && notes.length === 1) {
    notes = [{ ...notes[0], midi: Math.max(48, notes[0].midi - 12), gain: notes[0].gain * 1.08 }];
  }
  const damped = kind === 'backspace_damped';
  const m = notes[0].midi;
  seed = kind === 'privacy_melody' ? 17 * m : fnv1a(String(code));
  const t = clamp((m - 48) / 36, 0, 1);
  const offset = ((seed % 9) - 4) * 22;
  const decayMul = damped ? 0.52 : (heavy ? 1.12 : 1);
  return {
    kind, notes, damped, heavy: !!heavy,
    register: m < 60 ? 'low' : (m < 72 ? 'mid' : 'high'),
    detuneCents: ((seed % 5) - 2) * 1.1,
    cutoff: Math.max(1050, Math.round((1650 + 2450 * t + offset) * (damped ? 0.72 : 1))),
    decay: clamp((0.47 - 0.16 * t) * decayMul, 0.18, 0.56),
    h2: 0.34 - 0.12 * t,
    h3: 0.04 + 0.09 * t,
    feltHz: 1050 + 1500 * t,
    feltGain: damped ? 0.016 : 0.022 + 0.009 * t,
  };
}

const REGISTER_FACTOR = { low: 0.92, mid: 1, high: 0.88 };

function playPianoSpec(graph, t0, scale, spec, pitch) {
  for (const note of spec.notes) {
    const f = Math.max(82, midiHz(note.midi) * pitch);
    const decayMs = spec.decay * 1000;
    const at = note.at;
    const voice = playVoice(graph, t0, scale, {
      at, wave: 'triangle', f: [[f, 0]], pk: 0.145 * note.gain * REGISTER_FACTOR[spec.register], cap: 0.46,
      a: 3.2, env: [[0.42, 0.38 * decayMs]], e: decayMs, stop: 35,
      filters: [{ type: 'lowpass', q: 0.95, f: [[clamp(1.45 * spec.cutoff * pitch, 900, 9500), 0], [clamp(0.85 * spec.cutoff * pitch, 650, 6800), Math.min(110, 0.35 * decayMs)]] }],
      partials: [
        { ratio: 2, wave: 'sine', level: spec.h2, cents: spec.detuneCents },
        { ratio: 3, wave: 'sine', level: spec.h3, cents: -0.7 * spec.detuneCents },
      ],
    });
    playSnap(graph, t0, scale, [clamp(spec.feltHz * pitch, 700, 5200), 1.8, spec.feltGain * note.gain, spec.damped ? 7 : 9.5], at);
    admitVoice(pianoVoices, PIANO_MAX_POLYPHONY, PIANO_FADE_MS, graph.ctx, voice);
  }
}

let meowCounter = 0;

function resolveMeowKeySpec(code, { heavy = false, isSpace = false, pitchOffset = 0, pitchMul = 1, cursor, jitter: given } = {}) {
  let index;
  if (Number.isInteger(cursor)) index = cursor;
  else if (!isPrivateCode(code)) index = fnv1a(String(code));
  else index = meowCounter++;
  const shift = pitchOffset > 0 ? 2 : (pitchOffset < 0 ? 4 : 0);
  const note = MEOW_NOTES[(index + shift) % 5];
  const j = typeof given === 'number' && Number.isFinite(given) ? clamp(given, -0.04, 0.04) : ((index % 7) - 3) * 0.011;
  const space = code === 'Space' || isSpace;
  const pitch = typeof pitchMul === 'number' && Number.isFinite(pitchMul) ? pitchMul : 1;
  const p = Math.max(460, note * (space ? 0.87 : (heavy ? 0.91 : 1)) * (1 + j) * pitch);
  return {
    note, jitter: j, base: p, pitch, heavy: !!heavy, isSpace: space,
    length: space ? 0.235 : (heavy ? 0.21 : 0.178),
    attack: space ? 0.026 : (heavy ? 0.023 : 0.019),
    start: Math.max(420, 0.93 * p),
    peakHz: Math.max(520, p * (space ? 1.18 : 1.16)),
    endHz: Math.max(360, p * (space ? 0.76 : 0.79)),
    vibratoHz: space ? 6 : 6.6,
  };
}

function playMeowSpec(graph, t0, scale, spec) {
  const { ctx } = graph;
  const L = spec.length * 1000;
  const A = spec.attack * 1000;
  const x = 0.88 + 0.12 * spec.pitch;
  const path = [[spec.start, 0], [spec.peakHz, 0.34 * L], [spec.endHz, L]];
  // The sawtooth goes through a low-pass into both formants; the sine joins it after them.
  const routed = [];
  const mainRoute = (head) => {
    const bank = formantBank(graph, t0, [
      [[[430 * x, 0], [920 * x, 0.44 * L], [560 * x, L]], 3, 0.76],
      [[[2520 * x, 0], [1660 * x, 0.44 * L], [1120 * x, L]], 3.8, 0.95],
    ], head);
    const lowpass = makeFilter(ctx, t0, { type: 'lowpass', f: Math.min(4400, 3600 * spec.pitch), q: 0.7 });
    lowpass.connect(bank.input);
    routed.push(lowpass, ...bank.nodes);
    return lowpass;
  };
  const voice = playVoice(graph, t0, scale, {
    wave: 'sawtooth', f: path, pk: spec.heavy ? 0.165 : 0.145, cap: 0.42, a: A, aLevel: 0.55,
    env: [[1, 0.34 * L], [0.68, 0.68 * L]], e: L, stop: 10,
    filters: [{ type: 'lowpass', f: Math.min(4600, 3800 * spec.pitch), q: 0.7 }],
    partials: [{ ratio: 1, wave: 'sine', level: 0.28 }],
    vib: { hz: spec.vibratoHz, depth: [[0.0001, 0], [0.013 * spec.base, 0.44 * L], [0.013 * spec.base * 0.65, L]] },
    mainRoute, extraNodes: routed,
  });
  if (!voice) return;
  // Breath: the noise through a band-pass, fading by 72 % of the length.
  const breath = ctx.createBufferSource();
  breath.buffer = graph.noise;
  breath.loop = true;
  const bp = ctx.createBiquadFilter();
  bp.type = 'bandpass';
  bp.frequency.setValueAtTime(Math.min(4200, 2650 * spec.pitch), t0);
  bp.Q.setValueAtTime(2.6, t0);
  const bg = ctx.createGain();
  bg.gain.setValueAtTime(0.0008, t0);
  bg.gain.exponentialRampToValueAtTime(Math.max(0.0015, Math.min(0.04, 0.011 * scale)), t0 + 1.1 * spec.attack);
  bg.gain.exponentialRampToValueAtTime(0.0008, t0 + 0.72 * spec.length);
  breath.connect(bp);
  bp.connect(bg);
  bg.connect(graph.out);
  breath.onended = () => [breath, bp, bg].forEach((n) => { try { n.disconnect(); } catch { /* gone */ } });
  breath.start(t0);
  breath.stop(t0 + 0.78 * spec.length);
  admitVoice(meowVoices, MEOW_MAX_POLYPHONY, MEOW_FADE_MS, ctx, voice);
}

function playBubbleVoice(graph, t0, scale, { k = 0, pitch = 1, heavy = false, isSpace = false }) {
  const j = jitter(24);
  let from = 355 + 28 * k + j;
  let to = 1040 + 42 * k + 1.4 * j;
  let glide = 46;
  if (heavy) [from, to, glide] = isSpace ? [235, 760, 68] : [275, 860, 58];
  playVoice(graph, t0, scale, {
    wave: 'sine', f: fp(Math.max(150, from * pitch), Math.max(380, to * pitch), glide),
    pk: heavy ? 0.168 : 0.142, cap: 0.56, a: 5, e: glide,
  });
  playSnap(graph, t0, scale, [Math.max(900, (2650 + 120 * k + 4 * j) * pitch), 3.4, heavy ? 0.042 : 0.032, 6.5], 6);
}

function playWoodfishVoice(graph, t0, scale, { k = 0, pitch = 1, heavy = false, isSpace = false }) {
  const j = jitter(9);
  const base = heavy ? (isSpace ? 390 : 445) : 545;
  const f = Math.max(240, (base + 16 * k + j) * pitch);
  const L = heavy ? (isSpace ? 115 : 95) : 76;
  const peaking = { type: 'peaking', f: 1.9 * f, q: 2.6, gainDb: 3.2 };
  playVoice(graph, t0, scale, { wave: 'sine', f: fp(1.03 * f, 0.96 * f, L), pk: heavy ? 0.175 : 0.148, cap: 0.62, a: 2.5, e: L, filters: [peaking] });
  playVoice(graph, t0, scale, { wave: 'sine', f: fp(1.98 * f, 1.88 * f, 0.6 * L), pk: heavy ? 0.072 : 0.058, cap: 0.32, a: 2, e: 0.62 * L, filters: [peaking] });
  playSnap(graph, t0, scale, [Math.max(600, (1880 + 80 * k + 4 * j) * pitch), 3.1, heavy ? 0.074 : 0.056, 9]);
}

function playSpecialVoice(graph, t0, scale, preset, { k, pitch, heavy, isSpace, code }) {
  if (preset.special === 'piano') {
    playPianoSpec(graph, t0, scale, resolvePianoKeySpec(code, { heavy, isSpace, pitchOffset: k }), pitch);
  } else if (preset.special === 'meow') {
    playMeowSpec(graph, t0, scale, resolveMeowKeySpec(code, { heavy, isSpace, pitchOffset: k, pitchMul: pitch, jitter: (random() * 2 - 1) * 0.0275 }));
  } else if (preset.special === 'bubble') {
    playBubbleVoice(graph, t0, scale, { k, pitch, heavy, isSpace });
  } else {
    playWoodfishVoice(graph, t0, scale, { k, pitch, heavy, isSpace });
  }
}

// The switch-style thock of a (possibly tail-modified) preset.
function playThockParts(graph, t0, scale, preset, k, s, p) {
  const { bump, click, body: b, overtone, snap, sub } = preset;
  if (bump) playSnap(graph, t0, scale, [(bump.hz + 110 * k + 6 * p) * s, bump.q, bump.gain, bump.len]);
  if (click) {
    playVoice(graph, t0, scale, { wave: 'triangle', f: fp((click.f0 + 8 * p) * s, Math.max(400, click.f1 * s), click.len), pk: click.gain, cap: 0.45, a: 1.4, e: click.len });
  }
  playVoice(graph, t0, scale, {
    at: b.delay, wave: b.wave, f: fp(Math.max(45, (b.f0 + 18 * k + p) * s), Math.max(32, b.f1 * s), b.sweep),
    pk: b.gain, cap: b.cap ?? 0.72, a: b.a, e: b.len,
  });
  if (overtone) {
    playVoice(graph, t0, scale, {
      wave: overtone.wave, f: fp(Math.max(120, (overtone.f0 + 1.6 * p) * s), Math.max(90, overtone.f1 * s), overtone.sweep),
      pk: overtone.gain, cap: 0.45, a: 3, e: overtone.len,
    });
  }
  if (sub) {
    playVoice(graph, t0, scale, {
      wave: 'sine', f: fp(sub.f0, sub.f1, sub.glide), pk: sub.gain, a: 6, e: sub.glide,
      filters: [{ type: 'lowpass', f: fp(sub.lp0, 120, sub.glide) }],
    });
  }
  playSnap(graph, t0, scale, [Math.max(400, (snap.hz + 140 * k + 8 * p) * s), snap.q, snap.gain, snap.len], snap.delay);
}

function playKeyThock(enabled, pitchStep = 0, volume = 0.7, preset = 'thock', pitch = 1, keyCode = null) {
  const scale = resolveClickGainScale(enabled, volume);
  withGraph('playKeyThock', scale, (graph, t0) => {
    const p = resolveKeySoundPreset(preset);
    const s = clampKeySoundPitch(pitch);
    const k = Number.isFinite(pitchStep) ? pitchStep : 0;
    if (p.special) playSpecialVoice(graph, t0, scale, p, { k, pitch: s, heavy: false, isSpace: keyCode === 'Space', code: keyCode });
    else playThockParts(graph, t0, scale, p, k, s, jitter(p.jitter / 2));
  });
}

function resolveTailKeySoundParams(preset, { heavy = false, isSpace = false } = {}) {
  const src = typeof preset === 'object' && preset ? preset : resolveKeySoundPreset(preset);
  const space = heavy && isSpace;
  const pick = (light, h, sp = h) => (space ? sp : (heavy ? h : light));
  const silent = src.id === 'silent';
  const b = src.body;
  const out = {
    id: src.id, jitter: src.jitter * 0.7,
    body: {
      ...b, f0: b.f0 * pick(0.88, 0.78, 0.72), f1: b.f1 * pick(0.82, 0.68), sweep: b.sweep * pick(1.2, 1.65, 1.85),
      gain: Math.min(0.68, b.gain * (silent ? pick(0.92, 1.04, 1.08) : pick(0.92, 1.18, 1.32))),
      len: b.len * pick(1.2, 1.7, 1.9), cap: 0.68,
    },
    snap: {
      ...src.snap, hz: Math.max(380, src.snap.hz * pick(0.96, 0.92, 0.84)),
      gain: src.snap.gain * (silent && heavy ? 1.05 : pick(0.92, 1.22)), len: src.snap.len * pick(1.05, 1.25),
    },
  };
  const gainMul = pick(0.92, 1.12);
  if (src.bump) out.bump = { ...src.bump, hz: src.bump.hz * pick(0.96, 0.92), gain: src.bump.gain * gainMul };
  if (src.click) out.click = { ...src.click, f0: src.click.f0 * pick(0.98, 0.94), f1: src.click.f1 * pick(0.98, 0.94), gain: src.click.gain * gainMul };
  if (src.overtone) {
    const o = src.overtone;
    const f = pick(0.92, 0.86);
    out.overtone = { ...o, f0: o.f0 * f, f1: o.f1 * f, gain: o.gain * gainMul, sweep: o.sweep * pick(1.05, 1.25), len: o.len * pick(1.05, 1.25) };
  }
  if (heavy) {
    out.sub = {
      f0: isSpace ? 84 : 94, f1: 34, glide: isSpace ? 98 : 88, lp0: isSpace ? 420 : 500,
      gain: silent ? 0.022 : (isSpace ? 0.095 : 0.072) * out.body.gain / 0.135,
    };
  }
  return out;
}

function playTail(name, enabled, heavy, isSpace, volume, pitch, preset) {
  const scale = resolveClickGainScale(enabled, volume);
  withGraph(name, scale, (graph, t0) => {
    const tail = resolveTailKeySoundParams(resolveKeySoundPreset(preset), { heavy, isSpace });
    playThockParts(graph, t0, scale, tail, 0, clampKeySoundPitch(pitch), jitter(tail.jitter / 2));
  });
}

function playTailTapThock(enabled, volume = 0.7, pitch = 1, preset = 'thock') {
  playTail('playTailTapThock', enabled, false, false, volume, pitch, preset);
}

function playHeavyTailSlam(enabled, isSpace = false, volume = 0.7, pitch = 1, preset = 'thock') {
  playTail('playHeavyTailSlam', enabled, true, !!isSpace, volume, pitch, preset);
}

function playTailDeskThump(enabled, volume = 0.7) {
  const scale = resolveClickGainScale(enabled, volume);
  withGraph('playTailDeskThump', scale, (graph, t0) => {
    playVoice(graph, t0, scale, {
      wave: 'triangle', f: fp(116 + jitter(7), 46, 80), pk: 0.115, cap: 0.45, a: 8, e: 92,
      filters: [{ type: 'lowpass', f: fp(300, 95, 85) }],
    });
    playSnap(graph, t0, scale, [620, 1.4, 0.032, 22]);
  });
}

function playPianoPreviewArpeggio(enabled, volume = 0.7, pitch = 1) {
  const scale = resolveClickGainScale(enabled, volume);
  withGraph('playPianoPreviewArpeggio', scale, (graph, t0) => {
    const s = clampKeySoundPitch(pitch);
    [['KeyH', 0], ['KeyK', 75], ['KeyL', 150]].forEach(([code, at]) => {
      playPianoSpec(graph, t0 + sec(at), scale, resolvePianoKeySpec(code), s);
    });
  });
}

export {
  MIN_KEY_SOUND_PITCH, MAX_KEY_SOUND_PITCH, PIANO_MAX_POLYPHONY, MEOW_MAX_POLYPHONY, MEOW_NOTES, PRIVACY_MELODY,
  KEY_SOUND_PRESETS, PIANO_KEY_MAP, clampKeySoundPitch, resolveKeySoundPreset, resolveTailKeySoundParams,
  resolvePianoKeySpec, resolveMeowKeySpec, playKeyThock, playTailTapThock, playHeavyTailSlam, playTailDeskThump,
  playPianoPreviewArpeggio,
};
