// Every sound recipe rendered offline in Chromium: finite, not silent, peak at or below 1.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEngineHarness } from './engine_harness.mjs';
import { SOUND_RECIPE_CASES } from '../../pages/engine/soundRecipeCases.mjs';

const SAMPLE_RATE = 48000;
const SECONDS = 2;

let harness;
before(async () => { harness = await startEngineHarness(); });
after(async () => { await harness?.close(); });

// Renders one recipe in a fresh page whose audio context is an OfflineAudioContext.
async function renderRecipe(page, fn, args) {
  return page.evaluate(async ({ fn, args, rate, seconds }) => {
    let offline = null;
    window.AudioContext = function OfflineStandIn() {
      offline = new OfflineAudioContext(1, rate * seconds, rate);
      return offline;
    };
    const S = await import('/src/engine/soundEngine.js?v=1');
    const warnings = [];
    const warn = console.warn;
    console.warn = (...a) => warnings.push(a.map(String).join(' '));
    try {
      S[fn](...args);
    } finally {
      console.warn = warn;
    }
    if (!offline) return { error: 'no context was created', warnings };
    const buffer = await offline.startRendering();
    const data = buffer.getChannelData(0);
    let peak = 0;
    let finite = true;
    let energy = 0;
    for (let i = 0; i < data.length; i += 1) {
      const v = data[i];
      if (!Number.isFinite(v)) finite = false;
      const a = Math.abs(v);
      if (a > peak) peak = a;
      energy += v * v;
    }
    return { peak, finite, rms: Math.sqrt(energy / data.length), warnings };
  }, { fn, args, rate: SAMPLE_RATE, seconds: SECONDS });
}

test('every recipe renders finite, audible and within full scale', async () => {
  const { page, errors } = await harness.open();
  const failures = [];
  for (const [name, fn, args] of SOUND_RECIPE_CASES) {
    await page.reload();
    await page.waitForFunction(() => window.harnessReady === true);
    const r = await renderRecipe(page, fn, args);
    if (r.error || r.warnings.length) failures.push(`${name}: ${r.error || r.warnings.join(' | ')}`);
    else if (!r.finite) failures.push(`${name}: non-finite samples`);
    else if (!(r.peak > 1e-3)) failures.push(`${name}: silent (peak ${r.peak})`);
    else if (r.peak > 1) failures.push(`${name}: peak ${r.peak}`);
  }
  assert.deepEqual(failures, []);
  assert.deepEqual(errors, []);
});
