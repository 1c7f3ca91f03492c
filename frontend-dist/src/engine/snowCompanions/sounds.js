// The companions' synthesised sounds: seven short recipes of tones and filtered noise on one shared audio
// context, which is suspended 2.5 s after the last sound.
const SUSPEND_AFTER_MS = 2500;
const NOISE_SEED = 0x5041564f;
const WAVES = new Set(['sine', 'triangle', 'square', 'sawtooth']);
const FILTERS = new Set(['lowpass', 'highpass', 'bandpass', 'notch', 'allpass', 'peaking', 'lowshelf', 'highshelf']);

const tone = (wave, f0, f1, offset, duration, gain) => ({ wave, f0, f1, offset, duration, gain });
const noise = (filter, f0, f1, q, offset, duration, gain) => ({ filter, f0, f1, q, offset, duration, gain });

const RECIPES = Object.freeze({
  grab: { tones: [tone('sine', 240, 430, 0, 0.068, 0.036), tone('sine', 660, 720, 0.018, 0.082, 0.018)] },
  poke: { tones: [tone('sine', 460, 640, 0, 0.056, 0.034), tone('triangle', 880, 1020, 0.05, 0.082, 0.025)] },
  parachute: {
    noise: noise('bandpass', 580, 1120, 1.35, 0, 0.14, 0.024),
    tones: [tone('triangle', 340, 520, 0, 0.13, 0.021), tone('sine', 345, 526, 0, 0.13, 0.015), tone('sine', 1396, 1415, 0.044, 0.15, 0.018)],
  },
  cannon: {
    noise: noise('lowpass', 1450, 420, 0.9, 0.006, 0.095, 0.028),
    fallback: tone('triangle', 780, 290, 0.008, 0.055, 0.016),
    tones: [tone('sine', 175, 58, 0, 0.11, 0.05), tone('triangle', 235, 92, 0, 0.068, 0.022)],
  },
  ladder: {
    tones: [tone('triangle', 520, 690, 0, 0.032, 0.024), tone('triangle', 610, 760, 0.042, 0.034, 0.021),
      tone('sine', 1320, 1480, 0.056, 0.14, 0.024), tone('sine', 2640, 2690, 0.064, 0.09, 0.01)],
  },
  gift: {
    tones: [tone('sine', 784, 792, 0, 0.085, 0.026), tone('triangle', 1046, 1058, 0.052, 0.095, 0.028),
      tone('sine', 1568, 1592, 0.104, 0.145, 0.024), tone('sine', 2349, 2380, 0.118, 0.11, 0.011)],
  },
  tree: {
    noise: noise('bandpass', 1180, 680, 1.4, 0, 0.105, 0.022),
    fallback: tone('triangle', 420, 310, 0, 0.065, 0.014),
    tones: [tone('sine', 1396, 1418, 0.028, 0.115, 0.022), tone('sine', 1760, 1790, 0.072, 0.13, 0.024)],
  },
});

const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
const num = (v, fallback) => (typeof v === 'number' && Number.isFinite(v) ? v : fallback);

function readVolume(v) {
  const n = typeof v === 'string' && v.trim() !== '' ? Number(v) : v;
  return typeof n === 'number' && Number.isFinite(n) ? clamp(n, 0, 1) : 0;
}

function volumeFactor(volume) {
  const v = readVolume(volume);
  return v > 0 ? 1.4 * v ** 1.45 : 0;
}

// The host the sounds are made in: `globalThis` in the page, a fake in tests.
const state = { host: globalThis, ctx: null, timer: null, noise: null, noiseRate: 0, exitHooked: false };

function setSoundHost(host) {
  state.host = host || globalThis;
  state.ctx = null;
  state.noise = null;
  state.noiseRate = 0;
  state.exitHooked = false;
  if (state.timer !== null) clearTimeout(state.timer);
  state.timer = null;
}

function getContext() {
  if (state.ctx) return state.ctx;
  const host = state.host;
  const Ctor = host.AudioContext || host.webkitAudioContext;
  if (typeof Ctor !== 'function') return null;
  try {
    state.ctx = new Ctor();
  } catch {
    return null;
  }
  if (!state.exitHooked && typeof host.addEventListener === 'function') {
    state.exitHooked = true;
    const cancel = () => {
      if (state.timer !== null) (host.clearTimeout || clearTimeout)(state.timer);
      state.timer = null;
    };
    host.addEventListener('pagehide', cancel);
    host.addEventListener('beforeunload', cancel);
  }
  return state.ctx;
}

function armSuspend(ctx) {
  const host = state.host;
  const set = host.setTimeout || setTimeout;
  const clear = host.clearTimeout || clearTimeout;
  if (state.timer !== null) clear(state.timer);
  state.timer = set(() => {
    state.timer = null;
    if (ctx.state === 'running') Promise.resolve().then(() => ctx.suspend()).catch(() => {});
  }, SUSPEND_AFTER_MS);
}

const startTime = (ctx) => {
  const t = ctx.currentTime;
  return typeof t === 'number' && Number.isFinite(t) && t >= 0 ? t : 0;
};

function playTone(ctx, spec, factor) {
  const wave = WAVES.has(spec.wave) ? spec.wave : 'sine';
  const f0 = clamp(num(spec.f0, 440), 40, 20000);
  const f1 = clamp(num(spec.f1, f0), 40, 20000);
  const start = startTime(ctx) + clamp(num(spec.offset, 0), 0, 5);
  const duration = clamp(num(spec.duration, 0.06), 0.005, 5);
  const gain = clamp(num(spec.gain * factor, 0.0002), 0.0002, 0.5);
  const end = start + duration;
  const osc = ctx.createOscillator();
  const amp = ctx.createGain();
  osc.type = wave;
  osc.frequency.setValueAtTime(f0, start);
  if (f1 !== f0) osc.frequency.exponentialRampToValueAtTime(f1, end);
  amp.gain.setValueAtTime(0.0001, start);
  amp.gain.linearRampToValueAtTime(gain, start + Math.min(0.008, duration / 4));
  amp.gain.exponentialRampToValueAtTime(0.0001, end);
  osc.connect(amp);
  amp.connect(ctx.destination);
  osc.onended = () => {
    osc.disconnect();
    amp.disconnect();
  };
  osc.start(start);
  osc.stop(end + 0.012);
}

function noiseBuffer(ctx) {
  const rate = clamp(num(ctx.sampleRate, 44100), 8000, 192000);
  if (state.noise && state.noiseRate === rate) return state.noise;
  const length = Math.max(1024, Math.floor(0.22 * rate));
  const buffer = ctx.createBuffer(1, length, rate);
  const data = buffer.getChannelData(0);
  let seed = NOISE_SEED;
  for (let i = 0; i < length; i++) {
    seed = (Math.imul(seed, 1664525) + 1013904223) >>> 0;
    data[i] = ((seed / 0xffffffff) * 2 - 1) * 0.7;
  }
  state.noise = buffer;
  state.noiseRate = rate;
  return buffer;
}

function playNoise(ctx, spec, factor) {
  if (typeof ctx.createBufferSource !== 'function' || typeof ctx.createBiquadFilter !== 'function' ||
    typeof ctx.createGain !== 'function') {
    throw new Error('no filtered noise here');
  }
  const type = FILTERS.has(spec.filter) ? spec.filter : 'bandpass';
  const f0 = clamp(num(spec.f0, 900), 80, 20000);
  const f1 = clamp(num(spec.f1, 500), 80, 20000);
  const q = clamp(num(spec.q, 1.2), 0.0001, 30);
  const start = startTime(ctx) + clamp(num(spec.offset, 0), 0, 5);
  const duration = clamp(num(spec.duration, 0.1), 0.005, 5);
  const gain = clamp(num(spec.gain * factor, 0.0002), 0.0002, 0.5);
  const end = start + duration;
  const source = ctx.createBufferSource();
  source.buffer = noiseBuffer(ctx);
  const filter = ctx.createBiquadFilter();
  const amp = ctx.createGain();
  filter.type = type;
  filter.Q.setValueAtTime(q, start);
  filter.frequency.setValueAtTime(f0, start);
  filter.frequency.exponentialRampToValueAtTime(f1, end);
  amp.gain.setValueAtTime(0.0001, start);
  amp.gain.linearRampToValueAtTime(gain, start + Math.min(0.012, 0.28 * duration));
  amp.gain.exponentialRampToValueAtTime(0.0001, end);
  source.connect(filter);
  filter.connect(amp);
  amp.connect(ctx.destination);
  source.onended = () => {
    source.disconnect();
    filter.disconnect();
    amp.disconnect();
  };
  source.start(start);
  source.stop(end + 0.015);
}

function soundName(event) {
  for (const key of ['kind', 'type', 'name']) {
    const v = event[key];
    if (typeof v === 'string' && v !== '') return v;
  }
  return '';
}

// Plays one companion sound event; answers whether a sound was started.
function playSnowCompanionSfx(event, { soundEnabled = true, soundVolume = 0.7 } = {}) {
  if (!event || typeof event !== 'object' || event.userInitiated !== true || soundEnabled !== true) return false;
  const recipe = RECIPES[soundName(event)];
  if (!recipe || !Object.prototype.hasOwnProperty.call(RECIPES, soundName(event))) return false;
  const factor = volumeFactor(soundVolume);
  if (!(factor > 0)) return false;
  try {
    const ctx = getContext();
    if (!ctx || ctx.state === 'closed') return false;
    if (ctx.state === 'suspended') Promise.resolve().then(() => ctx.resume()).catch(() => {});
    armSuspend(ctx);
    if (recipe.noise) {
      try {
        playNoise(ctx, recipe.noise, factor);
      } catch {
        if (recipe.fallback) playTone(ctx, recipe.fallback, factor);
      }
    }
    for (const t of recipe.tones) playTone(ctx, t, factor);
    return true;
  } catch {
    return false;
  }
}

export { RECIPES as SNOW_COMPANION_SFX_RECIPES, playSnowCompanionSfx, setSoundHost, volumeFactor };
