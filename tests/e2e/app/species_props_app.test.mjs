// The species' props in the real app under Xvfb, tapped by the real pointer (xdotool): three clicks on the
// chinchilla's belly start its belly drum; in the break scene a click on the capybara's rubber duck quacks,
// one on the corgi's rear bounces it and one on the chinchilla's umbrella shakes the rain off. The page's own hit tests find where to click and its audio graph shows what it played (the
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

// Records the text of every floating note the page adds from now on (a note may float away before it is read).
const recordNotes = (pet) => pet.evaluate(() => {
  window.__notes = [];
  new MutationObserver((changes) => {
    for (const c of changes) for (const n of c.addedNodes) if (n.nodeType === 1 && n.classList.contains('duck-quack-note')) window.__notes.push(n.textContent);
  }).observe(document.body, { childList: true, subtree: true });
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
      await listenToAudio(pet);
      // Each poke the renderer takes, with the tones it played and the notes it floated while it ran: on a loaded
      // machine the clicks of one burst may reach the page late or apart, so what each poke did is read off
      // the poke itself, not off a window of time. The drum act is noted as it begins (it lasts 1.9 s).
      await pet.evaluate(() => {
        const sm = window.__zorvDesktop.sm;
        const r = window.__zorvDesktop.renderer;
        const poke = r.pokeChinchillaBelly;
        const notes = () => document.querySelectorAll('.duck-quack-note').length;
        window.__pokes = [];
        window.__drumAct = false;
        r.pokeChinchillaBelly = function recorded(x, y) {
          const tones = window.__tones.length;
          const floated = notes();
          const res = poke.call(this, x, y);
          window.__pokes.push({ drum: !!(res && res.upgradedToDrum), tones: window.__tones.slice(tones), notes: notes() - floated });
          return res;
        };
        setInterval(() => { if (sm.act === 'belly_drum') window.__drumAct = true; }, 5);
      });
      // The three clicks go out in one burst while the pet stands at rest; an idle act that moved the belly
      // away from under the pointer (the clicks then land elsewhere) is waited out, and the pokes tried again.
      let pokes = null;
      for (let attempt = 0; attempt < 3 && !pokes; attempt += 1) {
        const belly = await waitUntil(async () => (await pet.evaluate(() => !window.__zorvDesktop.sm.act)) && findPoint(pet, 'hitTestChinchillaBelly'),
          { timeoutMs: 15000, what: 'the chinchilla at rest with its belly in view' });
        const g = await geometry(winId);
        await xdotool('mousemove', g.x + belly.x, g.y + belly.y, 'sleep', 0.12, 'click', '--repeat', 3, '--delay', 300, 1);
        pokes = await waitUntil(() => pet.evaluate(() => window.__drumAct && window.__pokes.some((p) => p.drum) && window.__pokes),
          { timeoutMs: 10000, what: 'the belly drum', describe: () => pet.evaluate(() => JSON.stringify([window.__zorvDesktop.sm.act, window.__pokes])) })
          .catch((err) => { if (attempt === 2) throw err; return null; });
        if (!pokes) await sleep(2000);
      }
      await screenshot(join(shots, 'chinchilla-belly-drum.png'));
      // The two pokes before the one that starts the drum: each thumps and floats a note.
      const drumAt = pokes.findIndex((p) => p.drum);
      assert.ok(drumAt >= 2, `two pokes before the drum: ${JSON.stringify(pokes)}`);
      for (const p of pokes.slice(drumAt - 2, drumAt)) {
        assert.ok(p.tones.includes(148), `the belly's thump for each of the first two pokes: ${p.tones.join(' ')}`);
        assert.ok(p.notes >= 1, `a note floats for each poke: ${JSON.stringify(p)}`);
      }
    } finally {
      pet.close();
      await box.dispose();
    }
  });

  // The break props: a click on each, what the page then shows (floating notes, hearts) and plays.
  const BREAK_PROPS = [
    {
      name: 'a click on the rubber duck quacks', species: 'capybara', hit: 'hitTestRubberDuck', shot: 'capybara-duck-quack.png',
      check(seen) {
        assert.deepEqual(seen.notes, ['嘎!']);
        assert.ok(seen.tones.includes(405) && seen.tones.includes(445), `the quack's two calls at 405 and 445 Hz: ${seen.tones.join(' ')}`);
      },
    },
    {
      name: 'a click on the corgi\'s rear in its sploot bounces it', species: 'corgi', hit: 'hitTestCorgiButt', shot: 'corgi-rear-pat.png',
      check(seen) {
        assert.ok(seen.hearts > 0, 'a heart floats from the pat');
        assert.ok(seen.happy, 'the rear is bouncing');
        const boing = seen.tones.find((f) => f >= 183 && f <= 201 && seen.tones.some((g) => Math.abs(g - f - 63) < 0.25));
        assert.ok(boing, `the boing's two springs 63 Hz apart from 192 +/- 9 Hz: ${seen.tones.join(' ')}`);
      },
    },
    {
      name: 'a click on the chinchilla\'s umbrella in the rain shakes it', species: 'chinchilla', hit: 'hitTestChinchillaUmbrella',
      shot: 'chinchilla-umbrella-shake.png',
      check(seen) {
        assert.deepEqual(seen.notes, ['滴答 ♪']);
        assert.ok(seen.shaking, 'the umbrella shakes');
        for (const f of [540, 660, 784, 587]) assert.ok(seen.tones.includes(f), `the shaken drops' ${f} Hz: ${seen.tones.join(' ')}`);
      },
    },
  ];

  for (const prop of BREAK_PROPS) {
    await t.test(prop.name, async () => {
      const { box, app, pet } = await launchSpecies(prop.species);
      try {
        const winId = await petWindow(app);
        await pet.evaluate(() => window.__zorvDesktop.sm.triggerBreakReminder(performance.now(), true));
        await sleep(1500);
        const at = await waitUntil(() => findPoint(pet, prop.hit), { timeoutMs: 10000, what: `the ${prop.species}'s break prop` });
        await listenToAudio(pet);
        // What the click sets off, read after it however late: the notes and hearts added (they float away
        // within a second or so) and whether the rear's 800 ms bounce began after the click.
        const clickedAt = await pet.evaluate(() => {
          window.__added = [];
          new MutationObserver((changes) => {
            for (const c of changes) for (const n of c.addedNodes) if (n.nodeType === 1) window.__added.push(n);
          }).observe(document.body, { childList: true, subtree: true });
          return performance.now();
        });
        await clickAt(winId, at);
        const seen = await waitUntil(() => pet.evaluate((since) => {
          const r = window.__zorvDesktop.renderer.active;
          const added = window.__added.flatMap((n) => [n, ...n.querySelectorAll('*')]);
          const notes = added.filter((n) => n.matches('.duck-quack-note')).map((n) => n.textContent);
          const hearts = added.filter((n) => n.matches('.is-heart')).length;
          const seenNow = {
            notes, hearts, tones: window.__tones, mode: window.__zorvDesktop.sm.mode,
            happy: !!(r.A.rear && r.A.rear.happyUntil > since), shaking: !!(r.A.rain && r.A.rain.shakeAt >= since),
          };
          return (notes.length > 0 || hearts > 0) && window.__tones.length > 0 && seenNow;
        }, clickedAt), { timeoutMs: 10000, what: 'the prop answering the click' });
        await screenshot(join(shots, prop.shot));
        prop.check(seen);
        assert.equal(seen.mode, 'break_reminder', 'a poke keeps the break going');
      } finally {
        pet.close();
        await box.dispose();
      }
    });
  }
});
