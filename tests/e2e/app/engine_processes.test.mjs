// The engine's audio process in the real app lives only while sound plays and a few seconds after.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { launchPet } from '../lib/pet-app.mjs';
import { readProcTable, treePids } from '../lib/proc_tree.mjs';
import { waitUntil } from '../lib/wait.mjs';

// The engine processes of the app, by their --type (and utility sub-type); page processes are forked
// by a zygote and keep its command line, so they are the zygote-typed children of a zygote.
function engineProcesses(appPid) {
  const table = readProcTable();
  const typeOf = new Map();
  for (const pid of treePids(appPid, table)) {
    try {
      const args = readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0');
      const type = args.find((a) => a.startsWith('--type='));
      const sub = args.find((a) => a.startsWith('--utility-sub-type='));
      if (type) typeOf.set(pid, type.slice(7) + (sub ? `:${sub.slice(19)}` : ''));
    } catch { /* gone meanwhile */ }
  }
  return [...typeOf].map(([pid, kind]) => (kind === 'zygote' && typeOf.get(table.get(pid)?.parent) === 'zygote' ? 'renderer' : kind));
}
const count = (kinds, kind) => kinds.filter((k) => k === kind).length;

test('engine processes of the app', { timeout: 90000 }, async (t) => {
  const pet = await launchPet(t);

  await t.test('the audio process starts with a sound and ends once the page is quiet', async () => {
    const AUDIO = 'utility:audio.mojom.AudioService';
    await pet.page.evaluate(async () => {
      const ctx = new AudioContext();
      const tone = ctx.createOscillator();
      const gain = ctx.createGain();
      gain.gain.value = 0.001;
      tone.connect(gain).connect(ctx.destination);
      tone.start();
      tone.stop(ctx.currentTime + 0.2);
      window.__quietContext = ctx;
      return true;
    });
    await waitUntil(() => count(engineProcesses(pet.app.pid), AUDIO) === 1, { timeoutMs: 10000, what: 'the audio process' });
    // As the pages do after a quiet spell: the context is suspended.
    await pet.page.evaluate(() => window.__quietContext.suspend().then(() => true));
    const quietAt = Date.now();
    await waitUntil(() => count(engineProcesses(pet.app.pid), AUDIO) === 0, { timeoutMs: 20000, intervalMs: 200, what: 'the audio process ended' });
    assert.ok(Date.now() - quietAt >= 4000, `ended ${Date.now() - quietAt} ms after the page went quiet`);
    // The next sound starts it again and plays.
    const resumed = await pet.page.evaluate(() => window.__quietContext.resume().then(() => window.__quietContext.state));
    assert.equal(resumed, 'running');
    await waitUntil(() => count(engineProcesses(pet.app.pid), AUDIO) === 1, { timeoutMs: 10000, what: 'the audio process again' });
  });
});
