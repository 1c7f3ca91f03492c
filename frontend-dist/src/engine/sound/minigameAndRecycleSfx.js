// Minigame, workshop and file-recycling sounds, written with a small tone / sequence / noise builder.
import { resolveAudioGainScale } from '../defaultPetConfig.js?v=1';
import { random } from '../random.js?v=1';
import { disconnectAfterStop } from './audioContextCore.js?v=1';
import { fp, makeFilter, playScore, sec, setPath, withGraph } from './voiceKit.js?v=1';
import { ownValue } from '../storeUtils.js?v=1';

const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
const num = (v, fallback) => (typeof v === 'number' && Number.isFinite(v) ? v : fallback);

// Builder defaults of a tone: release is its end, the oscillator stops 20 ms later.
const TONE = { pk: 0.04, minPeak: 0.0012, a: 10, release: 150, endGain: 0.0006, stop: 20 };
const tone = (spec) => {
  const t = { ...TONE, ...spec };
  return { ...t, e: t.release, filters: t.filter ? [t.filter] : t.filters };
};
const seq = (notes, common) => notes.map((n) => tone({ ...common, ...n }));
const lowpass = (f) => ({ type: 'lowpass', f, q: 0.7 });
const steady = (hz) => [[hz, 0]];

const shapedBuffers = new WeakMap();

// A noise buffer shaped by `shape` (x in 0..1), cached per context by name, rate and length.
function shapedNoise(ctx, name, lengthMs, shape) {
  let cache = shapedBuffers.get(ctx);
  if (!cache) shapedBuffers.set(ctx, (cache = new Map()));
  const n = Math.max(1, Math.floor(sec(lengthMs) * ctx.sampleRate));
  const key = `${name}:${ctx.sampleRate}:${n}`;
  if (!cache.has(key)) {
    const buf = ctx.createBuffer(1, n, ctx.sampleRate);
    const data = buf.getChannelData(0);
    for (let i = 0; i < n; i += 1) data[i] = (random() * 2 - 1) * shape(i / n);
    cache.set(key, buf);
  }
  return cache.get(key);
}

// A noise burst: {name, length, shape, band: {f (path), q}, pk, a, at}; without an attack it starts at its peak.
function noiseBurst(graph, t0, scale, { name, length, shape = (x) => 1 - x, band = { f: [[1600, 0]], q: 1 }, pk, a, at = 0 }) {
  const { ctx, out } = graph;
  const start = t0 + sec(at);
  const peak = Math.max(0.0012, pk * scale);
  const src = ctx.createBufferSource();
  src.buffer = shapedNoise(ctx, name, length, shape);
  const filter = makeFilter(ctx, start, { type: 'bandpass', f: band.f, q: band.q });
  const gain = ctx.createGain();
  if (a) {
    gain.gain.setValueAtTime(0.001, start);
    gain.gain.exponentialRampToValueAtTime(peak, start + sec(a));
  } else {
    gain.gain.setValueAtTime(peak, start);
  }
  gain.gain.exponentialRampToValueAtTime(0.0005, start + sec(length));
  src.connect(filter);
  filter.connect(gain);
  gain.connect(out);
  disconnectAfterStop(src, [filter, gain]);
  src.start(start);
  src.stop(start + sec(length) + 0.02);
}

// A sparkle: the shared noise through a high-pass, 4 ms attack, 32 ms long.
function sparkle(graph, t0, scale, hz, pk, at = 0) {
  const { ctx, out, noise } = graph;
  const start = t0 + sec(at);
  const src = ctx.createBufferSource();
  src.buffer = noise;
  src.loop = true;
  const hp = makeFilter(ctx, start, { type: 'highpass', f: hz, q: 0.7 });
  const gain = ctx.createGain();
  setPath(gain.gain, start, [[0.001, 0], [Math.max(0.0012, pk * scale), 4], [0.0005, 32]]);
  src.connect(hp);
  hp.connect(gain);
  gain.connect(out);
  disconnectAfterStop(src, [hp, gain]);
  src.start(start);
  src.stop(start + sec(36));
}

// A recipe (enabled, ...`args` variant arguments, volume) at the pet scale with an optional floor;
// its body gets (graph, t0, scale, ...variant arguments).
// (enabled, ...the body's arguments, volume): the volume follows the body's `args` arguments.
const recipe = (name, floor, defaultVolume, args, body) => recipeWithVolumeAt(name, floor, defaultVolume, args, body);

// (enabled, ...arguments) with the volume at position `at` among them, the others going to the body in order.
const recipeWithVolumeAt = (name, floor, defaultVolume, at, body) => (enabled, ...rest) => {
  const volume = rest[at] === undefined ? defaultVolume : rest[at];
  const scale = resolveAudioGainScale(enabled, volume, floor);
  withGraph(name, scale, (g, t0) => body(g, t0, scale, ...rest.filter((_, i) => i !== at)));
};

const playFishingCastWhoosh = recipe('playFishingCastWhoosh', 0, 0.7, 0, (g, t0, s) => playScore(g, t0, s, [
  tone({ wave: 'sine', f: [[240, 0], [680, 140], [320, 240]], pk: 0.045, a: 50, release: 250 }),
  { snap: [1650, 1.4, 0.036, 45], at: 20 },
]));

const playFishingSplash = recipe('playFishingSplash', 0, 0.7, 1, (g, t0, s, size = 0.7) => {
  const z = clamp(num(size, 0.7), 0.4, 1.3);
  playScore(g, t0, s, [
    tone({ wave: 'sine', f: [[190 * z, 0], [520 * z, 75], [240, 140]], pk: 0.058 * z, a: 15, release: 160 }),
    { snap: [1180, 1.1, 0.048 * z, 38] },
  ]);
});

const playFishingNibble = recipe('playFishingNibble', 0, 0.7, 0, (g, t0, s) => playScore(g, t0, s, [
  tone({ wave: 'sine', f: fp(340, 580, 65), pk: 0.042, a: 10, release: 90 }),
]));

const playFishingBiteAlert = recipe('playFishingBiteAlert', 0.25, 0.7, 0, (g, t0, s) => playScore(g, t0, s, [
  { snap: [1380, 1, 0.075, 45] },
  ...seq([{ f: steady(783.99), release: 120 }, { at: 85, f: steady(1174.66), release: 190 }], { wave: 'triangle', pk: 0.078, a: 9 }),
]));

const playFishingReelTick = recipe('playFishingReelTick', 0, 0.7, 1, (g, t0, s, tension = 0.5) => {
  const f = 420 + 340 * clamp(num(tension, 0.5), 0, 1);
  playScore(g, t0, s, [tone({ wave: 'triangle', f: fp(f, 0.58 * f, 24), pk: 0.026, a: 4, release: 28 })]);
});

const CATCH_NOTES = {
  legendary: [523.25, 659.25, 783.99, 1046.5, 1318.5],
  epic: [523.25, 659.25, 783.99, 1046.5],
  other: [587.33, 739.99, 880],
};

// (enabled, rarity, volume, {isShiny, isGiant})
const playFishingCatchFanfare = recipeWithVolumeAt('playFishingCatchFanfare', 0.25, 0.7, 1, (g, t0, s, rarity = 'common', { isShiny = false, isGiant = false } = {}) => {
  const notes = ownValue(CATCH_NOTES, rarity) || CATCH_NOTES.other;
  const score = notes.map((hz, i) => tone({
    wave: i === notes.length - 1 ? 'triangle' : 'sine', at: 80 * i, f: steady(hz), pk: 0.068, a: 12, release: 280 + 40 * i,
  }));
  if (isShiny) score.push(...[1396.91, 1760, 2093, 2637.02].map((hz, i) => tone({ wave: 'sine', at: 140 + 65 * i, f: steady(hz), pk: 0.042, release: 340 })));
  if (isGiant) score.push(...[196, 293.66].map((hz, i) => tone({ wave: 'triangle', at: 40 * i, f: steady(hz), pk: 0.052, a: 25, release: 440 })));
  playScore(g, t0, s, score);
});

const playFishingEscapePlop = recipe('playFishingEscapePlop', 0, 0.7, 0, (g, t0, s) => playScore(g, t0, s, [
  tone({ wave: 'sine', f: fp(340, 145, 180), pk: 0.048, a: 15, release: 220 }),
]));

const playAquariumFeedPlop = recipe('playAquariumFeedPlop', 0, 0.65, 0, (g, t0, s) => playScore(g, t0, s, seq(
  [{ f: fp(440, 720, 75) }, { at: 55, f: fp(520, 860, 80) }], { wave: 'sine', pk: 0.032, a: 8 },
)));

const INGREDIENT_NOTES = [523.25, 587.33, 659.25, 783.99, 880, 1046.5];

const playRestaurantIngredientPop = recipe('playRestaurantIngredientPop', 0, 0.7, 1, (g, t0, s, index = 0) => {
  const f = INGREDIENT_NOTES[clamp(Math.round(num(index, 0)), 0, 5)];
  playScore(g, t0, s, [tone({ wave: 'triangle', f: fp(0.84 * f, f, 32), pk: 0.056, a: 8, release: 95 })]);
});

const playRestaurantWrongBuzz = recipe('playRestaurantWrongBuzz', 0, 0.7, 0, (g, t0, s) => playScore(g, t0, s, [
  tone({ wave: 'sawtooth', f: fp(195, 122, 140), filter: lowpass(520), pk: 0.044, a: 10, release: 155 }),
]));

const playRestaurantFireIgnite = recipe('playRestaurantFireIgnite', 0, 0.7, 0, (g, t0, s) => {
  noiseBurst(g, t0, s, {
    name: 'fire_ignite', length: 135, shape: (x) => Math.sin(Math.min(1, 3.2 * x) * Math.PI / 2) * Math.pow(1 - x, 1.45) * 0.52,
    band: { f: [[520, 0], [1650, 55], [760, 135]], q: 1.15 }, pk: 0.052, a: 22,
  });
  playScore(g, t0, s, [tone({ wave: 'triangle', f: [[165, 0], [340, 65], [210, 120]], pk: 0.042, a: 15, release: 130 })]);
});

const playRestaurantFireLock = recipe('playRestaurantFireLock', 0, 0.7, 1, (g, t0, s, grade = 'good') => {
  if (grade === 'miss') {
    playScore(g, t0, s, [tone({ wave: 'triangle', f: fp(240, 98, 180), pk: 0.052, release: 180 })]);
    return;
  }
  const perfect = grade === 'perfect';
  noiseBurst(g, t0, s, {
    name: perfect ? 'fire_lock_perfect' : 'fire_lock_good', length: perfect ? 160 : 110, shape: (x) => Math.pow(1 - x, 1.5) * 0.45,
    band: { f: [[perfect ? 3200 : 2200, 0]], q: 1.1 }, pk: 0.036,
  });
  const notes = perfect ? [{ f: steady(783.99) }, { at: 45, f: steady(1046.5) }] : [{ f: steady(659.25) }];
  playScore(g, t0, s, seq(notes, { wave: 'sine', pk: 0.048, a: 9, release: 150 }));
});

// (enabled, combo, volume, grade)
const playRestaurantServeBell = recipeWithVolumeAt('playRestaurantServeBell', 0, 0.72, 1, (g, t0, s, combo = 1, grade = 'pass') => {
  if (grade === 'burnt') {
    playScore(g, t0, s, [tone({ wave: 'triangle', f: fp(310, 165, 240), pk: 0.045, release: 240 })]);
    return;
  }
  const r = Math.pow(1.035, clamp(Math.round(num(combo, 1)), 1, 9) - 1);
  const notes = grade === 'perfect'
    ? [[1174.66, 0, 0.052], [1567.98, 45, 0.026], [2093, 90, 0.026]]
    : [[1174.66, 0, 0.052], [1760, 0, 0.026]];
  playScore(g, t0, s, notes.map(([hz, at, pk]) => tone({ wave: 'sine', at, f: steady(hz * r), pk, a: 6, release: 340 })));
});

const playRestaurantDexUnlock = recipe('playRestaurantDexUnlock', 0, 0.7, 1, (g, t0, s, rare = false) => {
  const notes = rare ? [880, 1108.73, 1318.51, 1760] : [659.25, 880, 1174.66];
  playScore(g, t0, s, notes.map((hz, i) => tone({ wave: 'triangle', at: 55 * i, f: steady(hz), pk: 0.036, a: 8, release: 220 })));
});

const playRestaurantStageResult = recipe('playRestaurantStageResult', 0, 0.75, 2, (g, t0, s, success = true, stars = 0) => {
  const notes = success
    ? [523.25, 659.25, 783.99, 1046.5, ...(num(stars, 0) >= 3 ? [1318.5] : [])]
    : [440, 392, 329.63];
  playScore(g, t0, s, notes.map((hz, i) => tone({
    wave: success ? 'triangle' : 'sine', at: 82 * i, f: steady(hz), pk: 0.052, a: 12, release: i === notes.length - 1 ? 380 : 180,
  })));
});

const playRecycleHoverRustle = recipe('playRecycleHoverRustle', 0, 0.65, 0, (g, t0, s) => playScore(g, t0, s, [
  { snap: [3400, 1.4, 0.028, 42] }, { snap: [4600, 1.8, 0.018, 35], at: 36 },
]));

// Recycling glides: [wave, f0, f1, at, glide]; snaps: [at, Hz, Q, level, length].
const gl = (wave, f0, f1, at, glide) => ({ wave, f0, f1, at, glide });
const sn = (at, hz, q, level, len) => ({ at, hz, q, level, len });
const CONSUME = {
  frog: () => ({
    glides: [gl('sine', 290, 860, 40, 120), gl('triangle', 680, 210, 240, 180), gl('sine', 165, 295, 580, 160)],
    snaps: [sn(160, 2600, 2.2, 0.045, 32)],
  }),
  hamster: (enhanced) => {
    const count = enhanced ? 6 : 4;
    const glides = [];
    const snaps = [];
    for (let i = 0; i < count; i += 1) {
      const at = 120 + 110 * i;
      snaps.push(sn(at, 2900 + 650 * (i % 3), 1.9, 0.046, 45));
      glides.push(gl('triangle', i % 2 ? 620 : 480, 260, at, 60));
    }
    glides.push(gl('sine', 520, 880, 120 + 110 * count, 120));
    return { glides, snaps };
  },
  spider: () => ({
    glides: [...[0, 1, 2, 3].map((i) => gl('sine', 960 + 110 * i, 1480 + 90 * i, 50 + 110 * i, 65)), gl('triangle', 460, 140, 560, 190)],
    snaps: [sn(560, 1800, 1.1, 0.052, 75)],
  }),
  capybara: () => ({
    glides: [gl('sine', 420, 740, 740, 90), gl('sine', 540, 920, 860, 90)],
    snaps: [180, 400, 620].map((at) => sn(at, 1600, 1.3, 0.032, 55)),
  }),
  corgi: () => ({
    glides: [gl('triangle', 440, 660, 920, 120)],
    snaps: [...[60, 160, 260, 360].map((at) => sn(at, 3200, 1.5, 0.044, 45)), ...[520, 610, 700, 790].map((at) => sn(at, 1400, 1.1, 0.042, 50))],
  }),
  chinchilla: () => ({
    glides: [gl('sine', 640, 185, 380, 420), gl('triangle', 960, 260, 420, 360), gl('sine', 580, 880, 860, 100)],
    snaps: [sn(60, 3600, 1.6, 0.044, 65), sn(200, 4200, 1.8, 0.038, 55)],
  }),
  sheep: () => ({
    glides: [gl('sine', 520, 780, 360, 160), gl('triangle', 659.25, 987.77, 540, 180), gl('sine', 880, 1174.66, 720, 160)],
    snaps: [sn(80, 1750, 1.1, 0.036, 60), sn(340, 2400, 1.4, 0.042, 70)],
  }),
  other: () => ({
    glides: [gl('triangle', 520, 175, 280, 180), gl('sine', 520, 780, 680, 120)],
    snaps: [sn(60, 3500, 1.6, 0.044, 50), sn(280, 1950, 1.2, 0.056, 65)],
  }),
};

function resolveRecycleConsumeScore(species, enhanced) {
  const { glides, snaps } = (ownValue(CONSUME, species) || CONSUME.other)(enhanced);
  if (enhanced) glides.push(gl('triangle', 220, 310, 1120, 180), gl('sine', 659.25, 880, 1260, 160));
  return [
    ...glides.map((x) => tone({ wave: x.wave, at: x.at, f: fp(x.f0, x.f1, x.glide), a: 12, release: x.glide })),
    ...snaps.map((x) => ({ snap: [x.hz, x.q, x.level, x.len], at: x.at })),
  ];
}

const playRecycleConsumeSfx = recipe('playRecycleConsumeSfx', 0, 0.72, 2, (g, t0, s, species = 'cat', enhanced = false) => {
  playScore(g, t0, s, resolveRecycleConsumeScore(species, !!enhanced));
});

const playRecycleRejectShakeSfx = recipe('playRecycleRejectShakeSfx', 0, 0.68, 0, (g, t0, s) => playScore(g, t0, s, seq(
  [{ f: fp(290, 215, 110) }, { at: 140, f: fp(235, 165, 110) }], { wave: 'triangle', pk: 0.044, a: 10, release: 120 },
)));

const COLLECT_NOTES = [1046.5, 1318.51, 1567.98, 1975.53, 2349.32];

const playWorkshopScaleCollectSfx = recipe('playWorkshopScaleCollectSfx', 0, 0.7, 1, (g, t0, s, count = 1) => {
  const n = clamp(Math.round(2 + num(count, 1)), 3, 5);
  const score = [];
  for (let i = 0; i < n; i += 1) {
    const f = COLLECT_NOTES[i];
    const w = 1 - 0.075 * i;
    score.push(tone({ wave: 'sine', at: 45 * i, f: steady(f), pk: 0.026 * w, a: 7, release: 160 }));
    score.push(tone({ wave: 'triangle', at: 45 * i, f: steady(1.0025 * f), pk: 0.012 * w, a: 7, release: 145, filter: { type: 'bandpass', f: Math.min(3400, 1.15 * f), q: 0.9 } }));
  }
  playScore(g, t0, s, score);
  sparkle(g, t0, s, 4800, 0.011, 0);
  if (n >= 4) sparkle(g, t0, s, 4800, 0.011, 45 * (n - 1));
});

const FORGE_STEPS = [523.25, 587.33, 659.25, 698.46, 783.99, 880, 987.77, 1046.5, 1174.66, 1318.51];
const BELL_PARTIALS = [[1, 28, 'sine', 0.032, 360], [1.2599, 40, 'sine', 0.022, 350], [1.4983, 52, 'triangle', 0.015, 340], [1.8877, 62, 'sine', 0.013, 340], [2.2449, 72, 'sine', 0.01, 360]];

const playWorkshopForgeChimeSfx = recipe('playWorkshopForgeChimeSfx', 0, 0.7, 1, (g, t0, s, level = 1) => {
  const l = clamp(Math.round(num(level, 1)), 1, 10);
  const f = FORGE_STEPS[l - 1];
  const filter = lowpass(l >= 8 ? 3800 : 3400);
  const tick = 390 + 24 * (l - 1);
  const score = [
    { snap: [1850 + 140 * (l - 1), 2, 0.026, 28] },
    tone({ wave: 'triangle', f: fp(tick, 0.54 * tick, 30), pk: 0.032, a: 3, release: 60 }),
    ...BELL_PARTIALS.map(([ratio, at, wave, pk, release]) => tone({ wave, at, f: steady(f * ratio), pk, a: 12, release, filter })),
  ];
  if (l >= 5) score.push(tone({ wave: 'sine', at: 105, f: steady(2 * f), pk: l === 10 ? 0.015 : 0.011, a: 12, release: 300, filter }));
  if (l === 10) {
    score.push(tone({ wave: 'triangle', f: steady(f / 2), pk: 0.022, a: 20, release: 480, filter }));
    score.push(tone({ wave: 'sine', at: 135, f: steady(1.5 * f), pk: 0.011, a: 12, release: 300, filter }));
    score.push(tone({ wave: 'sine', at: 195, f: steady(2 * f), pk: 0.011, a: 12, release: 300, filter }));
  }
  playScore(g, t0, s, score);
  if (l >= 5) sparkle(g, t0, s, 4800, 0.011, 85);
  if (l === 10) sparkle(g, t0, s, 4800, 0.011, 165);
});

const playWorkshopForgeChargeSfx = recipe('playWorkshopForgeChargeSfx', 0, 0.7, 0, (g, t0, s) => playScore(g, t0, s, [
  { snap: [1950, 2, 0.018, 24] },
  { snap: [2250, 2, 0.018, 24], at: 160 },
  tone({ wave: 'triangle', f: fp(340, 210, 28), release: 28, a: 3, filter: lowpass(1800), pk: 0.02 }),
  tone({ wave: 'triangle', at: 160, f: fp(390, 240, 28), release: 28, a: 3, filter: lowpass(1800), pk: 0.02 }),
  tone({ wave: 'triangle', f: fp(261.63, 392, 480), filter: lowpass(1400), pk: 0.016, a: 80, release: 520 }),
  tone({ wave: 'sine', at: 40, f: steady(523.25), pk: 0.022, filter: lowpass(3200) }),
  tone({ wave: 'sine', at: 190, f: steady(659.25), pk: 0.025, filter: lowpass(3200) }),
  tone({ wave: 'sine', at: 340, f: fp(783.99, 987.77, 150), pk: 0.028, filter: lowpass(3200) }),
]));

const playWorkshopForgeFailSfx = recipe('playWorkshopForgeFailSfx', 0, 0.7, 0, (g, t0, s) => {
  playScore(g, t0, s, [
    tone({ wave: 'triangle', f: fp(290, 185, 75), filter: lowpass(900), pk: 0.028, release: 120 }),
    tone({ wave: 'sine', at: 160, f: steady(587.33), pk: 0.026 }),
    tone({ wave: 'sine', at: 245, f: steady(880), pk: 0.03 }),
    tone({ wave: 'triangle', at: 245, f: steady(1318.51), pk: 0.01 }),
  ]);
  noiseBurst(g, t0, s, {
    name: 'forge_fizzle', length: 150, at: 15, shape: (x) => Math.sin(Math.min(1, 4 * x) * Math.PI / 2) * Math.pow(1 - x, 1.7) * 0.42,
    band: { f: fp(2100, 950, 150), q: 1.2 }, pk: 0.022,
  });
});

const playWorkshopBaitEquipSfx = recipe('playWorkshopBaitEquipSfx', 0, 0.7, 1, (g, t0, s, kind = 'equip') => {
  let score;
  if (kind === 'buy') {
    score = [
      { snap: [3200, 2.2, 0.017, 20] },
      tone({ wave: 'sine', f: steady(783.99), pk: 0.032, release: 115 }),
      tone({ wave: 'sine', at: 68, f: steady(1046.5), pk: 0.036, release: 165 }),
      tone({ wave: 'triangle', f: steady(1567.98), pk: 0.009, release: 55 }),
      tone({ wave: 'triangle', at: 68, f: steady(2093), pk: 0.009, release: 55 }),
    ];
  } else if (kind === 'unequip') {
    score = [
      tone({ wave: 'sine', f: fp(880, 659.25, 110), pk: 0.03, release: 145 }),
      tone({ wave: 'triangle', at: 55, f: steady(659.25), pk: 0.011 }),
    ];
  } else {
    score = [
      { snap: [2600, 2.2, 0.015, 22], at: 52 },
      tone({ wave: 'sine', f: fp(659.25, 880, 85), pk: 0.032, release: 155 }),
      tone({ wave: 'triangle', at: 52, f: steady(880), pk: 0.015 }),
    ];
  }
  playScore(g, t0, s, score);
});

export {
  playFishingCastWhoosh, playFishingSplash, playFishingNibble, playFishingBiteAlert, playFishingReelTick,
  playFishingCatchFanfare, playFishingEscapePlop, playAquariumFeedPlop, playRestaurantIngredientPop,
  playRestaurantWrongBuzz, playRestaurantFireIgnite, playRestaurantFireLock, playRestaurantServeBell,
  playRestaurantDexUnlock, playRestaurantStageResult, playRecycleHoverRustle, playRecycleConsumeSfx,
  playRecycleRejectShakeSfx, playWorkshopScaleCollectSfx, playWorkshopForgeChimeSfx, playWorkshopForgeChargeSfx,
  playWorkshopForgeFailSfx, playWorkshopBaitEquipSfx,
};
