// The species' props in the real app under Xvfb, tapped by the real pointer (xdotool): three clicks on the
// chinchilla's belly start its belly drum, and a click on the capybara's rubber duck in the break scene
// quacks. The page's own hit tests find where to click and its audio graph shows what it played (the
// frequencies its oscillators were set to); CDP only reads, but for starting the break.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { join } from 'node:path';
import { mkdirSync } from 'node:fs';
import { launchSpecies } from '../lib/speciesApp.mjs';
import { clientWindows, windowInfo, geometry } from '../lib/x11.mjs';
import { waitUntil } from '../lib/wait.mjs';
import { screenshot } from '../lib/screen.mjs';
import { ARTIFACT_ROOT } from '../lib/golden.mjs';

const run = promisify(execFile);
const xdotool = async (...args) => (await run('xdotool', args.map(String), { timeout: 5000 })).stdout;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const shots = join(ARTIFACT_ROOT, 'species-props');

// The pet window of the app: the 420 px wide window of its process.
async function petWindow(app) {
  const [id] = await waitUntil(async () => {
    const list = [];
    for (const w of await clientWindows()) {
      const info = await windowInfo(w).catch(() => null);
      if (info && info.pid === app.pid && (await geometry(w).catch(() => ({}))).width === 420) list.push(w);
    }
    return list.length > 0 && list;
  }, { timeoutMs: 10000, what: 'the pet window' });
  return id;
}

// Records every frequency the page's audio graph is set to (rounded), from now on.
const listenToAudio = (pet) => pet.evaluate(() => {
  window.__tones = [];
  const set = AudioParam.prototype.setValueAtTime;
  AudioParam.prototype.setValueAtTime = function recorded(value, at) {
    window.__tones.push(Math.round(value * 10) / 10);
    return set.call(this, value, at);
  };
});

// The page point nearest the middle of those where `hit(x, y)` (a hit test of the renderer host) answers true
// and the head is not hit.
const findPoint = (pet, hitName) => pet.evaluate((name) => {
  const r = window.__zorvDesktop.renderer;
  const hits = [];
  for (let y = 10; y < innerHeight - 10; y += 5) {
    for (let x = 10; x < innerWidth - 10; x += 5) if (r[name](x, y) && !r.hitTestHead(x, y)) hits.push({ x, y });
  }
  if (!hits.length) return null;
  const cx = hits.reduce((a, p) => a + p.x, 0) / hits.length;
  const cy = hits.reduce((a, p) => a + p.y, 0) / hits.length;
  return hits.reduce((a, p) => (Math.hypot(p.x - cx, p.y - cy) < Math.hypot(a.x - cx, a.y - cy) ? p : a));
}, hitName);

async function clickAt(winId, p) {
  const g = await geometry(winId);
  await xdotool('mousemove', g.x + p.x, g.y + p.y);
  await sleep(120);
  await xdotool('click', 1);
}

test('the species props answer real clicks', { timeout: 300000 }, async (t) => {
  mkdirSync(shots, { recursive: true });

  await t.test('three clicks on the chinchilla belly start the belly drum', async () => {
    const { box, app, pet } = await launchSpecies('chinchilla');
    try {
      const winId = await petWindow(app);
      await sleep(1500);
      const belly = await findPoint(pet, 'hitTestChinchillaBelly');
      assert.ok(belly, 'a point on the belly');
      await listenToAudio(pet);
      for (let i = 0; i < 3; i += 1) {
        await clickAt(winId, belly);
        await sleep(260);
      }
      const drum = await waitUntil(() => pet.evaluate(() => {
        const sm = window.__zorvDesktop.sm;
        return sm.act === 'belly_drum' && { act: sm.act, notes: [...document.querySelectorAll('.duck-quack-note')].map((n) => n.textContent), tones: window.__tones };
      }), { timeoutMs: 3000, what: 'the belly drum', describe: () => pet.evaluate(() => JSON.stringify([window.__zorvDesktop.sm.act, window.__tones])) });
      await screenshot(join(shots, 'chinchilla-belly-drum.png'));
      assert.equal(drum.act, 'belly_drum');
      assert.equal(drum.tones.filter((f) => f === 148).length, 2, `the belly's thump for each of the first two pokes: ${drum.tones.join(' ')}`);
      assert.ok(drum.notes.length >= 2, `a note floats for each poke: ${drum.notes}`);
    } finally {
      pet.close();
      await box.dispose();
    }
  });

  await t.test('a click on the rubber duck quacks', async () => {
    const { box, app, pet } = await launchSpecies('capybara');
    try {
      const winId = await petWindow(app);
      await pet.evaluate(() => window.__zorvDesktop.sm.triggerBreakReminder(performance.now(), true));
      await sleep(1500);
      const duck = await waitUntil(() => findPoint(pet, 'hitTestRubberDuck'), { timeoutMs: 4000, what: 'the duck on the head' });
      await listenToAudio(pet);
      await clickAt(winId, duck);
      const quack = await waitUntil(() => pet.evaluate(() => {
        const notes = [...document.querySelectorAll('.duck-quack-note')].map((n) => n.textContent);
        return notes.length > 0 && { notes, tones: window.__tones, mode: window.__zorvDesktop.sm.mode };
      }), { timeoutMs: 3000, what: 'a quack note' });
      await screenshot(join(shots, 'capybara-duck-quack.png'));
      assert.deepEqual(quack.notes, ['嘎!']);
      assert.ok(quack.tones.includes(405) && quack.tones.includes(445), `the quack's two calls at 405 and 445 Hz: ${quack.tones.join(' ')}`);
      assert.equal(quack.mode, 'break_reminder', 'a poke keeps the break going');
    } finally {
      pet.close();
      await box.dispose();
    }
  });
});
