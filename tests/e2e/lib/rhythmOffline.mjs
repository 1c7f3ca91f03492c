// Renders a rhythm track in the page's OfflineAudioContext, stepping the synthesiser's scheduler with
// suspend() every 24 ms, and answers the voice start times, the peak, whether all samples are finite, and
// the wall time the render took. Runs inside the page (passed to page.evaluate).
async function renderTrackOffline({ trackId, speed, sampleRate = 24000 }) {
  const { RhythmAudioEngine } = await import('/src/engine/rhythmAudio.js?v=1');
  const { buildTrackChart } = await import('/src/engine/rhythmCatalog.js?v=1');
  const chart = buildTrackChart(trackId, 'fever');
  const seconds = chart.totalDurationMs / 1000 / speed + 0.5;
  const ctx = new OfflineAudioContext(1, Math.ceil(seconds * sampleRate), sampleRate);
  // The scheduler sees a running context: between suspends the offline clock is the song clock.
  Object.defineProperty(ctx, 'state', { get: () => 'running' });
  const starts = [];
  for (const method of ['createOscillator', 'createBufferSource']) {
    const make = ctx[method].bind(ctx);
    ctx[method] = () => {
      const node = make();
      const start = node.start.bind(node);
      node.start = (t = 0, ...rest) => { starts.push(t); return start(t, ...rest); };
      return node;
    };
  }
  const engine = new RhythmAudioEngine({
    createContext: () => ctx, setInterval: () => 1, clearInterval: () => {}, setTimeout: () => 0, clearTimeout: () => {},
    now: () => ctx.currentTime * 1000,
  });
  engine.startTrack(trackId, { speedRate: speed });
  for (let t = 0.024; t < seconds; t += 0.024) ctx.suspend(t).then(() => { engine.tick(); ctx.resume(); });
  const t0 = performance.now();
  const buffer = await ctx.startRendering();
  const wallMs = performance.now() - t0;
  const data = buffer.getChannelData(0);
  let peak = 0;
  let finite = true;
  for (let i = 0; i < data.length; i += 1) {
    const v = data[i];
    if (!Number.isFinite(v)) finite = false;
    else if (Math.abs(v) > peak) peak = Math.abs(v);
  }
  return { starts, peak, finite, wallMs, seconds, startAudioTime: engine.startAudioTime };
}

export { renderTrackOffline };
