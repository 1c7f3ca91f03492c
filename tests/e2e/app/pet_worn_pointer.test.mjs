// What the pet wears takes the real pointer like the pet itself: with a hat standing off the head and shades
// saved as worn, a press on the hat and a 200 px move drag the window 200 px, a click on it pats the head, a
// click on the shades too, and a click on a transparent pixel beside them still reaches the window below.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchPetWindow } from '../lib/petWindow.mjs';
import { REAL_PAGES, DEFAULT_SKINS, dataDirOf, writeSettings, petReady, petWindowId } from '../lib/speciesApp.mjs';
import { startClickRecorder, xdotool, sleep } from '../lib/pet-app.mjs';
import { geometry } from '../lib/x11.mjs';
import { waitUntil } from '../lib/wait.mjs';
import { screenshot } from '../lib/screen.mjs';
import { ARTIFACT_ROOT } from '../lib/golden.mjs';

// A hat that stands off the head and shades.
const WORN_BY_SPECIES = { cat: { head: 'wizard_hat', face: 'cool_shades' }, corgi: { head: 'corgi_royal_crown', face: 'cool_shades' } };
const shots = join(ARTIFACT_ROOT, 'pet-worn-pointer');

function writeShopState(box, species, worn) {
  const dir = dataDirOf(box);
  mkdirSync(dir, { recursive: true });
  writeFileSync(join(dir, 'shop_state.json'), JSON.stringify({
    version: 3, stars: 40, lifetimeStars: 400, unlockedIds: Object.values(worn), equippedBySpecies: { [species]: worn }, updatedAt: 1,
  }));
}

// A window point where the user sees the worn item of `slot` in front (the hat: nothing else drawn there,
// neither in front nor behind): the point with the most such points around it (`at` given: `at` itself when
// it is one). The scene is ray cast for what is drawn there; reading only.
const wornPoint = (pet, slot, at = null) => pet.evaluate(([s, at]) => {
  const r = window.__zorvDesktop.renderer.active;
  const id = { head: r._activeHeadAccessory, face: r._activeFaceAccessory }[s];
  const model = id && r.headphoneModels[id];
  if (!model) return null;
  const shown = (o) => { for (let p = o; p; p = p.parent) if (!p.visible) return false; return true; };
  const drawn = (m) => m && m.visible !== false && m.colorWrite !== false && !(m.transparent && m.opacity < 0.1);
  const inModel = (o) => { for (let p = o; p; p = p.parent) if (p === model) return true; return false; };
  const ray = new window.THREE.Raycaster();
  const ndc = new window.THREE.Vector2();
  const rect = r.renderer.domElement.getBoundingClientRect();
  const seen = (x, y) => {
    ndc.set(((x - rect.left) / rect.width) * 2 - 1, -(((y - rect.top) / rect.height) * 2 - 1));
    ray.setFromCamera(ndc, r.camera);
    const hits = ray.intersectObject(r.scene, true).filter((h) => h.object.isMesh && shown(h.object) && [h.object.material].flat().some(drawn));
    return hits.length > 0 && (s === 'head' ? hits.every((h) => inModel(h.object)) : inModel(hits[0].object));
  };
  if (at) return seen(at.x, at.y) ? at : null;
  // Only where the item's bounds project.
  const box = new window.THREE.Box3().setFromObject(model);
  const v = new window.THREE.Vector3();
  const xs = [];
  const ys = [];
  for (let c = 0; c < 8; c += 1) {
    v.set(c & 1 ? box.max.x : box.min.x, c & 2 ? box.max.y : box.min.y, c & 4 ? box.max.z : box.min.z).project(r.camera);
    xs.push(rect.left + ((v.x + 1) / 2) * rect.width);
    ys.push(rect.top + ((1 - v.y) / 2) * rect.height);
  }
  const pts = [];
  for (let y = Math.max(rect.top + 1, Math.floor(Math.min(...ys))); y < Math.min(rect.bottom, Math.max(...ys)); y += 2) {
    for (let x = Math.max(rect.left + 1, Math.floor(Math.min(...xs))); x < Math.min(rect.right, Math.max(...xs)); x += 2) if (seen(x, y)) pts.push({ x, y });
  }
  // The point deepest inside: the widest square around it that holds only such points (a pet at rest still
  // breathes).
  const key = (x, y) => `${x},${y}`;
  const set = new Set(pts.map((p) => key(p.x, p.y)));
  const margin = (p) => {
    let m = 0;
    for (let k = 2; k <= 12; k += 2) {
      for (let dy = -k; dy <= k; dy += 2) for (let dx = -k; dx <= k; dx += 2) if (!set.has(key(p.x + dx, p.y + dy))) return m;
      m = k;
    }
    return m;
  };
  let best = null;
  for (const p of pts) {
    const m = margin(p);
    if (!best || m > best.m) best = { x: p.x, y: p.y, m };
  }
  return best && { x: best.x, y: best.y };
}, [slot, at]);

// The window point outside every hit rectangle (by a margin: the pet breathes) nearest `near`; `at` given:
// `at` itself while it is such a point.
const clearPoint = (pet, near, at = null) => pet.evaluate(([p, at]) => {
  const rects = window.__zorvDesktop.lastHitRects;
  const m = 0.03;
  const clear = (x, y) => !rects.some((q) => x / innerWidth >= q.x - m && x / innerWidth <= q.x + q.w + m && y / innerHeight >= q.y - m
    && y / innerHeight <= q.y + q.h + m);
  if (at) return clear(at.x, at.y) ? at : null;
  let best = null;
  for (let y = 4; y < innerHeight - 4; y += 4) {
    for (let x = 4; x < innerWidth - 4; x += 4) {
      const d = Math.hypot(x - p.x, y - p.y);
      if (clear(x, y) && (!best || d < best.d)) best = { x, y, d };
    }
  }
  return best && { x: best.x, y: best.y };
}, [near, at]);

for (const [species, WORN] of Object.entries(WORN_BY_SPECIES)) {
  test(`${species}: a worn hat and shades take the pointer as the pet does`, { timeout: 180000 }, async (t) => {
    mkdirSync(shots, { recursive: true });
    const beneath = await startClickRecorder(t);
    const { box, app, pet } = await launchPetWindow({
      env: REAL_PAGES, timeoutMs: 40000,
      prepare: (b) => { writeSettings(b, { skin: DEFAULT_SKINS[species], reduceMotion: true }); writeShopState(b, species, WORN); },
    });
    t.after(() => box.dispose());
    t.after(() => pet.close());
    await petReady(pet, 40000);
    const win = await petWindowId(app);
    const describe = async () => `${JSON.stringify(await pet.evaluate(() => ({ ptr: window.__ptr, rects: window.__zorvDesktop.lastHitRects })))}\n${app.stderrTail()}`;
    await pet.evaluate(() => {
      window.__ptr = [];
      for (const type of ['pointerdown', 'pointerup']) document.addEventListener(type, (e) => window.__ptr.push([type, e.clientX, e.clientY, window.__zorvDesktop.renderer.hitTestAnySolid(e.clientX, e.clientY), window.__zorvDesktop.renderer.hitTestHead(e.clientX, e.clientY)]), true);
    });
    const worn = await pet.evaluate(() => ({ head: window.__zorvDesktop.renderer.active._activeHeadAccessory, face: window.__zorvDesktop.renderer.active._activeFaceAccessory }));
    assert.deepEqual(worn, WORN, 'the saved outfit is worn');
    // Head pats as the state machine gets them.
    const pats = () => pet.evaluate(() => {
      const sm = window.__zorvDesktop.sm;
      if (!sm.__pats) {
        const tap = sm.petHeadTap.bind(sm);
        sm.__pats = { n: 0 };
        sm.petHeadTap = (...args) => { sm.__pats.n += 1; return tap(...args); };
      }
      return sm.__pats.n;
    });
    await pats();
    const onScreen = async (p) => {
      const g = await geometry(win);
      return [Math.round(g.x + p.x), Math.round(g.y + p.y)];
    };
    // The pointer on the item of `slot`: the pet looks at the pointer, so the point is found again once the
    // pointer rests, until the item is still there under it.
    const aimAt = async (slot) => {
      for (let i = 0; i < 5; i += 1) {
        const p = await wornPoint(pet, slot);
        assert.ok(p, `a point where the ${WORN[slot]} is drawn`);
        await xdotool('mousemove', ...(await onScreen(p)));
        await sleep(500);
        if (await wornPoint(pet, slot, p)) return p;
      }
      assert.fail(`the ${WORN[slot]} stays under the pointer`);
      return null;
    };

    await t.test('a press on the hat and a 200 px move drag the window 200 px', async () => {
      const start = await geometry(win);
      const halo = await aimAt('head');
      const from = await onScreen(halo);
      await screenshot(join(shots, `${species}-hat.png`));
      await xdotool('mousedown', 1);
      await sleep(60);
      for (let i = 1; i <= 10; i += 1) {
        await xdotool('mousemove', from[0] - 20 * i, from[1]);
        await sleep(25);
      }
      await sleep(200);
      await xdotool('mouseup', 1);
      const moved = await waitUntil(async () => {
        const g = await geometry(win);
        return Math.abs(start.x - g.x - 200) <= 4 && g;
      }, { timeoutMs: 4000, what: 'the window 200 px to the left', describe: async () => `${JSON.stringify([start, await geometry(win), halo])} ${await describe()}` });
      assert.equal(moved.y, start.y, 'no vertical move');
      await waitUntil(() => pet.evaluate(() => !window.__zorvDesktop.renderer.isDragging), { timeoutMs: 3000, what: 'the drag over' });
    });

    for (const slot of ['head', 'face']) {
      await t.test(`a click on the ${WORN[slot]} pats the head and stays with the pet`, async () => {
        await sleep(900);
        await aimAt(slot);
        const before = await pats();
        const below = beneath.presses();
        await xdotool('click', 1);
        await waitUntil(async () => (await pats()) === before + 1, { timeoutMs: 3000, what: 'one head pat', describe });
        await sleep(200);
        assert.equal(beneath.presses(), below, 'the window below got no click');
      });
    }

    await t.test('a click on a transparent pixel beside the hat reaches the window below', async () => {
      // The rectangles a press on the pet holds for 1.8 s have lapsed; the pet has settled after the pats.
      await sleep(2500);
      const hat = await wornPoint(pet, 'head');
      let clear = null;
      for (let i = 0; i < 5 && !clear; i += 1) {
        const p = await clearPoint(pet, hat);
        assert.ok(p, 'a point outside the hit rectangles');
        await xdotool('mousemove', ...(await onScreen(p)));
        await sleep(400);
        clear = await clearPoint(pet, hat, p);
      }
      assert.ok(clear, 'the point stays outside the hit rectangles');
      const below = beneath.presses();
      const before = await pats();
      await xdotool('click', 1);
      await waitUntil(() => beneath.presses() === below + 1, { timeoutMs: 3000, what: 'the click below', describe });
      assert.equal(await pats(), before, 'no pat');
    });
  });
}
