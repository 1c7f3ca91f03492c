// Builds short synthesised voices: oscillators with glide paths, optional filters and partials, one envelope.
import { disconnectAfterStop, getAudioGraph, triggerTransientSnap } from './audioContextCore.js?v=1';

const MIN_PEAK = 0.0015;
const END_GAIN = 0.0008;

const sec = (ms) => ms / 1000;
// A glide f0 -> f1 over `ms`, as a path of [value, ms] points.
const fp = (f0, f1, ms) => [[f0, 0], [f1, ms]];
const positive = (v) => Math.max(1e-4, v);

// Sets a parameter along [value, ms] points: the first at once, the rest by exponential ramps.
function setPath(param, t0, points) {
  param.setValueAtTime(positive(points[0][0]), t0 + sec(points[0][1]));
  for (let i = 1; i < points.length; i += 1) param.exponentialRampToValueAtTime(positive(points[i][0]), t0 + sec(points[i][1]));
}

function makeFilter(ctx, t0, { type = 'lowpass', f, q = 0.7, gainDb }) {
  const node = ctx.createBiquadFilter();
  node.type = type;
  setPath(node.frequency, t0, Array.isArray(f) ? f : [[f, 0]]);
  node.Q.setValueAtTime(q, t0);
  if (typeof gainDb === 'number') node.gain.setValueAtTime(gainDb, t0);
  return node;
}

/**
 * One voice at t0 (context seconds) + spec.at (ms). Spec fields, times in ms from the voice's start:
 * wave, f (path), pk, cap (bound of pk x scale), a (attack), aLevel (fraction of the peak reached at the attack),
 * e (end), startGain, stop (ms after e),
 * env (extra [fraction of peak, ms] points before the end), filters (chain), partials ([{ratio, wave, level, end}]),
 * vib ({hz, depth: [[Hz, ms], ...]}), cents (detune of the main oscillator), output (node instead of the
 * graph's output), extraNodes (disconnected with the voice), mainRoute (head => the node the main oscillator feeds).
 * Returns {env, sources, end} or null when the voice is silent.
 */
function playVoice(graph, t0, scale, spec) {
  const { ctx, out } = graph;
  const start = t0 + sec(spec.at || 0);
  const peak = Math.min(spec.cap ?? 1, Math.max(spec.minPeak ?? MIN_PEAK, spec.pk * scale));
  if (!(spec.pk * scale > 0)) return null;
  const env = ctx.createGain();
  env.gain.setValueAtTime(spec.startGain ?? 0.001, start);
  env.gain.exponentialRampToValueAtTime(Math.max(MIN_PEAK, peak * (spec.aLevel ?? 1)), start + sec(spec.a));
  for (const [fraction, ms] of spec.env || []) env.gain.exponentialRampToValueAtTime(positive(peak * fraction), start + sec(ms));
  env.gain.exponentialRampToValueAtTime(spec.endGain ?? END_GAIN, start + sec(spec.e));
  const stopAt = start + sec(spec.e + (spec.stop ?? 10));
  const nodes = [env];
  let head = env;
  for (const f of (spec.filters || []).slice().reverse()) {
    const node = makeFilter(ctx, start, f);
    node.connect(head);
    head = node;
    nodes.push(node);
  }
  env.connect(spec.output || out);
  const sources = [];
  const addOsc = (wave, ratio, cents, into, path = spec.f) => {
    const osc = ctx.createOscillator();
    osc.type = wave;
    setPath(osc.frequency, start, path.map(([v, ms]) => [v * ratio, ms]));
    if (cents) osc.detune.setValueAtTime(cents, start);
    osc.connect(into);
    sources.push(osc);
    return osc;
  };
  const main = addOsc(spec.wave || 'sine', 1, spec.cents, spec.mainRoute ? spec.mainRoute(head) : head);
  for (const p of spec.partials || []) {
    const g = ctx.createGain();
    setPath(g.gain, start, Array.isArray(p.level) ? p.level : [[p.level, 0]]);
    g.connect(head);
    nodes.push(g);
    const osc = addOsc(p.wave || 'sine', p.f ? 1 : p.ratio, p.cents, g, p.f || spec.f);
    osc.stopAt = p.end !== undefined ? start + sec(p.end) : stopAt;
  }
  if (spec.vib) {
    const lfo = ctx.createOscillator();
    lfo.frequency.setValueAtTime(spec.vib.hz, start);
    const depth = ctx.createGain();
    setPath(depth.gain, start, spec.vib.depth);
    lfo.connect(depth);
    depth.connect(main.frequency);
    nodes.push(depth);
    sources.push(lfo);
  }
  for (const src of sources) {
    src.start(start);
    src.stop(Math.min(src.stopAt ?? stopAt, stopAt));
  }
  disconnectAfterStop(sources[0], [...sources.slice(1), ...nodes, ...(spec.extraNodes || [])]);
  return { env, sources, end: stopAt };
}

// Parallel band-pass formants: returns {input, nodes}; each band is [path, Q, gain].
function formantBank(graph, t0, bands, out = graph.out) {
  const { ctx } = graph;
  const input = ctx.createGain();
  const nodes = [input];
  for (const [path, q, level] of bands) {
    const band = makeFilter(ctx, t0, { type: 'bandpass', f: path, q });
    const g = ctx.createGain();
    g.gain.setValueAtTime(level, t0);
    input.connect(band);
    band.connect(g);
    g.connect(out);
    nodes.push(band, g);
  }
  // The voice feeding the bank disconnects these nodes when it ends (spec.extraNodes).
  return { input, nodes };
}

// A snap at t0 + at ms: [centre Hz, Q, level, length ms], the level scaled.
function playSnap(graph, t0, scale, [hz, q, level, lengthMs], at = 0) {
  triggerTransientSnap(graph.ctx, graph.out, graph.noise, t0 + sec(at), hz, q, level * scale, sec(lengthMs));
}

// Runs a recipe inside a guard: no audio interface, a zero scale or a failing node silences only this sound.
function withGraph(name, scale, body) {
  if (!(scale > 0)) return;
  try {
    const graph = getAudioGraph();
    if (!graph) return;
    body(graph, graph.ctx.currentTime);
  } catch (err) {
    console.warn(`[soundEngine] ${name} failed:`, err);
  }
}

// A list of voices and snaps: entries with `snap` are snaps, the rest voices; `common` is merged into each voice.
function playScore(graph, t0, scale, score, common = {}) {
  for (const item of score) {
    if (item.snap) playSnap(graph, t0, scale, item.snap, item.at || 0);
    else playVoice(graph, t0, scale, { ...common, ...item });
  }
}

export { fp, sec, setPath, makeFilter, formantBank, playVoice, playSnap, playScore, withGraph };
