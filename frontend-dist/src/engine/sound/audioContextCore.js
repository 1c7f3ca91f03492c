// The page's one audio graph: context, output compressor, shared noise buffer and idle suspend.
import { random } from '../random.js?v=1';

const DEFAULT_MINIGAME_AUDIO_VOLUME = 0.72;
const MIN_AUDIBLE_MINIGAME_VOLUME = 0.35;
const NOISE_SECONDS = 0.04;

let graph = null;
let idleSuspendMs = 3000;
let idleTimer = null;
// The last idle suspend while it settles (the context reads 'running' until it has), and whether a sound
// came meanwhile.
let pendingSuspend = null;
let wokenWhileSuspending = false;

function buildGraph() {
  const Ctor = globalThis.AudioContext || globalThis.webkitAudioContext;
  if (typeof Ctor !== 'function') return null;
  const ctx = new Ctor();
  let out = ctx.destination;
  try {
    const comp = ctx.createDynamicsCompressor();
    comp.threshold.value = -6;
    comp.knee.value = 12;
    comp.ratio.value = 6;
    comp.attack.value = 0.002;
    comp.release.value = 0.06;
    comp.connect(ctx.destination);
    out = comp;
  } catch {
    out = ctx.destination;
  }
  const n = Math.max(256, Math.floor(NOISE_SECONDS * ctx.sampleRate));
  const noise = ctx.createBuffer(1, n, ctx.sampleRate);
  const data = noise.getChannelData(0);
  for (let i = 0; i < n; i += 1) data[i] = (random() * 2 - 1) * (0.45 + 0.55 * (1 - i / n));
  return { ctx, out, noise };
}

function bumpAudioIdleTimer() {
  if (idleTimer !== null) clearTimeout(idleTimer);
  idleTimer = setTimeout(() => {
    idleTimer = null;
    const ctx = graph && graph.ctx;
    if (ctx && ctx.state === 'running') {
      let pending;
      try {
        pending = Promise.resolve(ctx.suspend());
      } catch {
        return; // an offline or closed context cannot be suspended
      }
      pendingSuspend = pending;
      wokenWhileSuspending = false;
      pending.catch(() => {}).then(() => {
        if (pendingSuspend !== pending) return;
        pendingSuspend = null;
        // A sound asked for while the suspend settled found the context still running: wake it now.
        if (wokenWhileSuspending) resumeGraph();
      });
    }
  }, idleSuspendMs);
}

function resumeGraph() {
  if (graph.ctx.state !== 'suspended') return;
  try {
    Promise.resolve(graph.ctx.resume()).catch(() => {});
  } catch {
    // resume is retried by the next sound
  }
}

// The shared graph {ctx, out, noise}, or null when the page has no audio interface.
function getAudioGraph() {
  if (!graph) {
    try {
      graph = buildGraph();
    } catch (err) {
      console.warn('[soundEngine] Audio context unavailable:', err);
      graph = null;
    }
    if (!graph) return null;
  }
  if (pendingSuspend) wokenWhileSuspending = true;
  resumeGraph();
  bumpAudioIdleTimer();
  return graph;
}

function warmupAudioGraph() {
  return getAudioGraph() !== null;
}

function configureAudioIdleSuspendMs(ms) {
  if (typeof ms === 'number' && Number.isFinite(ms) && ms > 0) idleSuspendMs = ms;
  return idleSuspendMs;
}

function disconnectAfterStop(source, nodes = []) {
  source.onended = () => {
    for (const node of [source, ...nodes]) {
      try {
        node.disconnect();
      } catch {
        // already disconnected
      }
    }
  };
}

// A short band-passed noise click; lengthSec is its decay, the source stops 6 ms later.
function triggerTransientSnap(ctx, output, noise, startTime, centreHz, q, level, lengthSec) {
  if (!(level >= 0.001) || !noise) return;
  const peak = Math.min(0.68, Math.max(0.0015, level));
  const src = ctx.createBufferSource();
  src.buffer = noise;
  src.loop = true;
  const band = ctx.createBiquadFilter();
  band.type = 'bandpass';
  band.frequency.setValueAtTime(centreHz, startTime);
  band.Q.setValueAtTime(q, startTime);
  const gain = ctx.createGain();
  gain.gain.setValueAtTime(0.0008, startTime);
  gain.gain.exponentialRampToValueAtTime(peak, startTime + 0.0018);
  gain.gain.exponentialRampToValueAtTime(0.0008, startTime + Math.max(0.003, lengthSec));
  src.connect(band);
  band.connect(gain);
  gain.connect(output);
  disconnectAfterStop(src, [band, gain]);
  src.start(startTime);
  src.stop(startTime + Math.max(0.003, lengthSec) + 0.006);
}

const clampMinigame = (v) => Math.min(1, Math.max(MIN_AUDIBLE_MINIGAME_VOLUME, v));

function resolveMinigameAudioVolume(config, fallback = DEFAULT_MINIGAME_AUDIO_VOLUME) {
  const fb = Number(fallback);
  let volume = Number.isFinite(fb) && fb > 0.02 ? clampMinigame(fb) : DEFAULT_MINIGAME_AUDIO_VOLUME;
  const cfg = config && typeof config === 'object' ? config : {};
  const sound = Number(cfg.soundVolume);
  if (Number.isFinite(sound) && sound > 0.02) {
    volume = sound;
  } else {
    const other = Math.max(Number(cfg.keySoundVolume) || 0, Number(cfg.mouseSoundVolume) || 0);
    if (other > 0.02) volume = other;
  }
  return clampMinigame(volume);
}

export {
  DEFAULT_MINIGAME_AUDIO_VOLUME, MIN_AUDIBLE_MINIGAME_VOLUME, getAudioGraph, warmupAudioGraph,
  configureAudioIdleSuspendMs, bumpAudioIdleTimer, disconnectAfterStop, triggerTransientSnap, resolveMinigameAudioVolume,
};
