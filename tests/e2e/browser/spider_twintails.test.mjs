// The spider renderer in Chromium with real WebGL: the twin-tails' three painted eyes open, half closed in
// the blink wave and asleep, driven by the renderer's face record (screenshots of each); and the silk of
// its recycle prop hanging from the spider's body.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startEngineHarness } from './engine_harness.mjs';
import { ARTIFACT_ROOT } from '../lib/golden.mjs';
import { pacedMs } from '../lib/pace.mjs';

let harness;
before(async () => { harness = await startEngineHarness(); });
after(async () => { await harness?.close(); });

const SHOTS = join(ARTIFACT_ROOT, 'spider-twintails');

test('spider: the twin-tails\' eyes blink in the wave, follow the gaze and close in sleep', { timeout: 300000 }, async () => {
  mkdirSync(SHOTS, { recursive: true });
  const { page, errors } = await harness.open();
  await page.evaluate(async () => {
    const { SpiderPetRenderer } = await import('/src/engine/spiderPetRenderer.js?v=1');
    const { PetStateMachine } = await import('/src/engine/stateMachine.js?v=1');
    const host = document.createElement('div');
    // Three times the pet window, so the small painted eyes show in the pictures.
    host.style.cssText = 'position:absolute;left:0;top:0;width:1260px;height:990px';
    document.body.appendChild(host);
    const cfg = { skin: 'ink_spider', headAccessory: 'spider_twintails' };
    // One clock for the page and the pet, stepped by the test's frames only: the renderer's own frames are
    // paused, so no frame of real time (which runs far ahead on a busy machine) wakes the pet's idle acts
    // or moves its blink.
    let t = 100000;
    performance.now = () => t;
    const sm = new PetStateMachine(cfg, {}, t);
    sm.species = 'spider';
    const r = new SpiderPetRenderer(host, sm, cfg, {});
    r._frameScheduler.setPaused(true);
    // No blink and no idle act of its own (a late-night yawn shuts the eyes): the test starts the blink it
    // looks at.
    sm.blinkAt = Number.MAX_SAFE_INTEGER;
    sm.nextAct = Number.MAX_SAFE_INTEGER;
    const frames = (n) => { for (let i = 0; i < n; i += 1) { t += 16; r._animate(t, true); } };
    // The item's eyes, once it is built and shown (they sit in the model the accessory handle wears).
    const eyes = () => {
      const g = r.shopAccessories && r.shopAccessories.getModel && r.shopAccessories.getModel('spider_twintails');
      if (!g || !g.visible) return null;
      let found = null;
      g.traverse((o) => { if (!found && Array.isArray(o.userData.compoundEyes)) found = o.userData.compoundEyes; });
      return found;
    };
    const read = () => (eyes() || []).map((e) => ({
      open: e.open.visible && e.pupilGroup.visible, squash: e.open.scale.y, blink: e.blink.visible, sleep: e.sleep.visible,
      pupil: [e.pupilGroup.position.x, e.pupilGroup.position.y],
    }));
    window.twin = { r, sm, host, frames, eyes, read, now: () => t };
  });
  const ready = await page.waitForFunction(() => { window.twin.frames(2); return !!window.twin.eyes(); }, null, { timeout: pacedMs(60000), polling: 100 })
    .then(() => true, () => false);
  assert.ok(ready, 'the twin-tails are worn and shown');
  const headClip = () => page.evaluate(() => {
    const { r, host } = window.twin;
    const v = new THREE.Vector3();
    r.shopAccessories.getModel('spider_twintails').getWorldPosition(v);
    v.project(r.camera);
    const b = host.getBoundingClientRect();
    const x = b.left + ((v.x + 1) / 2) * b.width;
    const y = b.top + ((1 - v.y) / 2) * b.height;
    return { x: Math.max(0, x - 260), y: Math.max(0, y - 220), width: 520, height: 420 };
  });
  // A busy machine draws a picture of real WebGL slowly.
  const shoot = async (name) => writeFileSync(join(SHOTS, name), await page.screenshot({ clip: await headClip(), timeout: pacedMs(30000) }));

  // Open, looking ahead; then the pointer to the right moves the pupils right.
  const open = await page.evaluate(() => {
    const { sm, frames, read } = window.twin;
    sm.blinkUntil = 0;
    frames(60);
    return read();
  });
  assert.deepEqual(open.map((e) => e.open && !e.blink && !e.sleep), [true, true, true], JSON.stringify(open));
  await shoot('twintails-open.png');
  const looking = await page.evaluate(() => {
    const { r, sm, frames, read, now } = window.twin;
    const b = r.renderer.domElement.getBoundingClientRect();
    sm.onPointerMove(b.width, b.height * 0.3, now(), { normX: 1, normY: 0.3 });
    frames(40);
    return read();
  });
  assert.ok(looking.every((e, i) => e.pupil[0] > open[i].pupil[0] + 0.004), `the pupils follow the pointer right: ${JSON.stringify(looking.map((e) => e.pupil))}`);

  // A blink starts the wave: step until the first eye is half closed.
  const half = await page.evaluate(() => {
    const { sm, frames, read, now } = window.twin;
    sm.blinkUntil = now() + 150;
    for (let i = 0; i < 40; i += 1) {
      frames(1);
      const e = read();
      if (e[0].open && e[0].squash < 0.75) return { eyes: e, steps: i };
    }
    return { eyes: read(), steps: -1 };
  });
  assert.ok(half.steps >= 0, `a frame with the left eye half closed: ${JSON.stringify(half.eyes)}`);
  assert.ok(half.eyes[2].squash > half.eyes[0].squash, 'the wave reaches the right eye later');
  await shoot('twintails-half-closed.png');
  const shut = await page.evaluate(() => {
    const { frames, read } = window.twin;
    const seen = [false, false, false];
    for (let i = 0; i < 40; i += 1) {
      frames(1);
      read().forEach((e, k) => { if (e.blink) seen[k] = true; });
    }
    return { seen, after: read() };
  });
  assert.deepEqual(shut.seen, [true, true, true], 'each eye shuts in turn');
  assert.deepEqual(shut.after.map((e) => e.open), [true, true, true], 'and opens again');

  // Asleep: all three show their sleeping lines.
  const asleep = await page.evaluate(() => {
    const { sm, frames, read, now } = window.twin;
    sm.enterSleep(now(), { manual: true });
    frames(90);
    return read();
  });
  assert.deepEqual(asleep.map((e) => e.sleep && !e.open), [true, true, true], JSON.stringify(asleep));
  await shoot('twintails-asleep.png');
  await page.evaluate(() => window.twin.r.dispose());
  assert.deepEqual(errors, []);
});

test('spider: the silk of the recycle prop starts at the height of the spider\'s body', async () => {
  const { page, errors } = await harness.open();
  const silk = await page.evaluate(async () => {
    const { SpiderPetRenderer } = await import('/src/engine/spiderPetRenderer.js?v=1');
    const { PetStateMachine } = await import('/src/engine/stateMachine.js?v=1');
    const bridge = await import('/src/engine/recycleRuntimeBridge.js?v=1');
    const runtime = await import('/src/engine/recycleProp3D.js?v=1');
    const host = document.createElement('div');
    host.style.cssText = 'position:absolute;left:0;top:0;width:420px;height:330px';
    document.body.appendChild(host);
    const cfg = { skin: 'ink_spider' };
    let t = 100000;
    performance.now = () => t;
    const sm = new PetStateMachine(cfg, {}, t);
    sm.species = 'spider';
    const r = new SpiderPetRenderer(host, sm, cfg, {});
    r._frameScheduler.setPaused(true);
    // A consume in progress with its strand out, in place of the choreography's own.
    const motion = bridge.createRecycleMotionRecord();
    Object.assign(motion, { active: true, blend: 1, phase: 'consume' });
    Object.assign(motion.prop, { visible: true, scale: 1, x: 0.3, y: 0.6, z: 1.2, silkStrand: 0.8 });
    bridge.registerRecycleRuntime({ ...runtime, stepPetRecycleMotion: () => motion });
    for (let i = 0; i < 3; i += 1) { t += 16; r._animate(t, true); }
    let line = null;
    r._recycleProp3D.group.traverse((o) => { if (o.isLine && o.material.color.getHex() === 0xf9f7ff) line = o; });
    return { shown: line.visible, from: line.geometry.attributes.position.getY(0), body: r.body.position.y };
  });
  assert.equal(silk.shown, true);
  assert.ok(silk.body > 1.1, `the body sits at ${silk.body}`);
  assert.ok(Math.abs(silk.from - silk.body) < 1e-6, `the strand starts at ${silk.from}, the body at ${silk.body}`);
  assert.deepEqual(errors, []);
  await page.close();
});
