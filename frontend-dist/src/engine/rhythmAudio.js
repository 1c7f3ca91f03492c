// The rhythm game's synthesiser and song clock. It plays a track's patterns with the chart's lead-in and
// swing, and its audio clock is the time presses are judged against. The context factory, timers and the
// wall clock are passed in; with no running context the clock follows the wall clock, silently.
import { getTrackById, getSynthProfileSwing, RHYTHM_TRACKS, LEAD_IN_MS } from './rhythmCatalog.js?v=1';
import { DEFAULT_MINIGAME_AUDIO_VOLUME, MIN_AUDIBLE_MINIGAME_VOLUME, resolveMinigameAudioVolume } from './sound/audioContextCore.js?v=1';

const DEFAULT_RHYTHM_VOLUME = DEFAULT_MINIGAME_AUDIO_VOLUME;
const MIN_AUDIBLE_RHYTHM_VOLUME = MIN_AUDIBLE_MINIGAME_VOLUME;
const SCHEDULER_MS = 24;
const METRONOME_MS = 25;
const LOOKAHEAD_SEC = 0.14;
const LATE_SKIP_SEC = 0.04;
const START_DELAY_SEC = 0.04;
const MAX_LATENCY_SEC = 0.35;
const MUSIC_BUS = 0.85;
const FEVER_OFF = 0.0001;
const FEVER_ON = 0.14;
const WATCHDOG_FREEZE_MS = 700;
const WATCHDOG_REBUILD_GAP_MS = 3000;
const CLOCK_FALLBACK_MS = 1500;
const FALLBACK_REBUILDS = 2;
const RESUME_THROTTLE_MS = 220;
const IDLE = { stopped: 600, oneShot: 1200, unlock: 2500 };
const PREVIEW_STEPS = 192;
const FLOOR = 0.0001;

const PROFILES = {
  lofi: ['triangle', 'sine', 1900, 0.14, 0.22, 'rhodes', true],
  chiptune: ['square', 'triangle', 3600, 0.095, 0.2, 'chip', false],
  citypop: ['sawtooth', 'triangle', 2450, 0.085, 0.21, 'detuned', false],
  jazz: ['triangle', 'sine', 2150, 0.13, 0.22, 'rhodes', false],
  future: ['sawtooth', 'triangle', 2950, 0.085, 0.21, 'detuned', false],
  disco: ['sawtooth', 'square', 2700, 0.082, 0.14, 'detuned', false],
  synthwave: ['sawtooth', 'sawtooth', 2650, 0.082, 0.16, 'detuned', false],
  electro_boss: ['square', 'sawtooth', 4000, 0.09, 0.16, 'chip', false],
};
const SYNTH_PROFILES = Object.freeze(Object.fromEntries(Object.entries(PROFILES).map(([id, p]) => [id, Object.freeze({
  leadWave: p[0], bassWave: p[1], leadCutoffHz: p[2], leadGain: p[3], bassGain: p[4], timbre: p[5], vinylCrackle: p[6],
})])));
const getSynthProfile = (id) => SYNTH_PROFILES[Object.hasOwn(SYNTH_PROFILES, id) ? id : 'lofi'];

const midiHz = (n) => 440 * 2 ** ((n - 69) / 12);
const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));

function resolveRhythmMusicVolume(config, fallback = DEFAULT_RHYTHM_VOLUME) {
  return resolveMinigameAudioVolume(config, fallback);
}

function defaultContextFactory() {
  const Ctor = globalThis.AudioContext || globalThis.webkitAudioContext;
  return typeof Ctor === 'function' ? new Ctor({ latencyHint: 'interactive' }) : null;
}

const wallNow = () => (globalThis.performance && typeof performance.now === 'function' ? performance.now() : Date.now());

class RhythmAudioEngine {
  constructor({
    createContext = defaultContextFactory, setInterval: si = (fn, ms) => globalThis.setInterval(fn, ms),
    clearInterval: ci = (id) => globalThis.clearInterval(id), setTimeout: st = (fn, ms) => globalThis.setTimeout(fn, ms),
    clearTimeout: ct = (id) => globalThis.clearTimeout(id), now = wallNow,
  } = {}) {
    // Kept as plain functions: a browser refuses timers called with another object as `this`.
    this.si = (fn, ms) => si(fn, ms);
    this.ci = (id) => ci(id);
    this.st = (fn, ms) => st(fn, ms);
    this.ct = (id) => ct(id);
    this.createContext = () => createContext();
    this.now = () => now();
    this.volume = DEFAULT_RHYTHM_VOLUME;
    this.muted = false;
    this.hitSfxEnabled = true;
    this.audioOffsetMs = 0;
    this.graph = null;
    this.playing = false;
    this.paused = false;
    this.track = null;
    this.speedRate = 1;
    this.startAudioTime = 0;
    this.pendingStart = false;
    this.pausedElapsedSec = 0;
    this.lastPauseSongMs = 0;
    this.clockMode = 'audio';
    this.wallStartSec = 0;
    this.playStartedWallMs = 0;
    this.unusableSinceMs = null;
    this.rebuilds = 0;
    this.lastRebuildMs = -Infinity;
    this.watch = { audio: -1, wall: 0 };
    this.lastResumeMs = -Infinity;
    this.nextClick = 0;
    this.nextStep = 0;
    this.totalSteps = 0;
    this.feverActive = false;
    this.activeChord = [60, 64, 67, 72];
    this.previewing = false;
    this.preview = null;
    this.calibrating = false;
    this.metronome = null;
    this.countdownActive = false;
    this.schedulerId = null;
    this.metronomeId = null;
    this.idleTimer = null;
  }

  // --- context and graph ---------------------------------------------------------------------------------
  buildGraph() {
    let ctx = null;
    try {
      ctx = this.createContext();
    } catch (err) {
      console.warn('[rhythmAudio] no audio context:', err && err.message);
      ctx = null;
    }
    if (!ctx) return null;
    const master = ctx.createGain();
    master.gain.value = this.muted ? 0 : this.volume;
    master.connect(ctx.destination);
    let out = master;
    try {
      const comp = ctx.createDynamicsCompressor();
      comp.threshold.value = -14;
      comp.knee.value = 12;
      comp.ratio.value = 6;
      comp.attack.value = 0.004;
      comp.release.value = 0.14;
      comp.connect(master);
      out = comp;
    } catch {
      out = master;
    }
    const filter = ctx.createBiquadFilter();
    filter.type = 'lowpass';
    filter.frequency.value = 14000;
    filter.connect(out);
    const music = ctx.createGain();
    music.gain.value = MUSIC_BUS;
    music.connect(filter);
    const fever = ctx.createGain();
    fever.gain.value = this.feverActive ? FEVER_ON : FEVER_OFF;
    fever.connect(music);
    const effects = ctx.createGain();
    effects.gain.value = 0.9;
    effects.connect(out);
    const n = Math.max(256, Math.floor(0.25 * ctx.sampleRate));
    const noise = ctx.createBuffer(1, n, ctx.sampleRate);
    const data = noise.getChannelData(0);
    let seed = 0x2545f491;
    for (let i = 0; i < n; i += 1) {
      seed = (seed * 1103515245 + 12345) >>> 0;
      data[i] = (seed / 4294967296) * 2 - 1;
    }
    return { ctx, master, filter, music, fever, effects, noise };
  }

  ensureGraph() {
    if (this.graph && this.graph.ctx.state === 'closed') this.graph = null;
    if (!this.graph) this.graph = this.buildGraph();
    return this.graph;
  }

  latency() {
    const ctx = this.graph && this.graph.ctx;
    if (!ctx) return 0;
    const out = Number(ctx.outputLatency);
    const base = Number(ctx.baseLatency);
    const l = out > 0 ? out : base > 0 ? base : 0;
    return Math.min(MAX_LATENCY_SEC, l);
  }

  audioRunning() {
    const ctx = this.graph && this.graph.ctx;
    return Boolean(ctx && ctx.state === 'running');
  }

  requestResume(force = false) {
    const ctx = this.graph && this.graph.ctx;
    if (!ctx || ctx.state === 'running' || ctx.state === 'closed' || typeof ctx.resume !== 'function') return;
    const t = this.now();
    if (!force && t - this.lastResumeMs < RESUME_THROTTLE_MS) return;
    this.lastResumeMs = t;
    try {
      Promise.resolve(ctx.resume()).catch(() => {});
    } catch {
      // retried on the next round
    }
  }

  scheduleIdleSuspend(ms) {
    if (this.idleTimer !== null) this.ct(this.idleTimer);
    this.idleTimer = this.st(() => {
      this.idleTimer = null;
      if (this.playing && !this.paused) return;
      if (this.previewing || this.calibrating || this.countdownActive) return;
      const ctx = this.graph && this.graph.ctx;
      if (ctx && ctx.state === 'running' && typeof ctx.suspend === 'function') {
        try {
          Promise.resolve(ctx.suspend()).catch(() => {});
        } catch {
          // an offline or closed context cannot be suspended
        }
      }
    }, ms);
  }

  cancelIdleSuspend() {
    if (this.idleTimer !== null) this.ct(this.idleTimer);
    this.idleTimer = null;
  }

  unlock() {
    const g = this.ensureGraph();
    this.requestResume(true);
    this.scheduleIdleSuspend(IDLE.unlock);
    return Boolean(g);
  }

  // --- the song clock -----------------------------------------------------------------------------------
  elapsedSec() {
    if (this.clockMode === 'wall') return this.now() / 1000 - this.wallStartSec;
    if (this.pendingStart || !this.graph) return 0;
    return this.graph.ctx.currentTime - this.latency() - this.startAudioTime;
  }

  getSongTimeMs() {
    if (this.playing && !this.paused) return Math.max(0, this.elapsedSec() * 1000 * this.speedRate + this.audioOffsetMs);
    if (this.playing && this.paused) return Math.max(0, this.pausedElapsedSec * 1000 * this.speedRate + this.audioOffsetMs);
    return this.lastPauseSongMs;
  }

  get clockSource() {
    return this.clockMode;
  }

  // Switches the clock base so the elapsed song time is the same just before and after.
  switchClock(mode) {
    if (mode === this.clockMode) return;
    const elapsed = this.pendingStart && mode === 'wall' ? 0 : this.elapsedSec();
    if (mode === 'wall') this.wallStartSec = this.now() / 1000 - elapsed;
    else {
      this.startAudioTime = this.graph.ctx.currentTime - this.latency() - elapsed;
      this.nextStep = this.stepAt(elapsed);
      this.nextClick = this.clickAt(elapsed);
    }
    this.pendingStart = false;
    this.clockMode = mode;
  }

  // --- scheduling ---------------------------------------------------------------------------------------
  timing() {
    const t = this.track;
    const beat = 60 / t.bpm / this.speedRate;
    const leadIn = LEAD_IN_MS / 1000 / this.speedRate;
    return { beat, step: beat / 4, leadIn, swing: getSynthProfileSwing(t.synthProfile) };
  }

  countInCount() {
    const { beat, leadIn } = this.timing();
    return clamp(Math.floor((leadIn + 0.04) / beat), 1, 4);
  }

  clickOffset(i) {
    const { beat, leadIn } = this.timing();
    return leadIn - (this.countInCount() - i) * beat;
  }

  stepOffset(u) {
    const { step, leadIn, swing } = this.timing();
    return leadIn + u * step + (u % 2 === 1 ? swing * step : 0);
  }

  stepAt(elapsedSec) {
    const stepMs = 60000 / this.track.bpm / 4;
    return Math.max(0, Math.ceil((elapsedSec * 1000 * this.speedRate - LEAD_IN_MS) / stepMs));
  }

  clickAt(elapsedSec) {
    let i = 0;
    while (i < this.countInCount() && this.clickOffset(i) < elapsedSec) i += 1;
    return i;
  }

  startScheduler() {
    this.stopScheduler();
    this.schedulerId = this.si(() => this.tick(), SCHEDULER_MS);
  }

  stopScheduler() {
    if (this.schedulerId !== null) this.ci(this.schedulerId);
    this.schedulerId = null;
  }

  // One scheduler round: upkeep of the context, then everything due within the look-ahead.
  tick() {
    this.upkeep();
    if (this.previewing) this.schedulePreview();
    if (!this.playing || this.paused || this.clockMode !== 'audio' || !this.audioRunning()) return;
    const g = this.graph;
    const now = g.ctx.currentTime;
    const horizon = now + LOOKAHEAD_SEC;
    const k = this.countInCount();
    while (this.nextClick < k && this.startAudioTime + this.clickOffset(this.nextClick) < horizon) {
      const t = this.startAudioTime + this.clickOffset(this.nextClick);
      if (t >= now - LATE_SKIP_SEC) this.voiceClick(g, g.effects, Math.max(now, t), this.nextClick === 0);
      this.nextClick += 1;
    }
    while (this.nextStep < this.totalSteps && this.startAudioTime + this.stepOffset(this.nextStep) < horizon) {
      const t = this.startAudioTime + this.stepOffset(this.nextStep);
      if (t >= now - LATE_SKIP_SEC) this.playStep(g, this.track, this.nextStep, Math.max(now, t), false);
      this.nextStep += 1;
    }
  }

  upkeep() {
    const active = (this.playing && !this.paused) || this.previewing || this.calibrating;
    if (!active) return;
    const wall = this.now();
    let g = this.graph;
    if (!g || g.ctx.state === 'closed') {
      const hadGraph = Boolean(g);
      g = this.rebuild(wall, hadGraph);
    } else if (g.ctx.state !== 'running') {
      this.requestResume();
    } else {
      const audio = g.ctx.currentTime;
      if (Math.abs(audio - this.watch.audio) >= 0.001) this.watch = { audio, wall };
      else if (wall - this.watch.wall >= WATCHDOG_FREEZE_MS && wall - this.lastRebuildMs >= WATCHDOG_REBUILD_GAP_MS) {
        g = this.rebuild(wall, true);
      }
    }
    if (!this.playing || this.paused) return;
    const usable = this.audioRunning() && wall - this.watch.wall < WATCHDOG_FREEZE_MS;
    if (usable) {
      this.unusableSinceMs = null;
      if (this.pendingStart) {
        this.startAudioTime = this.graph.ctx.currentTime + START_DELAY_SEC;
        this.pendingStart = false;
      }
      if (this.clockMode === 'wall') this.switchClock('audio');
      return;
    }
    if (this.unusableSinceMs === null) this.unusableSinceMs = wall;
    const late = wall - this.unusableSinceMs >= CLOCK_FALLBACK_MS || this.rebuilds >= FALLBACK_REBUILDS || !this.graph;
    if (this.clockMode === 'audio' && late) {
      console.warn('[rhythmAudio] audio clock not running; following the wall clock');
      this.switchClock('wall');
    }
  }

  // Rebuilds the context and keeps the elapsed song position.
  rebuild(wall, counts) {
    const elapsed = this.playing && !this.paused && this.clockMode === 'audio' && !this.pendingStart && this.graph
      ? this.elapsedSec() : null;
    if (this.graph && this.graph.ctx.state !== 'closed' && typeof this.graph.ctx.close === 'function') {
      try {
        Promise.resolve(this.graph.ctx.close()).catch(() => {});
      } catch {
        // already closing
      }
    }
    this.graph = null;
    if (counts) this.rebuilds += 1;
    this.lastRebuildMs = wall;
    const g = this.ensureGraph();
    this.watch = { audio: g ? g.ctx.currentTime : -1, wall };
    if (g && elapsed !== null) {
      this.startAudioTime = g.ctx.currentTime - this.latency() - elapsed;
      this.nextStep = this.stepAt(elapsed);
      this.nextClick = this.clickAt(elapsed);
    }
    // A preview goes on from its next step on the new context's clock.
    if (g && this.previewing && this.preview) {
      const p = this.preview;
      const t = g.ctx.currentTime;
      p.start = t + START_DELAY_SEC - p.next * (60 / p.track.bpm / 4);
      this.openPreviewBus(g, t);
    }
    this.requestResume(true);
    return g;
  }

  // --- transport ----------------------------------------------------------------------------------------
  startTrack(trackId, { speedRate = 1 } = {}) {
    this.stopPreview();
    this.stopCalibrationMetronome();
    this.stop();
    this.track = getTrackById(trackId) || RHYTHM_TRACKS[0];
    this.speedRate = speedRate === 0.75 ? 0.75 : 1;
    this.totalSteps = this.track.bars * 16;
    this.nextClick = 0;
    this.nextStep = 0;
    this.activeChord = [60, 64, 67, 72];
    this.lastPauseSongMs = 0;
    this.playing = true;
    this.paused = false;
    this.clockMode = 'audio';
    this.unusableSinceMs = null;
    this.rebuilds = 0;
    this.cancelIdleSuspend();
    const g = this.ensureGraph();
    const wall = this.now();
    this.playStartedWallMs = wall;
    if (g) {
      const t = g.ctx.currentTime;
      this.rampTo(g.master.gain, this.muted ? 0 : this.volume, t, 0.015);
      g.music.gain.setValueAtTime(MUSIC_BUS, t);
      g.fever.gain.setValueAtTime(this.feverActive ? FEVER_ON : FEVER_OFF, t);
      g.filter.frequency.setValueAtTime(14000, t);
      this.watch = { audio: t, wall };
      if (this.audioRunning()) {
        this.startAudioTime = t + START_DELAY_SEC;
        this.pendingStart = false;
      } else {
        this.pendingStart = true;
        this.requestResume(true);
      }
    } else {
      this.pendingStart = false;
      this.clockMode = 'wall';
      this.wallStartSec = wall / 1000 + START_DELAY_SEC;
    }
    this.startScheduler();
    this.tick();
  }

  pause() {
    if (!this.playing || this.paused) return;
    this.pausedElapsedSec = Math.max(0, this.elapsedSec());
    this.paused = true;
    this.lastPauseSongMs = this.getSongTimeMs();
    this.stopScheduler();
    const g = this.graph;
    if (g) this.rampTo(g.music.gain, 0, g.ctx.currentTime, 0.015);
    this.scheduleIdleSuspend(IDLE.stopped);
  }

  resume() {
    if (!this.playing || !this.paused) return;
    this.cancelIdleSuspend();
    const elapsed = this.pausedElapsedSec;
    const g = this.ensureGraph();
    this.requestResume(true);
    if (this.clockMode === 'audio' && g) {
      this.startAudioTime = g.ctx.currentTime - this.latency() - elapsed;
      this.pendingStart = false;
      const t = g.ctx.currentTime;
      this.rampTo(g.master.gain, this.muted ? 0 : this.volume, t, 0.015);
      this.rampTo(g.music.gain, MUSIC_BUS, t, 0.02);
      this.rampTo(g.fever.gain, this.feverActive ? FEVER_ON : FEVER_OFF, t, 0.04);
      this.watch = { audio: t, wall: this.now() };
    } else {
      this.clockMode = 'wall';
      this.wallStartSec = this.now() / 1000 - elapsed;
    }
    this.nextClick = this.clickAt(elapsed);
    this.nextStep = this.stepAt(elapsed);
    this.paused = false;
    this.unusableSinceMs = null;
    this.startScheduler();
  }

  // Ends the track; a track preview that plays goes on (its steps and the music bus are its own).
  stop() {
    this.playing = false;
    this.paused = false;
    if (this.previewing) return;
    this.stopScheduler();
    const g = this.graph;
    if (g) this.rampTo(g.music.gain, 0, g.ctx.currentTime, 0.02);
    this.scheduleIdleSuspend(IDLE.stopped);
  }

  setMuted(muted) {
    this.muted = Boolean(muted);
    let g = this.graph;
    if (!this.muted && this.playing && !this.paused && (!g || g.ctx.state === 'closed')) g = this.rebuild(this.now(), false);
    if (g) this.rampTo(g.master.gain, this.muted ? 0 : this.volume, g.ctx.currentTime, 0.02);
  }

  setVolume(v) {
    const n = Number(v);
    this.volume = typeof v === 'number' && Number.isFinite(n) ? clamp(n, 0, 1) : DEFAULT_RHYTHM_VOLUME;
    const g = this.graph;
    if (g && !this.muted) this.rampTo(g.master.gain, this.volume, g.ctx.currentTime, 0.02);
  }

  setHitSfxEnabled(on) {
    this.hitSfxEnabled = Boolean(on);
  }

  setAudioOffsetMs(ms) {
    const n = Number(ms);
    this.audioOffsetMs = Number.isFinite(n) ? clamp(Math.round(n), -250, 250) : 0;
    return this.audioOffsetMs;
  }

  setFeverActive(on) {
    this.feverActive = Boolean(on);
    const g = this.graph;
    if (g) this.rampTo(g.fever.gain, this.feverActive ? FEVER_ON : FEVER_OFF, g.ctx.currentTime, 0.06);
  }

  // While the resume countdown runs the context is kept awake so the ticks and the restart are immediate.
  setResumeCountdownActive(on) {
    this.countdownActive = Boolean(on);
    if (this.countdownActive) {
      this.cancelIdleSuspend();
      this.ensureGraph();
      this.requestResume(true);
    } else if (!this.playing || this.paused) this.scheduleIdleSuspend(IDLE.stopped);
  }

  // --- preview and metronome ----------------------------------------------------------------------------
  startPreviewLoop(trackId) {
    if ((this.playing && !this.paused) || this.muted) return false;
    const track = getTrackById(trackId);
    const g = this.ensureGraph();
    if (!track || !g) return false;
    this.cancelIdleSuspend();
    this.requestResume(true);
    const t = g.ctx.currentTime;
    this.openPreviewBus(g, t);
    this.previewing = true;
    this.preview = { track, start: t + START_DELAY_SEC, next: 0 };
    if (this.schedulerId === null) this.schedulerId = this.si(() => this.tick(), SCHEDULER_MS);
    this.schedulePreview();
    return true;
  }

  // The music bus fades in to the preview's level, its filter opened.
  openPreviewBus(g, t) {
    g.music.gain.setValueAtTime(0.001, t);
    g.music.gain.setTargetAtTime(0.54, t, 0.08);
    g.filter.frequency.setTargetAtTime(11000, t, 0.04);
  }

  schedulePreview() {
    const g = this.graph;
    const p = this.preview;
    if (!g || !p || !this.audioRunning()) return;
    const now = g.ctx.currentTime;
    const step = 60 / p.track.bpm / 4;
    const swing = getSynthProfileSwing(p.track.synthProfile);
    while (p.next < PREVIEW_STEPS && p.start + p.next * step + (p.next % 2 ? swing * step : 0) < now + LOOKAHEAD_SEC) {
      const t = p.start + p.next * step + (p.next % 2 ? swing * step : 0);
      const bar = 4 + (Math.floor(p.next / 16) % 4);
      if (t >= now - LATE_SKIP_SEC) this.playStep(g, p.track, bar * 16 + (p.next % 16), Math.max(now, t), true);
      p.next += 1;
    }
    if (p.next >= PREVIEW_STEPS) this.stopPreview();
  }

  stopPreview() {
    if (!this.previewing) return;
    this.previewing = false;
    this.preview = null;
    const g = this.graph;
    if (g && !(this.playing && !this.paused)) g.music.gain.setTargetAtTime(0, g.ctx.currentTime, 0.04);
    if (!this.playing || this.paused) this.stopScheduler();
    this.scheduleIdleSuspend(IDLE.stopped);
  }

  startCalibrationMetronome({ bpm = 100, onBeat = null } = {}) {
    const g = this.ensureGraph();
    if (!g) return false;
    this.stopCalibrationMetronome();
    this.cancelIdleSuspend();
    this.requestResume(true);
    const beat = 60 / clamp(Number(bpm) || 100, 60, 160);
    this.metronome = { beat, start: g.ctx.currentTime + 0.12, next: 0, onBeat: typeof onBeat === 'function' ? onBeat : null };
    this.calibrating = true;
    this.metronomeId = this.si(() => this.metronomeTick(), METRONOME_MS);
    this.metronomeTick();
    return true;
  }

  metronomeTick() {
    this.upkeep();
    const g = this.graph;
    const m = this.metronome;
    if (!g || !m || !this.audioRunning()) return;
    const now = g.ctx.currentTime;
    while (m.start + m.next * m.beat < now + LOOKAHEAD_SEC) {
      const t = m.start + m.next * m.beat;
      this.voiceClick(g, g.effects, Math.max(now, t), m.next % 4 === 0);
      if (m.onBeat) {
        const index = m.next;
        const delay = Math.max(0, (t - now) * 1000);
        this.st(() => m.onBeat(index), delay);
      }
      m.next += 1;
    }
  }

  stopCalibrationMetronome() {
    if (this.metronomeId !== null) this.ci(this.metronomeId);
    this.metronomeId = null;
    this.calibrating = false;
    this.metronome = null;
  }

  getNearestCalibrationDeltaMs() {
    const g = this.graph;
    const m = this.metronome;
    if (!g || !m) return null;
    const elapsed = g.ctx.currentTime - this.latency() - m.start;
    if (elapsed < -0.4 * m.beat) return null;
    const index = Math.max(0, Math.round(elapsed / m.beat));
    return (elapsed - index * m.beat) * 1000;
  }

  // --- one-shot sounds ----------------------------------------------------------------------------------
  oneShotGraph() {
    const g = this.ensureGraph();
    if (!g) return null;
    this.requestResume();
    if (!this.playing || this.paused) this.scheduleIdleSuspend(IDLE.oneShot);
    return this.audioRunning() ? g : null;
  }

  playHitSfx(grade, lane) {
    if (this.muted || !this.hitSfxEnabled) return;
    const g = this.oneShotGraph();
    if (!g) return;
    const l = clamp(Math.floor(Number(lane)) || 0, 0, 3);
    const t = g.ctx.currentTime;
    const tier = grade === 'perfect' ? 0 : grade === 'great' ? 1 : 2;
    this.voiceNoise(g, g.effects, t, { type: 'bandpass', hz: [2350, 1850, 1450][tier] + 140 * l, q: 1.8 }, [0.115, 0.085, 0.065][tier], 0.022);
    const note = clamp(this.activeChord[l % this.activeChord.length] + 12, 67, 88);
    const osc = this.osc(g, 'sine', midiHz(note), t);
    osc.frequency.exponentialRampToValueAtTime(midiHz(note) * 0.992, t + 0.045);
    this.envelope(g, osc, g.effects, t, [0.052, 0.036, 0.024][tier], 0.002, 0.052);
  }

  playEmptyTapSfx(lane) {
    if (this.muted || !this.hitSfxEnabled) return;
    const g = this.oneShotGraph();
    if (!g) return;
    const l = clamp(Math.floor(Number(lane)) || 0, 0, 3);
    this.voiceNoise(g, g.effects, g.ctx.currentTime, { type: 'bandpass', hz: 1050 + 110 * l, q: 1.4 }, 0.028, 0.015);
  }

  triggerMissGlitch() {
    if (this.muted) return;
    const g = this.oneShotGraph();
    if (!g) return;
    const t = g.ctx.currentTime;
    const osc = this.osc(g, 'triangle', 145, t);
    osc.frequency.exponentialRampToValueAtTime(76, t + 0.085);
    const lp = this.filter(g, 'lowpass', 420, t);
    osc.connect(lp);
    this.envelope(g, lp, g.effects, t, 0.062, 0.003, 0.095, osc, [lp]);
  }

  playArpeggio(notes, gap, level, decay) {
    const g = this.oneShotGraph();
    if (!g) return;
    const t = g.ctx.currentTime;
    notes.forEach((n, i) => this.envelope(g, this.osc(g, 'triangle', midiHz(n), t + i * gap), g.effects, t + i * gap, level, 0.005, decay));
  }

  playFeverChime() {
    if (!this.muted) this.playArpeggio([67, 71, 74, 79], 0.045, 0.12, 0.18);
  }

  playResultFanfare(rank) {
    if (this.muted) return;
    const high = rank === 'S+' || rank === 'S' || rank === 'A';
    this.playArpeggio(high ? [60, 64, 67, 72, 76] : [60, 64, 67, 64], 0.075, 0.13, 0.24);
  }

  playCountdownTick(n) {
    if (this.muted) return;
    const g = this.oneShotGraph();
    if (!g) return;
    const t = g.ctx.currentTime;
    const hz = Number(n) <= 1 ? 1080 : 740;
    const osc = this.osc(g, 'triangle', hz, t);
    osc.frequency.exponentialRampToValueAtTime(hz * 0.85, t + 0.06);
    this.envelope(g, osc, g.effects, t, 0.1, 0.003, 0.075);
  }

  dispose() {
    this.stop();
    this.stopPreview();
    this.stopCalibrationMetronome();
    this.cancelIdleSuspend();
    const g = this.graph;
    this.graph = null;
    if (g && typeof g.ctx.close === 'function') {
      try {
        Promise.resolve(g.ctx.close()).catch(() => {});
      } catch {
        // already closed
      }
    }
  }

  // --- voices -------------------------------------------------------------------------------------------
  rampTo(param, value, t, tc) {
    if (typeof param.cancelScheduledValues === 'function') param.cancelScheduledValues(t);
    param.setValueAtTime(param.value, t);
    param.setTargetAtTime(value, t, tc);
  }

  osc(g, type, hz, t) {
    const o = g.ctx.createOscillator();
    o.type = type;
    o.frequency.setValueAtTime(hz, t);
    return o;
  }

  filter(g, type, hz, t, q = null) {
    const f = g.ctx.createBiquadFilter();
    f.type = type;
    f.frequency.setValueAtTime(hz, t);
    if (q !== null) f.Q.setValueAtTime(q, t);
    return f;
  }

  // source → (chain) → gain → out, rising from the floor to `peak` and decaying to the floor; every node
  // disconnects once the source ends.
  envelope(g, node, out, t, peak, attack, decay, source = node, extra = [], linear = true) {
    const gain = g.ctx.createGain();
    gain.gain.setValueAtTime(FLOOR, t);
    if (linear) gain.gain.linearRampToValueAtTime(Math.max(FLOOR, peak), t + attack);
    else gain.gain.exponentialRampToValueAtTime(Math.max(FLOOR, peak), t + attack);
    gain.gain.exponentialRampToValueAtTime(FLOOR, t + attack + decay);
    node.connect(gain);
    gain.connect(out);
    const nodes = [...new Set([source, node, ...extra, gain])];
    source.onended = () => {
      for (const n of nodes) {
        try {
          n.disconnect();
        } catch {
          // already disconnected
        }
      }
    };
    source.start(t);
    source.stop(t + attack + decay + 0.02);
    return gain;
  }

  voiceNoise(g, out, t, { type, hz, q = null }, level, decay) {
    const src = g.ctx.createBufferSource();
    src.buffer = g.noise;
    src.loop = true;
    const f = this.filter(g, type, hz, t, q);
    src.connect(f);
    this.envelope(g, f, out, t, level, 0.001, decay, src, [f]);
  }

  voiceClick(g, out, t, accent) {
    this.envelope(g, this.osc(g, 'triangle', accent ? 1040 : 760, t), out, t, 0.085, 0.002, 0.045);
  }

  voiceLead(g, profile, note, t, length) {
    const len = Math.max(0.08, length);
    const cutoff = profile.leadCutoffHz;
    const lp = this.filter(g, 'lowpass', cutoff, t);
    lp.frequency.exponentialRampToValueAtTime(Math.max(680, 0.55 * cutoff), t + len);
    const hz = midiHz(note);
    const oscs = [];
    if (profile.timbre === 'detuned') {
      for (const cents of [-6, 6]) {
        const o = this.osc(g, profile.leadWave, hz, t);
        o.detune.setValueAtTime(cents, t);
        oscs.push(o);
      }
    } else if (profile.timbre === 'rhodes') {
      oscs.push(this.osc(g, 'triangle', hz, t));
      const bell = this.osc(g, 'sine', hz * 2, t);
      this.envelope(g, bell, g.music, t, 0.34 * profile.leadGain, 0.011, Math.min(0.11, 0.6 * len));
    } else oscs.push(this.osc(g, profile.leadWave, hz, t));
    const [first, ...rest] = oscs;
    for (const o of oscs) o.connect(lp);
    this.envelope(g, lp, g.music, t, profile.leadGain, 0.011, len, first, [lp]);
    for (const o of rest) {
      o.start(t);
      o.stop(t + 0.011 + len + 0.02);
      o.onended = () => o.disconnect();
    }
  }

  playStep(g, track, u, t, preview) {
    const bar = Math.floor(u / 16);
    const n = u % 16;
    const section = track.arrangement[bar % track.arrangement.length];
    const profile = getSynthProfile(track.synthProfile);
    const { step } = preview ? { step: 60 / track.bpm / 4 } : this.timing();
    const firstIntroBar = !preview && section === 'intro' && (bar === 0 || track.arrangement[(bar - 1) % track.arrangement.length] !== 'intro');
    const firstBar = !preview && bar === 0;
    const chord = track.chords[bar % 4];
    if (n === 0 && !preview) this.activeChord = [...chord];
    if (n === 0) {
      const level = section === 'intro' ? 0.032 : 0.048;
      for (const note of chord) {
        this.envelope(g, this.osc(g, 'triangle', midiHz(note), t), g.music, t, level / chord.length, 0.045, Math.max(0.15, 14.5 * step));
      }
    }
    if (profile.vinylCrackle && (n === 3 || n === 11)) this.voiceNoise(g, g.music, t, { type: 'bandpass', hz: 2800 }, 0.014, 0.018);
    const onBeat = n % 4 === 0;
    if (firstIntroBar) {
      if (track.drumHat[n] && onBeat) this.voiceNoise(g, g.music, t, { type: 'highpass', hz: 6800 }, 0.045, 0.042);
    } else {
      if (track.drumKick[n]) {
        const o = this.osc(g, 'sine', 165, t);
        o.frequency.exponentialRampToValueAtTime(44, t + 0.085);
        this.envelope(g, o, g.music, t, 0.28, 0.002, 0.145);
      }
      if (track.drumSnare[n] && section !== 'intro') {
        this.voiceNoise(g, g.music, t, { type: 'bandpass', hz: 1950 }, 0.14, 0.11);
        const body = this.osc(g, 'triangle', 195, t);
        body.frequency.exponentialRampToValueAtTime(110, t + 0.065);
        this.envelope(g, body, g.music, t, 0.45 * 0.14, 0.002, 0.065);
      }
      if (track.drumHat[n]) this.voiceNoise(g, g.music, t, { type: 'highpass', hz: 6800 }, onBeat ? 0.055 : 0.034, 0.042);
    }
    const bass = track.bass[n];
    if (bass > 0 && (!firstBar || onBeat)) {
      const o = this.osc(g, profile.bassWave, midiHz(bass), t);
      const lp = this.filter(g, 'lowpass', 640, t);
      o.connect(lp);
      this.envelope(g, lp, g.music, t, profile.bassGain, 0.01, Math.max(0.09, 1.6 * step), o, [lp]);
    }
    const melody = section === 'B' ? track.leadB : track.leadA;
    const a = melody[n];
    if (a > 0 && !firstIntroBar) this.voiceLead(g, profile, a, t, (n < 15 && melody[n + 1] === -1 ? 3.2 : 1.45) * step);
    if (this.feverActive && !preview && n % 2 === 0 && section !== 'intro') {
      const note = this.activeChord[(n / 2) % this.activeChord.length] + 24;
      this.envelope(g, this.osc(g, 'sine', midiHz(note), t), g.fever, t, 0.65, 0.008, Math.max(0.06, 1.1 * step));
    }
  }
}

export {
  RhythmAudioEngine, SYNTH_PROFILES, getSynthProfile, resolveRhythmMusicVolume, DEFAULT_RHYTHM_VOLUME,
  MIN_AUDIBLE_RHYTHM_VOLUME, SCHEDULER_MS, LOOKAHEAD_SEC,
};
