// The sheep's and the spider's moves in the real app, reached by real clicks (xdotool) on the pet window: three
// pokes of the wool make the sheep cheer and a click on its dream cloud shakes it; a tap on the spider's eye makes
// it peek shyly, a drag hangs it on a silk thread, a drop by the left edge docks it on its wall threads, and a
// tap on its woven corner web plucks it. CDP only reads the page (and starts the break scene, which the focus
// timer would start after its minutes).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { existsSync, mkdirSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchSpecies } from '../lib/speciesApp.mjs';
import { xdotool, sleep } from '../lib/pet-app.mjs';
import { clientWindows, windowInfo, geometry } from '../lib/x11.mjs';
import { waitUntil } from '../lib/wait.mjs';
import { pacedMs } from '../lib/pace.mjs';
import { screenshot } from '../lib/screen.mjs';
import { ARTIFACT_ROOT } from '../lib/golden.mjs';

const shots = join(ARTIFACT_ROOT, 'species-moves');
const run = promisify(execFile);

async function petWindowOf(app) {
  const [id] = await waitUntil(async () => {
    const list = [];
    for (const w of await clientWindows()) {
      const info = await windowInfo(w).catch(() => null);
      if (info && info.pid === app.pid && (await geometry(w)).width >= 300) list.push(w);
    }
    return list.length > 0 && list;
  }, { timeoutMs: 10000, what: 'the pet window' });
  return id;
}

// A page point where the host's `test` (a renderer operation) answers what `accept` takes, the deepest inside
// its region (most such points around it; nearest the middle of all of them among equals), so that a pet that
// moves a little before the click is still hit there; `avoid` names operations that must answer nothing there.
const findPoint = (pet, test, accept, avoid = []) => pet.evaluate(({ name, acceptSrc, avoidNames }) => {
  const r = window.__zorvDesktop.renderer;
  const ok = new Function('v', `return (${acceptSrc})(v)`);
  const hits = [];
  for (let y = 8; y < innerHeight - 8; y += 5) {
    for (let x = 8; x < innerWidth - 8; x += 5) {
      if (!ok(r[name](x, y))) continue;
      if (avoidNames.some((n) => r[n](x, y))) continue;
      hits.push({ x, y });
    }
  }
  if (!hits.length) return null;
  const cx = hits.reduce((a, p) => a + p.x, 0) / hits.length;
  const cy = hits.reduce((a, p) => a + p.y, 0) / hits.length;
  const at = new Set(hits.map((p) => `${p.x},${p.y}`));
  const depth = (p) => {
    let n = 0;
    for (let dy = -15; dy <= 15; dy += 5) for (let dx = -15; dx <= 15; dx += 5) if (at.has(`${p.x + dx},${p.y + dy}`)) n += 1;
    return n;
  };
  const score = hits.map((p) => ({ p, depth: depth(p), off: Math.hypot(p.x - cx, p.y - cy) }));
  return score.reduce((a, b) => (b.depth > a.depth || (b.depth === a.depth && b.off < a.off) ? b : a)).p;
}, { name: test, acceptSrc: accept.toString(), avoidNames: avoid });

async function moveThrough(from, to, n, stepMs = 25) {
  for (let i = 1; i <= n; i += 1) {
    await xdotool('mousemove', Math.round(from.x + ((to.x - from.x) * i) / n), Math.round(from.y + ((to.y - from.y) * i) / n));
    await sleep(stepMs);
  }
}

async function clickAt(winId, p, times = 1, gapMs = 250) {
  const g = await geometry(winId);
  await xdotool('mousemove', g.x + p.x, g.y + p.y);
  await sleep(200);
  for (let i = 0; i < times; i += 1) {
    await xdotool('click', 1);
    await sleep(gapMs);
  }
}

test('the sheep cheers at three pokes of its wool and its dream cloud shakes at a click', { timeout: 240000 }, async () => {
  const { box, app, pet } = await launchSpecies('sheep');
  try {
    const winId = await petWindowOf(app);
    const wool = await waitUntil(() => findPoint(pet, 'hitTestSheepWool', (v) => v === true, ['hitTestHead', 'hitTestKey']), { timeoutMs: 5000, what: 'a point on the wool' });
    // Each poke of the wool noted with the tickle it set (a cheer lasts 1.9 s: a slow poll may come after it).
    await pet.evaluate(() => {
      const r = window.__zorvDesktop.renderer.active;
      const poke = r.pokeSheepWool.bind(r);
      window.__woolPokes = [];
      r.pokeSheepWool = (...args) => {
        const res = poke(...args);
        window.__woolPokes.push({ kind: r.A.tickleKind, lasts: r.A.tickleUntil - r.A.tickleStart });
        return res;
      };
    });
    await clickAt(winId, wool, 3, 300);
    const pokes = await waitUntil(() => pet.evaluate(() => window.__woolPokes.length >= 3 && window.__woolPokes),
      { timeoutMs: 10000, what: 'three pokes of the wool', describe: () => pet.evaluate(() => JSON.stringify(window.__woolPokes)) });
    assert.deepEqual(pokes.map((p) => p.kind), [1, 1, 2], `the third poke within 3 s starts a cheer: ${JSON.stringify(pokes)}`);
    await pet.evaluate(() => window.__zorvDesktop.sm.triggerBreakReminder(performance.now(), true));
    const cloud = await waitUntil(() => findPoint(pet, 'hitTestSheepCloud', (v) => v === true, ['hitTestHead']), { timeoutMs: 5000, what: 'the dream cloud' });
    const before = await pet.evaluate(() => window.__zorvDesktop.renderer.active.dream.shakeAt);
    await clickAt(winId, cloud);
    const shaken = await waitUntil(() => pet.evaluate((b) => {
      const d = window.__zorvDesktop.renderer.active.dream;
      return d.shakeAt > b && { shakeAt: d.shakeAt, rain: d.rainT };
    }, before), { timeoutMs: 10000, what: 'the cloud shake' });
    assert.ok(shaken.shakeAt > before, 'the click shook the cloud');
    mkdirSync(shots, { recursive: true });
    await screenshot(join(shots, 'sheep-cloud-shaken.png'));
  } finally {
    pet.close();
    await box.dispose();
  }
});

test("the spider peeks shyly at a tap on its eye, hangs on silk in a drag, docks on its threads and its web plucks", { timeout: 240000 }, async () => {
  const { box, app, pet } = await launchSpecies('spider');
  try {
    const winId = await petWindowOf(app);
    // A tap lost to a loaded machine (the press read before the pointer's move was drawn) is tried again where
    // the eye is then.
    // The page notes what each press lands on and every act the machine starts, as they happen.
    await pet.evaluate(() => {
      const d = window.__zorvDesktop;
      window.__presses = [];
      window.__acts = [];
      addEventListener('pointerdown', (e) => {
        const r = d.renderer;
        window.__presses.push({ x: e.clientX, y: e.clientY, part: r.hitTestInteractivePart(e.clientX, e.clientY), head: r.hitTestHead(e.clientX, e.clientY), act: d.sm.act, mode: d.sm.mode });
      }, true);
      let last = null;
      setInterval(() => {
        const now = `${d.sm.act}:${d.sm.actOrigin}`;
        if (now !== last) window.__acts.push(last = now);
      }, 5);
    });
    const seen = () => pet.evaluate(() => ({ presses: window.__presses, acts: window.__acts }));
    let act = null;
    for (let attempt = 0; attempt < 3 && !act; attempt += 1) {
      const eye = await waitUntil(() => findPoint(pet, 'hitTestInteractivePart', (v) => !!v && v.part === 'eyes'), { timeoutMs: 5000, what: 'an eye' });
      await clickAt(winId, eye);
      act = await waitUntil(() => pet.evaluate(() => window.__acts.includes('spider_shy_peek:user') && 'spider_shy_peek'), { timeoutMs: 10000, what: 'the shy peek' })
        .catch(() => null);
    }
    assert.equal(act, 'spider_shy_peek', `a real tap on an eye starts the shy peek: ${JSON.stringify(await seen())}`);
    // A drag by the body: the spider hangs on its drag thread while held, and a drop by the left edge docks it.
    await sleep(2200);
    const body = await findPoint(pet, 'hitTestHead', (v) => v !== 0);
    const g = await geometry(winId);
    const from = { x: g.x + body.x, y: g.y + body.y };
    await xdotool('mousemove', from.x, from.y);
    await sleep(300);
    await xdotool('mousedown', 1);
    await sleep(60);
    await moveThrough(from, { x: from.x - 160, y: from.y + 20 }, 10);
    const held = await waitUntil(() => pet.evaluate(() => {
      const a = window.__zorvDesktop.renderer.active;
      return a.silk.drag.visible && { silk: true, act: window.__zorvDesktop.sm.dragging };
    }), { timeoutMs: 10000, what: 'the drag thread while held' });
    assert.deepEqual(held, { silk: true, act: true }, 'held on its silk');
    await moveThrough({ x: from.x - 160, y: from.y + 20 }, { x: 5, y: from.y + 20 }, 14);
    await sleep(200);
    await xdotool('mouseup', 1);
    const docked = await waitUntil(() => pet.evaluate(() => {
      const a = window.__zorvDesktop.renderer.active;
      const threads = a.silk.dock.filter((m) => m.visible).length;
      return a.A.dockBlend > 0.9 && !a.silk.drag.visible && { threads, mode: a.A.dockPose && a.A.dockPose.mode };
    }), { timeoutMs: 15000, what: 'the spider docked on the left edge' });
    assert.deepEqual(docked, { threads: 3, mode: 'wall' }, 'docked on its three wall threads');
    mkdirSync(shots, { recursive: true });
    await screenshot(join(shots, 'spider-docked-left.png'));
    // A double click on the docked spider undocks it; the wall threads go.
    const dockedAt = await waitUntil(() => findPoint(pet, 'hitTestHead', (v) => v !== 0), { timeoutMs: 10000, what: 'the docked spider' });
    const dg = await geometry(winId);
    await xdotool('mousemove', dg.x + dockedAt.x, dg.y + dockedAt.y);
    await sleep(400);
    await xdotool('click', '--repeat', 2, '--delay', 120, 1);
    await waitUntil(() => pet.evaluate(() => {
      const a = window.__zorvDesktop.renderer.active;
      return window.__zorvDesktop.snapshot().edgeDocked === false && a.A.dockBlend < 0.05 && a.silk.dock.every((m) => !m.visible);
    }), { timeoutMs: 15000, what: 'the spider undocked' });
    await pet.evaluate(() => window.__zorvDesktop.sm.triggerBreakReminder(performance.now(), true));
    await waitUntil(() => pet.evaluate(() => window.__zorvDesktop.renderer.active.A.webState.weaveProgress >= 1), { timeoutMs: 20000, what: 'the web woven' });
    const web = await waitUntil(() => findPoint(pet, 'hitTestCornerWeb', (v) => v === true, ['hitTestHead']), { timeoutMs: 5000, what: 'a point on the web' });
    await clickAt(winId, web);
    const poked = await waitUntil(() => pet.evaluate(() => {
      const s = window.__zorvDesktop.renderer.active.A.webState;
      return s.pokes.length > 0 && { pokes: s.pokes.length, frac: s.targetFrac };
    }), { timeoutMs: 10000, what: 'the web plucked' });
    assert.equal(poked.pokes, 1, 'one pluck');
    await screenshot(join(shots, 'spider-web-plucked.png'));
  } finally {
    pet.close();
    await box.dispose();
  }
});

// A file dragged by another X client onto the pet's right side (one small file: no question asked): the species
// eats it its own way: the sheep hugs it in its hooves; the spider's front legs weave a cocoon.
const dropHelper = join(fileURLToPath(new URL('../../../', import.meta.url)), 'build', 'tests', 'xdnd_drop_files');
for (const [species, action] of [['sheep', 'sheep_cloud_puff'], ['spider', 'spider_cocoon']]) {
  test(`the ${species} eats a dropped file with "${action}"`, { timeout: 240000 }, async () => {
    const { box, app, pet } = await launchSpecies(species);
    try {
      const winId = await petWindowOf(app);
      await waitUntil(() => pet.evaluate(() => window.__zorvDesktop.booted && window.__zorvDesktop.lastHitRects.length > 0), { timeoutMs: 20000, what: 'the pet page to boot' });
      const file = join(box.home, 'old-note.txt');
      writeFileSync(file, 'x'.repeat(300));
      const g = await geometry(winId);
      const rects = await pet.evaluate(() => window.__zorvDesktop.lastHitRects);
      const body = rects.reduce((a, b) => (a.w * a.h >= b.w * b.h ? a : b));
      const at = (nx, ny) => [Math.round(g.x + nx * g.width), Math.round(g.y + ny * g.height)];
      // Sampled on the page's own frames (a loaded machine may give only a few a second).
      await pet.evaluate(() => {
        const d = window.__zorvDesktop;
        const a0 = d.renderer.active;
        const seen = { actions: [], legModes: [], pawRise: 0, phases: [] };
        const pawY = () => (a0.vPaws ? Math.max(a0.vPaws.L.foot.position.y, a0.vPaws.R.foot.position.y) : 0);
        const restPaw = pawY();
        window.__recycleSeen = seen;
        const until = performance.now() + 40000;
        // The machine's phases as they come (eating lasts 1.5 s or so: a slow poll may miss it).
        const phases = setInterval(() => {
          const phase = d.sm.fileRecycle.phase;
          if (phase && seen.phases[seen.phases.length - 1] !== phase) seen.phases.push(phase);
          if (performance.now() > until) clearInterval(phases);
        }, 5);
        const poll = () => {
          const a = d.renderer.active;
          const m = a._frame && a._frame.recycle;
          // The fading tail after the last phase carries the rest record's action.
          if (m && m.active && m.phase) {
            if (!seen.actions.includes(m.speciesAction)) seen.actions.push(m.speciesAction);
            const legs = a._legCtx && a._legCtx.recycleLegs;
            if (legs && !seen.legModes.includes(legs.mode)) seen.legModes.push(legs.mode);
            if (m.pawL.active || m.pawR.active) seen.pawRise = Math.max(seen.pawRise, pawY() - restPaw);
          }
          if (performance.now() < until) requestAnimationFrame(poll);
        };
        poll();
      });
      const drop = await run(dropHelper, [String(winId), ...at(body.x + body.w * 0.5, body.y + body.h * 0.45), ...at(body.x + body.w * 0.85, body.y + body.h * 0.45), file], { timeout: pacedMs(20000) }).catch((err) => err);
      assert.match(String(drop.stdout), /^finished 1$/m, `the drop landed: ${drop.stdout}${drop.stderr}`);
      await waitUntil(() => pet.evaluate(() => window.__recycleSeen.phases.includes('consume')), { timeoutMs: 10000, what: 'the pet eating',
        describe: () => pet.evaluate(() => JSON.stringify(window.__recycleSeen)) });
      mkdirSync(shots, { recursive: true });
      for (let i = 1; i <= 4; i += 1) {
        await sleep(300);
        await screenshot(join(shots, `${species}-recycle-consume-${i}.png`));
      }
      const trash = join(box.home, '.local', 'share', 'Trash', 'files');
      await waitUntil(() => existsSync(trash) && readdirSync(trash).includes('old-note.txt'), { timeoutMs: 10000, what: 'the file in the trash' });
      const seen = await waitUntil(() => pet.evaluate(() => !window.__zorvDesktop.sm.fileRecycle.phase && window.__recycleSeen), { timeoutMs: 10000, what: 'the recycle over' });
      assert.deepEqual(seen.actions, [action]);
      if (species === 'sheep') assert.ok(seen.pawRise > 0.2, `the hooves rise to hug the file: ${JSON.stringify(seen)}`);
      if (species === 'spider') assert.ok(seen.legModes.includes('weave'), `the front legs weave the cocoon: ${JSON.stringify(seen)}`);
    } finally {
      pet.close();
      await box.dispose();
    }
  });
}
