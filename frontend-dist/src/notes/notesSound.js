// The notes pages' tiny synthesised sounds: one oscillator through one gain stage per sound, one audio
// context suspended again 2500 ms after the last sound.

const IDLE_SUSPEND_MS = 2500;
// kind: [wave, start Hz, {ramp: 'exp', to, at} | {step, at}, peak gain, peak at, fade end, stop] (times in s)
const SOUNDS = Object.freeze({
  stamp: ['triangle', 250, { ramp: 112, at: 0.085 }, 0.11, 0.012, 0.095, 0.1],
  complete: ['sine', 523.25, { ramp: 783.99, at: 0.13 }, 0.09, 0.015, 0.23, 0.24],
  poke: ['sine', 620, { ramp: 840, at: 0.09 }, 0.075, 0.012, 0.14, 0.15],
  remind: ['sine', 659.25, { step: 880, at: 0.11 }, 0.085, 0.015, 0.28, 0.29],
});

const defaultContext = () => {
  const Ctor = globalThis.AudioContext || globalThis.webkitAudioContext;
  return typeof Ctor === 'function' ? new Ctor() : null;
};

function resolveVolume(v) {
  if (typeof v !== 'number' || !Number.isFinite(v)) return 0.6;
  return Math.min(1, Math.max(0, v));
}

function createNotesSoundSynth({
  createContext = defaultContext, setTimeout: later = (f, ms) => setTimeout(f, ms), clearTimeout: cancel = (id) => clearTimeout(id),
} = {}) {
  let ctx = null;
  let idle = null;

  function context() {
    if (!ctx) {
      try {
        ctx = createContext();
      } catch (err) {
        console.warn('notesSound: no audio context', err);
        ctx = null;
      }
    }
    return ctx;
  }

  // Plays one sound; answers whether it was scheduled.
  function play(kind, { soundEnabled = true, soundVolume = 0.6 } = {}) {
    const spec = SOUNDS[kind];
    const volume = resolveVolume(soundVolume);
    if (!spec || soundEnabled === false || volume <= 0.01) return false;
    const c = context();
    if (!c) return false;
    if (c.state === 'suspended') Promise.resolve(c.resume?.()).catch(() => {});
    const [wave, start, pitch, peak, peakAt, fadeEnd, stop] = spec;
    const t = c.currentTime;
    const osc = c.createOscillator();
    const gain = c.createGain();
    osc.type = wave;
    osc.frequency.setValueAtTime(start, t);
    if (pitch.ramp) osc.frequency.exponentialRampToValueAtTime(pitch.ramp, t + pitch.at);
    else osc.frequency.setValueAtTime(pitch.step, t + pitch.at);
    gain.gain.setValueAtTime(0.001 * volume, t);
    gain.gain.linearRampToValueAtTime(peak * volume, t + peakAt);
    gain.gain.exponentialRampToValueAtTime(0.0008 * volume, t + fadeEnd);
    osc.connect(gain);
    gain.connect(c.destination);
    osc.start(t);
    osc.stop(t + stop);
    osc.onended = () => {
      osc.disconnect();
      gain.disconnect();
    };
    if (idle !== null) cancel(idle);
    idle = later(() => {
      idle = null;
      if (c.state === 'running') Promise.resolve(c.suspend?.()).catch(() => {});
    }, IDLE_SUSPEND_MS);
    return true;
  }

  return { play };
}

export { createNotesSoundSynth, SOUNDS as NOTES_SOUNDS };
