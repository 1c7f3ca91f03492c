// The pet's and the desk's sounds: clicks, keyboard flips, boops, chimes, species voices and switch cues.
import { resolveAudioGainScale, resolveClickGainScale } from '../defaultPetConfig.js?v=1';
import { jitter } from '../random.js?v=1';
import { formantBank, fp, playScore, playVoice, sec, withGraph } from './voiceKit.js?v=1';
import { ownValue } from '../storeUtils.js?v=1';

const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
const petScale = (enabled, volume) => resolveAudioGainScale(enabled, volume);
const clickScale = (enabled, volume) => resolveClickGainScale(enabled, volume);
// A glide f0 -> (mid at tMid) -> f1 as a path.
const fp3 = (f0, mid, tMid, f1, ms) => [[f0, 0], [mid, tMid], [f1, ms]];
// A note with a steady frequency and a partial: [Hz, at, pk, e].
const chord = (notes, { wave = 'sine', a, partial }) => notes.map(([hz, at, pk, e]) => ({
  wave, at, f: [[hz, 0]], pk, a, e, partials: partial ? [partial(e)] : [],
}));

function playMouseTick(enabled, volume = 0.7) {
  const scale = clickScale(enabled, volume);
  withGraph('playMouseTick', scale, (g, t0) => {
    const d = jitter(20);
    playScore(g, t0, scale, [
      { wave: 'triangle', f: fp(720 + d, 230, 24), pk: 0.125, cap: 0.68, a: 3, e: 30 },
      { snap: [3200 + 4 * d, 2.4, 0.075, 9] },
    ]);
  });
}

const SHOULDER_BUTTONS = new Set(['LB', 'RB', 'LeftShoulder', 'RightShoulder']);

function playGamepadClick(enabled, button = 'South', pitch = 1, volume = 0.7) {
  const scale = clickScale(enabled, volume);
  withGraph('playGamepadClick', scale, (g, t0) => {
    const p = clamp(Number.isFinite(pitch) ? pitch : 1, 0.75, 1.25);
    const name = String(button);
    const shoulder = SHOULDER_BUTTONS.has(name);
    const base = shoulder ? 640 : (/^dpad/i.test(name) ? 520 : 590);
    playScore(g, t0, scale, [
      { wave: 'triangle', f: fp((base + jitter(16)) * p, 195 * p, 22), pk: shoulder ? 0.11 : 0.095, cap: 0.62, a: 2.5, e: 28 },
      { snap: [(shoulder ? 2900 : 2500) * p, 2.2, 0.062, 8] },
    ]);
  });
}

function playGamepadTrigger(enabled, volume = 0.7) {
  const scale = clickScale(enabled, volume);
  withGraph('playGamepadTrigger', scale, (g, t0) => playScore(g, t0, scale, [
    { wave: 'sine', f: fp(240, 115, 34), pk: 0.1, cap: 0.55, a: 5, e: 42 },
    { snap: [1350, 1.8, 0.036, 11] },
  ]));
}

const PERIPHERAL_BLIPS = {
  kbm: { second: 42, snap: 2100, blips: [['triangle', 380, 280, 34, 0.072], ['sine', 470, 350, 42, 0.068]] },
  gamepad: { second: 44, snap: 2400, blips: [['triangle', 320, 240, 32, 0.08], ['triangle', 540, 680, 48, 0.095]] },
  tablet: { second: 48, snap: 1900, blips: [['sine', 440, 520, 38, 0.075], ['sine', 660, 790, 52, 0.082]] },
};

function playPeripheralSwitchSfx(enabled, kind = 'kbm', volume = 0.7) {
  const scale = clickScale(enabled, volume);
  withGraph('playPeripheralSwitchSfx', scale, (g, t0) => {
    const row = PERIPHERAL_BLIPS[kind] || PERIPHERAL_BLIPS.kbm;
    const voices = row.blips.map(([wave, f0, f1, glide, pk], i) => ({ wave, at: i ? row.second : 0, f: fp(f0, f1, glide), pk, cap: 0.45, a: 5, e: glide + 10 }));
    playScore(g, t0, scale, [...voices, { snap: [row.snap, 2, 0.032, 9], at: 45 }]);
  });
}

function playKeyboardFlip(enabled, volume = 0.7) {
  const scale = petScale(enabled, volume);
  withGraph('playKeyboardFlip', scale, (g, t0) => {
    const score = [
      { wave: 'sine', at: 170, f: fp(160, 440, 190), pk: 0.068, cap: 0.3, a: 40, e: 210 },
      { wave: 'triangle', at: 560, f: fp(140, 36, 140), pk: 0.22, cap: 0.76, a: 6, e: 165 },
      { wave: 'sine', at: 560, f: fp(84, 28, 150), pk: 0.22, cap: 0.76, a: 6, e: 165 },
      { snap: [1350, 1.3, 0.15, 36], at: 560 },
      { snap: [3100, 2.2, 0.12, 22], at: 572 },
      { snap: [2250, 1.8, 0.095, 24], at: 592 },
    ];
    [60, 110, 170, 230, 290, 360, 440, 520, 610].forEach((offset, i) => {
      const at = 560 + offset + jitter(9);
      const w = Math.max(0.28, 1 - 0.085 * i);
      score.push({ snap: [1850 + ((397 * i) % 1400) + jitter(130), 2.6, 0.056 * w, 14], at });
      score.push({ wave: 'triangle', at, f: fp(340 + ((131 * i) % 280), 140, 24), pk: 0.038 * w, a: 3, e: 28 });
    });
    playScore(g, t0, scale, score);
  });
}

function playKeyboardReassemble(enabled, volume = 0.7) {
  const scale = petScale(enabled, volume);
  withGraph('playKeyboardReassemble', scale, (g, t0) => playScore(g, t0, scale, [
    { wave: 'sine', f: fp(210, 640, 320), pk: 0.055, cap: 0.26, a: 80, e: 360 },
    { snap: [2400, 2.3, 0.048, 12], at: 240 },
    { snap: [2900, 2.5, 0.062, 13], at: 340 },
  ]));
}

// A recipe of one fixed score at the pet scale.
const petRecipe = (name, score) => (enabled, volume = 0.7) => {
  const scale = petScale(enabled, volume);
  withGraph(name, scale, (g, t0) => playScore(g, t0, scale, typeof score === 'function' ? score() : score));
};

const playTailPokeBoop = petRecipe('playTailPokeBoop', [{ wave: 'sine', f: fp(320, 540, 65), pk: 0.042, a: 9, e: 85 }]);
const playLiftPop = petRecipe('playLiftPop', [{ wave: 'sine', f: fp(270, 490, 70), pk: 0.04, a: 10, e: 85 }]);
const playLandPlop = petRecipe('playLandPlop', [{ wave: 'sine', f: fp(240, 115, 65), pk: 0.044, a: 8, e: 75 }]);

const octave = (levels) => () => ({ ratio: 2, wave: 'sine', level: levels });
const POMODORO_PROFILES = {
  chime: {
    focus: [523.25, 659.25, 783.99, 1046.5], brk: [783.99, 659.25, 523.25], gap: 125, pk: 0.088, a: 16, e: [460],
    partial: octave([[0.15, 0], [0.015, 240]]),
  },
  musicbox: {
    focus: [659.25, 783.99, 987.77, 1318.5], brk: [987.77, 783.99, 659.25], gap: 135, pk: 0.075, a: 8, e: [520],
    partial: () => ({ ratio: 3, wave: 'sine', level: [[0.22, 0], [0.02, 160]] }),
  },
  marimba: {
    focus: [349.23, 440, 523.25, 698.46], brk: [523.25, 440, 349.23], gap: 115, pk: 0.105, a: 10, e: [340],
    partial: () => ({ ratio: 4, wave: 'triangle', level: [[0.18, 0], [0.004, 55]] }),
  },
  dingdong: {
    focus: [659.25, 523.25], brk: [523.25, 659.25], gap: 240, pk: 0.095, a: 14, e: [440, 620],
    partial: octave([[0.14, 0], [0.01, 260]]),
  },
};

function alarmScore(breakEnded) {
  const [hz, upper] = breakEnded ? [1046.5, 2093 * 1.02] : [1318.5, 2637 * 1.03];
  const beeps = breakEnded ? 4 : 5;
  const bursts = breakEnded ? [0] : [0, 340];
  const score = [];
  for (const start of bursts) {
    for (let i = 0; i < beeps; i += 1) {
      score.push({ wave: 'triangle', at: start + 44 * i, f: [[hz, 0]], pk: 0.072, a: 6, e: 55, partials: [{ ratio: upper / hz, wave: 'sine', level: 0.35 }] });
    }
  }
  return score;
}

function playPomodoroChime(enabled, phase, volume = 0.75, profile = 'chime') {
  const scale = resolveAudioGainScale(enabled, volume, 0);
  withGraph('playPomodoroChime', scale, (g, t0) => {
    const breakEnded = phase === 'break';
    if (profile === 'alarm') {
      playScore(g, t0, scale, alarmScore(breakEnded));
      return;
    }
    const p = ownValue(POMODORO_PROFILES, profile) || POMODORO_PROFILES.chime;
    const notes = (breakEnded ? p.brk : p.focus).map((hz, i) => [hz, i * p.gap, p.pk, p.e[Math.min(i, p.e.length - 1)]]);
    playScore(g, t0, scale, chord(notes, { a: p.a, partial: p.partial }));
  });
}

function playNotesReminderChime(enabled, volume = 0.65) {
  const scale = resolveAudioGainScale(enabled, volume, 0);
  withGraph('playNotesReminderChime', scale, (g, t0) => playScore(g, t0, scale, chord(
    [[659.25, 0, 0.072, 340], [830.61, 130, 0.076, 360], [987.77, 260, 0.084, 540]],
    { a: 14, partial: () => ({ ratio: 2, wave: 'triangle', level: [[0.14, 0], [0.012, 180]] }) },
  )));
}

const YARN_SCORES = {
  poke: [{ wave: 'sine', f: fp(360, 580, 80), pk: 0.068, e: 120 }, { wave: 'triangle', at: 65, f: fp(540, 720, 60), pk: 0.04, e: 95 }],
  bat: [{ wave: 'triangle', f: fp(250, 155, 55), pk: 0.048, e: 75 }],
  entry: [{ wave: 'sine', f: fp(392, 523.25, 90), pk: 0.062, e: 130 }, { wave: 'sine', at: 90, f: fp(523.25, 659.25, 85), pk: 0.052, e: 140 }],
};

function playYarnBounce(enabled, kind = 'poke', volume = 0.7) {
  const scale = petScale(enabled, volume);
  withGraph('playYarnBounce', scale, (g, t0) => playScore(g, t0, scale, YARN_SCORES[kind] || YARN_SCORES.poke, { a: 12 }));
}

const playWebPluck = petRecipe('playWebPluck', () => {
  const f = 620 + jitter(45);
  return [{ wave: 'triangle', f: fp(f, 0.72 * f, 90), pk: 0.048, a: 8, e: 110 }];
});

const QUACKS = {
  poke: [[0, 405, 290, 125, 0.105], [145, 445, 325, 115, 0.09]],
  entry: [[60, 410, 310, 110, 0.072]],
};

function playDuckQuack(enabled, kind = 'poke', volume = 0.7) {
  const scale = petScale(enabled, volume);
  withGraph('playDuckQuack', scale, (g, t0) => {
    for (const [at, f0, f1, len, pk] of QUACKS[kind] || QUACKS.poke) {
      const d = jitter(23);
      const start = t0 + sec(at);
      const bank = formantBank(g, start, [[fp(1180 + 1.4 * d, 640, len), 4.8, 1], [fp(2420 + 2 * d, 1380, len), 5.4, 1]]);
      playVoice(g, start, scale, {
        wave: 'sawtooth', f: fp(f0, Math.max(120, f1), len), pk, a: 14, env: [[0.55, 0.65 * len]], e: len + 20,
        partials: [{ wave: 'triangle', f: fp(2.02 * f0, Math.max(240, 1.92 * f1), len), level: 0.32 }],
        output: bank.input, extraNodes: bank.nodes,
      });
    }
  });
}

const BOINGS = {
  poke: [[0, 192, 348, 242, 165, 0.072, 1.98], [95, 255, 395, 310, 115, 0.036, 1.96]],
  entry: [[50, 185, 300, 235, 160, 0.055, 1.94]],
};

function playCorgiButtBoing(enabled, kind = 'poke', volume = 0.7) {
  const scale = petScale(enabled, volume);
  withGraph('playCorgiButtBoing', scale, (g, t0) => {
    const d = jitter(9);
    playScore(g, t0, scale, (BOINGS[kind] || BOINGS.poke).map(([at, f0, mid, f1, len, pk, ratio]) => ({
      wave: 'sine', at, f: fp3(f0 + d, mid + d, 52, f1 + d, len), pk, a: 16, e: len,
      partials: [{ ratio, wave: 'triangle', level: 0.18 }],
    })));
  });
}

const BOOPS = {
  spider: [['triangle', 0, 350, 520, 75, 0.05, 110], ['sine', 55, 540, 680, 60, 0.03, 95]],
  hamster: [['sine', 0, 560, 860, 62, 0.044, 92], ['sine', 58, 720, 980, 52, 0.032, 82]],
  chinchilla: [['sine', 0, 262, 330, 95, 0.054, 145], ['sine', 82, 330, 392, 85, 0.038, 135]],
  sheep: [['sine', 0, 392, 494, 90, 0.052, 140], ['sine', 75, 523, 659, 80, 0.038, 125]],
  other: [['sine', 0, 295, 435, 85, 0.052, 125], ['sine', 65, 440, 550, 70, 0.032, 105]],
};

function playPetBoop(enabled, species = 'cat', volume = 0.7) {
  const scale = petScale(enabled, volume);
  withGraph('playPetBoop', scale, (g, t0) => playScore(g, t0, scale, (ownValue(BOOPS, species) || BOOPS.other).map(([wave, at, f0, f1, glide, pk, e]) => ({
    wave, at, f: fp(f0, f1, glide), pk, a: 12, e,
  }))));
}

const playStarUnlockChime = petRecipe('playStarUnlockChime', chord(
  [[659.25, 0, 0.055, 220], [783.99, 85, 0.06, 240], [1046.5, 175, 0.068, 360]],
  { a: 12, partial: (e) => ({ ratio: 2, wave: 'triangle', level: 0.22, end: 0.6 * e }) },
));

const playDizzyWhoosh = petRecipe('playDizzyWhoosh', [{
  wave: 'triangle', f: [[520, 0], [340, 160], [480, 300], [310, 420]], pk: 0.048, a: 35, env: [[0.032 / 0.048, 240]], e: 420,
  vib: { hz: 11.5, depth: [[28, 0], [28, 420]] },
}]);

const playHamsterCheekPop = petRecipe('playHamsterCheekPop', () => {
  const d = jitter(20);
  return [
    { wave: 'sine', f: fp(260 + 0.4 * d, 580 + d, 55), pk: 0.062, a: 8, e: 90 },
    { wave: 'triangle', at: 50, f: fp(660 + d, 960 + d, 48), pk: 0.038, a: 8, e: 78 },
    { snap: [2400 + 4 * d, 2.2, 0.034, 12], at: 12 },
  ];
});

function playHamsterNibble(enabled, kind = 'feed', volume = 0.7) {
  const scale = petScale(enabled, volume);
  withGraph('playHamsterNibble', scale, (g, t0) => {
    const celebrate = kind === 'celebrate';
    const score = [];
    (celebrate ? [0, 60] : [0, 65, 130]).forEach((at, i) => {
      score.push({ snap: [2650 + 240 * i + jitter(130), 3.2, 0.056, 15], at });
      score.push({ wave: 'triangle', at, f: fp(420 + 65 * i, 190, 30), pk: 0.036, a: 4, e: 35 });
    });
    if (celebrate) score.push(...chord([[659.25, 110, 0.054, 140], [880, 190, 0.054, 160], [1046.5, 270, 0.054, 220]], { a: 14 }));
    playScore(g, t0, scale, score);
  });
}

function playChinchillaBellyDrum(enabled, upgraded = false, volume = 0.7) {
  const scale = petScale(enabled, volume);
  withGraph('playChinchillaBellyDrum', scale, (g, t0) => {
    const score = [
      { wave: 'sine', f: fp3(148, 92, 85, 114, 170), pk: 0.135, a: 12, e: 210 },
      { snap: [620, 1.3, 0.036, 22] },
    ];
    if (upgraded) score.push({ wave: 'sine', at: 65, f: fp(520, 784, 75), pk: 0.055, a: 12, e: 140 });
    playScore(g, t0, scale, score);
  });
}

const playChinchillaRainDropShake = petRecipe('playChinchillaRainDropShake', [
  { snap: [1850, 1.6, 0.034, 38] },
  ...[[18, 540, 880, 0.062, 85], [72, 660, 1046, 0.054, 80], [132, 784, 1175, 0.048, 78], [188, 587, 932, 0.042, 76]]
    .map(([at, f0, f1, pk, e]) => ({ wave: 'sine', at, f: fp(f0, f1, 48), pk, a: 7, e })),
]);

function playPetSnowShakeSfx(enabled, strength = 0.85, volume = 0.7) {
  const scale = petScale(enabled, volume);
  withGraph('playPetSnowShakeSfx', scale, (g, t0) => {
    const s = clamp(Number.isFinite(strength) ? strength : 0.85, 0.35, 1.25);
    playScore(g, t0, scale, [[15, 2150, 1.45, 0.032, 68], [145, 1780, 1.35, 0.028, 75], [295, 1420, 1.2, 0.022, 88]]
      .map(([at, hz, q, lvl, len]) => ({ snap: [hz, q, lvl * s, len], at })));
  });
}

function playSheepWoolBoing(enabled, chime = false, big = false, volume = 0.7) {
  const scale = petScale(enabled, volume);
  withGraph('playSheepWoolBoing', scale, (g, t0) => {
    const score = [
      big ? { wave: 'sine', f: fp3(260, 460, 85, 380, 160), pk: 0.12, a: 14, e: 190 } : { wave: 'sine', f: fp3(220, 340, 85, 285, 160), pk: 0.095, a: 14, e: 190 },
      { snap: [920, 1.4, 0.028, 25] },
    ];
    if (chime || big) {
      (big ? [587, 784, 1046] : [659, 880]).forEach((f, i) => score.push({ wave: 'sine', at: 45 + 55 * i, f: fp(f, 1.12 * f, 70), pk: 0.048, a: 10, e: 130 }));
    }
    playScore(g, t0, scale, score);
  });
}

const playSheepCloudChime = petRecipe('playSheepCloudChime', [
  { snap: [1450, 1.5, 0.024, 32] },
  ...[[15, 523, 784, 0.054, 110], [68, 659, 988, 0.048, 110], [124, 784, 1175, 0.044, 120], [180, 1046, 1318, 0.038, 130]]
    .map(([at, f0, f1, pk, e]) => ({ wave: 'sine', at, f: fp(f0, f1, 65), pk, a: 9, e })),
]);

const WHEEL = {
  boost: { ticks: [0, 50, 100, 150], voice: { f: fp(320, 590, 150), pk: 0.044, e: 190 } },
  entry: { ticks: [20, 90, 160], voice: { f: fp(280, 440, 160), pk: 0.044, e: 190 } },
  flip: { ticks: [0, 45, 90, 140, 190], voice: { f: fp3(340, 760, 140, 490, 280), pk: 0.058, e: 300 } },
};

function playHamsterWheelSpin(enabled, kind = 'boost', volume = 0.7) {
  const scale = petScale(enabled, volume);
  withGraph('playHamsterWheelSpin', scale, (g, t0) => {
    const row = WHEEL[kind] || WHEEL.boost;
    playScore(g, t0, scale, [
      ...row.ticks.map((at, i) => ({ snap: [1450 + 160 * i, 2.4, 0.032, 12], at })),
      { wave: 'sine', a: 20, ...row.voice },
    ]);
  });
}

// Species act notes: [at, wave, f0, mid or null, f1, glide, pk, e]; snaps: [at, Hz, Q, level, length].
const n = (at, wave, f0, mid, f1, glide, pk, e) => ({ at, wave, f0, mid, f1, glide, pk, e });
const SPECIES_ACT_SOUNDS = {
  spider: {
    spider_shy_peek: { notes: [n(0, 'sine', 960, null, 760, 75, 0.032, 110), n(55, 'sine', 760, null, 620, 80, 0.024, 115)] },
    spider_high_five: { notes: [n(0, 'triangle', 660, null, 880, 65, 0.04, 95), n(68, 'triangle', 880, null, 1175, 75, 0.044, 115)] },
    silk_dangle: { notes: [n(0, 'triangle', 740, null, 490, 110, 0.038, 140)] },
    other: { notes: [n(0, 'triangle', 620, null, 880, 110, 0.04, 140)] },
  },
  frog: {
    frog_eye_squint: { notes: [n(0, 'sine', 240, 490, 420, 95, 0.048, 125)] },
    frog_tiny_blep: { notes: [n(0, 'sine', 360, null, 790, 52, 0.046, 82)] },
    frog_happy_chorus: { notes: [n(0, 'triangle', 235, 345, 294, 90, 0.046, 120), n(95, 'sine', 330, 494, 440, 100, 0.05, 150)] },
    belly_drum: { notes: [n(0, 'triangle', 210, null, 145, 110, 0.056, 130)] },
    other: { notes: [n(0, 'sine', 280, null, 640, 95, 0.052, 130)] },
  },
  capybara: {
    capy_ear_wiggle: {
      notes: [n(0, 'triangle', 410, null, 310, 38, 0.038, 62), n(58, 'triangle', 470, null, 350, 42, 0.036, 68)],
      snaps: [[0, 1120, 1.8, 0.022, 12], [58, 1240, 1.8, 0.02, 12]],
    },
    capy_paw_wave: { notes: [n(0, 'sine', 330, null, 392, 120, 0.042, 200)] },
    capy_zen_bliss: { notes: [n(0, 'sine', 432, null, 428, 340, 0.046, 380), n(60, 'sine', 648, null, 644, 280, 0.028, 320)] },
    snout_munch: { notes: [n(0, 'triangle', 360, null, 240, 80, 0.036, 100)] },
    other: { notes: [n(0, 'sine', 528, null, 516, 280, 0.044, 300)] },
  },
  corgi: {
    corgi_nose_boop: { notes: [n(0, 'sine', 340, null, 620, 68, 0.048, 105)] },
    corgi_joy_bounce: { notes: [n(0, 'triangle', 440, null, 587, 75, 0.046, 110), n(75, 'sine', 587, null, 784, 90, 0.05, 145)] },
    ear_flop: { notes: [n(0, 'triangle', 460, null, 660, 100, 0.048, 140)] },
    other: { notes: [n(0, 'triangle', 520, null, 760, 100, 0.048, 140)] },
  },
  hamster: {
    hamster_ear_twitch: { notes: [n(0, 'sine', 780, null, 1120, 48, 0.034, 78)] },
    hamster_offer_seed: { notes: [n(0, 'sine', 659, null, 880, 65, 0.04, 105), n(68, 'triangle', 880, null, 1046.5, 70, 0.036, 125)] },
    hamster_tummy_boing: { notes: [n(0, 'sine', 260, 430, 340, 110, 0.05, 140)] },
    hamster_happy_munch: {
      notes: [n(0, 'triangle', 580, null, 820, 45, 0.036, 72), n(72, 'sine', 740, null, 1020, 52, 0.038, 88)],
      snaps: [[0, 2500, 2.6, 0.022, 10], [72, 2750, 2.6, 0.022, 10]],
    },
    other: { notes: [n(0, 'sine', 680, null, 960, 60, 0.036, 95)] },
  },
  chinchilla: {
    chinchilla_ear_radar: { notes: [n(0, 'sine', 660, null, 880, 75, 0.036, 130)] },
    chinchilla_tail_flick: { notes: [n(0, 'triangle', 390, null, 270, 110, 0.036, 140)], snaps: [[6, 1450, 1.2, 0.02, 24]] },
    chinchilla_offer_acorn: { notes: [n(0, 'sine', 330, null, 392, 75, 0.044, 130), n(78, 'triangle', 494, null, 587, 80, 0.036, 140)] },
    belly_drum: { notes: [n(0, 'sine', 158, 102, 122, 140, 0.085, 170)], snaps: [[0, 620, 1.3, 0.026, 18]] },
    chinchilla_cozy_purr: { notes: [n(0, 'sine', 262, null, 294, 140, 0.044, 220), n(80, 'sine', 392, null, 440, 140, 0.036, 220)] },
    other: { notes: [n(0, 'sine', 294, null, 392, 90, 0.042, 140)] },
  },
  sheep: {
    sheep_ear_flutter: { notes: [n(0, 'sine', 587, null, 698, 60, 0.034, 105), n(52, 'sine', 698, null, 880, 70, 0.03, 120)] },
    sheep_hoof_hi: { notes: [n(0, 'triangle', 523, null, 659, 65, 0.04, 100), n(68, 'sine', 659, null, 784, 75, 0.038, 120)], snaps: [[0, 1650, 2, 0.018, 10]] },
    sheep_fluff_bounce: { notes: [n(0, 'sine', 330, 523, 440, 105, 0.046, 135)] },
    sheep_star_cuddle: { notes: [n(0, 'sine', 523.25, null, 659.25, 110, 0.042, 190), n(85, 'sine', 783.99, null, 1046.5, 120, 0.038, 220)] },
    puff_fluff: { notes: [n(0, 'sine', 392, null, 587, 95, 0.042, 145)], snaps: [[0, 980, 1.3, 0.02, 20]] },
    other: { notes: [n(0, 'sine', 392, null, 523, 90, 0.04, 140)] },
  },
};
const DEFAULT_ACT_SOUND = { notes: [n(0, 'sine', 420, null, 560, 90, 0.036, 120)] };

function resolveSpeciesInteractSound(species, act) {
  const table = ownValue(SPECIES_ACT_SOUNDS, species);
  if (!table) return DEFAULT_ACT_SOUND;
  return table[act] || table.other;
}

function playSpeciesInteractSound(enabled, species = 'cat', act, volume = 0.7) {
  const scale = petScale(enabled, volume);
  withGraph('playSpeciesInteractSound', scale, (g, t0) => {
    const entry = resolveSpeciesInteractSound(species, act);
    const score = entry.notes.map((x) => ({
      wave: x.wave, at: x.at, f: x.mid ? fp3(x.f0, x.mid, 0.45 * x.glide, x.f1, x.glide) : fp(x.f0, x.f1, x.glide),
      pk: x.pk, a: clamp(Math.round(0.12 * x.e), 6, 16), e: x.e, endGain: 0.0006, stop: 20,
    }));
    for (const [at, hz, q, lvl, len] of entry.snaps || []) score.push({ snap: [hz, q, lvl, len], at });
    playScore(g, t0, scale, score);
  });
}

function playOffWorkFanfare(enabled, species = 'cat', volume = 0.7) {
  const scale = petScale(enabled, volume);
  withGraph('playOffWorkFanfare', scale, (g, t0) => playScore(g, t0, scale, chord(
    [[523.25, 0, 0.054, 190], [659.25, 90, 0.058, 210], [783.99, 180, 0.062, 230], [1046.5, 280, 0.072, 440], [1318.5, 300, 0.036, 400]],
    { wave: species === 'frog' ? 'sine' : 'triangle', a: 14, partial: (e) => ({ ratio: 2, wave: 'sine', level: 0.26, end: 0.65 * e }) },
  )));
}

const SWITCH_SCORES = {
  hiss: [{ snap: [2800, 1.3, 0.055, 90] }],
  box_fold: [{ snap: [520, 0.75, 0.045, 75] }],
  box_pop: [{ snap: [920, 1.1, 0.04, 55] }, { wave: 'sine', f: fp(160, 340, 55), pk: 0.044, a: 8, e: 85 }],
  whoosh: [{ snap: [680, 0.85, 0.038, 45] }],
  duang: [{ wave: 'sine', f: fp3(185, 270, 45, 160, 110), pk: 0.042, a: 12, e: 120 }],
  silk: [{ wave: 'sine', f: fp(620, 980, 90), pk: 0.024, a: 10, e: 100 }],
  croak: [{ wave: 'triangle', f: fp3(210, 295, 55, 220, 110), pk: 0.036, a: 12, e: 120 }],
  squeak: [{ wave: 'sine', f: fp(760, 940, 55), pk: 0.022, a: 9, e: 80 }],
  other: [{ wave: 'sine', f: fp(392, 440, 140), pk: 0.03, a: 16, e: 170 }],
};
const SWITCH_KINDS = {
  hiss_soft: 'hiss', hiss: 'hiss', box_fold: 'box_fold', box_pop: 'box_pop', step_soft: 'whoosh', whoosh: 'whoosh',
  hop_soft: 'duang', duang: 'duang', startle: 'duang', silk_soft: 'silk', silk_zip: 'silk', croak_soft: 'croak',
  tongue_snap: 'croak', squeak_soft: 'squeak',
};

function playSwitchSfx(enabled, kind, volume = 0.7) {
  const scale = petScale(enabled, volume) * 0.48;
  withGraph('playSwitchSfx', scale, (g, t0) => playScore(g, t0, scale, SWITCH_SCORES[SWITCH_KINDS[kind] || 'other']));
}

const POP_VOICES = {
  corgi: { wave: 'triangle', f: fp3(420, 610, 45, 490, 100), pk: 0.04, e: 110 },
  hamster: { wave: 'sine', f: fp3(860, 1240, 42, 980, 85), pk: 0.028, e: 92 },
  frog: { wave: 'triangle', f: fp3(220, 340, 55, 250, 110), pk: 0.042, e: 120 },
  spider: { wave: 'sine', f: fp(720, 1060, 65), pk: 0.025, e: 85 },
  capybara: { wave: 'sine', f: [[196, 0], [196, 40], [218, 160]], pk: 0.028, e: 170 },
  chinchilla: { wave: 'sine', f: fp3(246, 340, 75, 294, 145), pk: 0.042, e: 155 },
  sheep: { wave: 'sine', f: fp3(392, 523, 72, 440, 140), pk: 0.04, e: 150 },
  other: { wave: 'sine', f: fp3(520, 740, 68, 660, 115), pk: 0.034, e: 125 },
};

function playDaydreamBubblePop(enabled, species = 'cat', volume = 0.7) {
  const scale = petScale(enabled, volume);
  withGraph('playDaydreamBubblePop', scale, (g, t0) => playScore(g, t0, scale, [
    { wave: 'sine', f: fp(320, 980, 42), pk: 0.095, a: 6, e: 56 },
    { snap: [2400, 2.2, 0.045, 16], at: 4 },
    { at: 82, a: 14, ...(ownValue(POP_VOICES, species) || POP_VOICES.other) },
  ]));
}

export {
  playMouseTick, playGamepadClick, playGamepadTrigger, playPeripheralSwitchSfx, playKeyboardFlip, playKeyboardReassemble,
  playTailPokeBoop, playLiftPop, playLandPlop, playPomodoroChime, playNotesReminderChime, playYarnBounce, playWebPluck,
  playDuckQuack, playCorgiButtBoing, playPetBoop, playStarUnlockChime, playDizzyWhoosh, playHamsterCheekPop,
  playHamsterNibble, playChinchillaBellyDrum, playChinchillaRainDropShake, playPetSnowShakeSfx, playSheepWoolBoing,
  playSheepCloudChime, playHamsterWheelSpin, playSpeciesInteractSound, playOffWorkFanfare,
  playSwitchSfx, playDaydreamBubblePop,
};
