// The frog renderer in Chromium with real WebGL: its own hit tests (eye bumps, mouth, sleeping body), the
// crossbody bag's rules, reduced motion in the break scene, and frames on a machine that is not the frog's.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startEngineHarness } from './engine_harness.mjs';
import { ARTIFACT_ROOT } from '../lib/golden.mjs';

let harness;
before(async () => { harness = await startEngineHarness(); });
after(async () => { await harness?.close(); });

// window.frogKit.make(config, Machine) builds a frog in a 420 x 330 host; screen(obj, local) projects a point.
async function openFrog() {
  const opened = await harness.open();
  await opened.page.evaluate(async () => {
    const { FrogDeskRenderer } = await import('/src/engine/frogRenderer.js?v=1');
    const { FrogStateMachine } = await import('/src/engine/frogStateMachine.js?v=1');
    const { PetStateMachine } = await import('/src/engine/stateMachine.js?v=1');
    window.frogKit = {
      FrogStateMachine, PetStateMachine,
      make(config = {}, Machine = FrogStateMachine) {
        const host = document.createElement('div');
        host.style.cssText = 'position:relative;width:420px;height:330px';
        document.body.appendChild(host);
        const cfg = { skin: 'moss_mochi', ...config };
        const sm = new Machine(cfg, {}, performance.now());
        const r = new FrogDeskRenderer(host, sm, cfg, {});
        let t = performance.now();
        const frames = (n, step = 16) => { for (let i = 0; i < n; i += 1) { t += step; r._animate(t, true); } return t; };
        const screen = (obj, x = 0, y = 0, z = 0) => {
          const v = new THREE.Vector3(x, y, z);
          obj.localToWorld(v).project(r.camera);
          const rect = r.renderer.domElement.getBoundingClientRect();
          return [rect.left + ((v.x + 1) / 2) * rect.width, rect.top + ((1 - v.y) / 2) * rect.height];
        };
        return { r, sm, host, frames, screen, now: () => t };
      },
    };
  });
  return opened;
}

test('frog: an eye bump squints, the lower front of the head bleps, never a head hit; asleep only the sleeping body answers', async () => {
  const { page, errors } = await openFrog();
  const r = await page.evaluate(() => {
    const { r, sm, frames, screen } = window.frogKit.make();
    frames(10);
    // The top of the right eye bump, above the head's own surface.
    const bump = screen(r.eyeBumps[1], 0, 0.9, 0.2);
    const mouth = screen(r.head, 0, -0.3, 0.7);
    const forehead = screen(r.head, 0.2, 0.2, 0.74);
    const belly = screen(r.pet, 0, 0.7, 0.7);
    const out = {
      bumpHead: r.hitTestHead(...bump), bumpPart: r.hitTestInteractivePart(...bump), mouthHead: r.hitTestHead(...mouth),
      mouthPart: r.hitTestInteractivePart(...mouth), foreheadHead: r.hitTestHead(...forehead), bellyPart: r.hitTestInteractivePart(...belly),
      bellySleep: r.hitTestSleepBody(...belly),
    };
    sm.enterSleep(performance.now(), { manual: true });
    frames(60);
    const grid = [];
    const rect = r.renderer.domElement.getBoundingClientRect();
    for (let y = rect.top; y < rect.bottom; y += 12) for (let x = rect.left; x < rect.right; x += 12) grid.push(r.hitTestHead(x, y));
    out.asleepHeads = [...new Set(grid)];
    out.asleepBody = r.hitTestSleepBody(...belly);
    out.asleepPart = r.hitTestInteractivePart(...bump);
    r.dispose();
    return out;
  });
  assert.equal(r.bumpHead, 0, 'an eye bump is no head hit');
  assert.deepEqual(r.bumpPart, { act: 'frog_eye_squint', meta: null, part: 'eyes' });
  assert.equal(r.mouthHead, 0);
  assert.deepEqual(r.mouthPart, { act: 'frog_tiny_blep', meta: null, part: 'mouth' });
  assert.equal(r.foreheadHead, -1, 'right of the head\'s centre');
  assert.deepEqual(r.bellyPart, { act: 'belly_puff', meta: null, part: 'belly' });
  assert.equal(r.bellySleep, false, 'awake: no sleeping body');
  assert.deepEqual(r.asleepHeads, [0], 'asleep every head test answers 0');
  assert.equal(r.asleepBody, true, 'a tap on the sleeping body');
  assert.equal(r.asleepPart, null);
  assert.deepEqual(errors, []);
});

test('frog: the crossbody bag shows only for the built-in "glasses", and hides under a fur hood and while docked', async () => {
  const { page, errors } = await openFrog();
  const r = await page.evaluate(() => {
    const { r, frames } = window.frogKit.make();
    const shown = () => { frames(4); return r.bag.group.visible; };
    const out = { none: shown() };
    r.applyConfig({ bodyAccessory: 'glasses', bodyAccessoryColor: '#2a2a2a' });
    out.glasses = shown();
    out.strapDark = `#${r.M.bagStrap.color.getHexString()}`;
    out.flap = `#${r.M.bagFlap.color.getHexString()}`;
    r.applyConfig({ headAccessory: 'plush_hood_bear', headAccessoryMaterial: 'fur' });
    // Without the accessory builder the hood is not worn; the bag's rule reads what is worn.
    r._activeHeadAccessory = 'plush_hood_bear';
    r._headAccessoryMaterial = 'fur';
    out.furHood = shown();
    r._headAccessoryMaterial = 'classic';
    out.classicHood = shown();
    r._activeHeadAccessory = null;
    r.setEdgeDock('right');
    frames(40);
    out.docked = r.bag.group.visible;
    r.setEdgeDock(null);
    frames(60);
    out.undocked = r.bag.group.visible;
    r.dispose();
    return out;
  });
  assert.deepEqual([r.none, r.glasses], [false, true]);
  assert.deepEqual([r.strapDark, r.flap], ['#6e4e32', '#222222'], 'a dark colour: dark strap, flap at 80 %');
  assert.deepEqual([r.furHood, r.classicHood], [false, true], 'a fur hood suppresses the body item');
  assert.deepEqual([r.docked, r.undocked], [false, true]);
  assert.deepEqual(errors, []);
});

test('frog: the crossbody bag follows the belly puff and stays outside the puffed belly', async () => {
  const { page, errors } = await openFrog();
  const shots = join(ARTIFACT_ROOT, 'frog-bag');
  mkdirSync(shots, { recursive: true });
  await page.evaluate(() => {
    const kit = window.frogKit.make();
    window.bagKit = kit;
    const { r } = kit;
    r.applyConfig({ bodyAccessory: 'glasses', bodyAccessoryColor: 'default' });
    kit.frames(20);
    const pos = r.bodyMesh.geometry.attributes.position;
    // How far the belly reaches forward near the buckle (torso space, as the bag is).
    const bellyFront = () => {
      const b = r.bag.buckle.position;
      let z = -Infinity;
      for (let i = 0; i < pos.count; i += 1) if (Math.abs(pos.getY(i) - b.y) < 0.08 && Math.abs(pos.getX(i) - b.x) < 0.2) z = Math.max(z, pos.getZ(i));
      return z;
    };
    kit.read = () => ({
      front: r.A.bellyF, bellyZ: bellyFront(), buckleZ: r.bag.buckle.position.z, strapZ: r.bag.strap[0].scale.z,
      pouch: r.bag.pouch.position.toArray(), pouchScale: r.bag.pouch.scale.toArray(),
    });
  });
  const frogBox = async () => page.evaluate(() => {
    const b = window.bagKit.host.getBoundingClientRect();
    return { x: b.left, y: b.top, width: b.width, height: b.height };
  });
  const rest = await page.evaluate(() => window.bagKit.read());
  writeFileSync(join(shots, 'frog-bag-rest.png'), await page.screenshot({ clip: await frogBox() }));
  // Step the belly puff to its height (the puff holds from 36 % to 66 % of its 2100 ms).
  const peak = await page.evaluate(() => {
    const { sm, frames, read, now } = window.bagKit;
    sm.triggerSpeciesAct('belly_puff', null, now());
    frames(60, 16);
    return read();
  });
  writeFileSync(join(shots, 'frog-bag-puffed.png'), await page.screenshot({ clip: await frogBox() }));
  assert.ok(peak.front > 0.2, `the belly puffs (front ${peak.front})`);
  assert.ok(rest.buckleZ > rest.bellyZ, `at rest the buckle lies on the strap outside the belly (${rest.buckleZ} > ${rest.bellyZ})`);
  assert.ok(peak.buckleZ > peak.bellyZ, `puffed, the strap still passes outside the belly (${peak.buckleZ} > ${peak.bellyZ})`);
  assert.ok(peak.strapZ > 1.1, `the strap ring deepens (${peak.strapZ})`);
  assert.ok(peak.pouch[2] - rest.pouch[2] > 0.1, `the pouch rides forward (${rest.pouch[2]} → ${peak.pouch[2]})`);
  assert.deepEqual(peak.pouchScale, rest.pouchScale, 'the pouch keeps its shape');
  await page.evaluate(() => window.bagKit.r.dispose());
  assert.deepEqual(errors, []);
});

test('frog: with reduced motion the firefly holds one point of its path, with no trail, burst, croak note or anger mark', async () => {
  const { page, errors } = await openFrog();
  const r = await page.evaluate(() => {
    const { r, sm, host, frames } = window.frogKit.make({ reduceMotion: true });
    sm.triggerBreakReminder(performance.now(), true);
    frames(5);
    const p0 = r.firefly.group.position.toArray();
    frames(60);
    const p1 = r.firefly.group.position.toArray();
    const trail = r.firefly.trail.some((d) => d.visible);
    sm.triggerCroak(performance.now());
    r.spawnParticle('anger');
    r.spawnParticle('sparkle');
    r.spawnBurst('slap', r.head);
    frames(5);
    const kinds = (r.particles || []).map((p) => p.kind);
    const out = { p0, p1, trail, kinds, bursts: host.querySelectorAll('.frog-slap-burst').length, seed: sm.firefly.orbitSeed };
    // And with motion: it flies and leaves a trail.
    const m = window.frogKit.make();
    m.sm.triggerBreakReminder(performance.now(), true);
    m.frames(5);
    const q0 = m.r.firefly.group.position.toArray();
    m.frames(60);
    out.moved = Math.hypot(...m.r.firefly.group.position.toArray().map((v, i) => v - q0[i]));
    out.trailMoving = m.r.firefly.trail.some((d) => d.visible);
    r.dispose();
    m.r.dispose();
    return out;
  });
  assert.deepEqual(r.p1, r.p0, 'the firefly holds still');
  const a = 0.8 + r.seed;
  assert.ok(Math.abs(r.p0[0] - 0.92 * Math.sin(a)) < 1e-6 && Math.abs(r.p0[2] - (0.98 + 0.28 * Math.cos(a))) < 1e-6, `at a = 0.8 + seed: ${r.p0}`);
  assert.equal(r.trail, false);
  assert.deepEqual(r.kinds.filter((k) => ['croak_note', 'anger', 'sparkle'].includes(k)), [], `particles: ${r.kinds}`);
  assert.equal(r.bursts, 0);
  assert.ok(r.moved > 0.1 && r.trailMoving, `with motion the firefly flies (${r.moved}) and trails`);
  assert.deepEqual(errors, []);
});

test('frog: on a machine without tongue or firefly (a switch hands both renderers the new one) every frame draws without throwing', async () => {
  const { page, errors } = await openFrog();
  const r = await page.evaluate(() => {
    const { r, sm, frames, now } = window.frogKit.make({}, window.frogKit.PetStateMachine);
    const crashes = [];
    r.handlers.onRenderLoopCrash = (e) => crashes.push(String(e));
    const t = performance.now();
    sm.keyDown('Digit5', '5', t);
    frames(20);
    sm.keyUp('Digit5', t + 400);
    sm.triggerBreakReminder(t + 500, true);
    frames(40);
    sm.acknowledgeBreak(t + 1300);
    sm.triggerIdleAct('croak', t + 1400, 'user');
    frames(40);
    // The live machine swapped under a running frog, as the host does.
    const frog = new window.frogKit.FrogStateMachine({ skin: 'moss_mochi' }, {}, t);
    r.sm = frog;
    frog.keyDown('Enter', 'Enter', now());
    frames(10);
    const tongue = r.tongue.group.visible;
    r.sm = sm;
    frames(10);
    const out = { crashes, drawn: r._drawnOnce, tongueAfter: r.tongue.group.visible, tongue, disposed: r.disposed };
    r.dispose();
    return out;
  });
  assert.deepEqual(r.crashes, []);
  assert.equal(r.tongue, true, 'the frog machine\'s tongue is drawn');
  assert.equal(r.tongueAfter, false, 'the base machine\'s tongue is at rest');
  assert.deepEqual(errors, []);
});
