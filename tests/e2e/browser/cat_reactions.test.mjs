// The default cat's reactions, read from its real renderer in Chromium on a fixed clock: the daydream pop's
// startle, the tail on a key, the shared music, end-of-work and snow curves, the recycle pose, hoods and worn
// items, the layered neck behind a raised arm (and on an upright species), sleep, dizziness and the live-motion
// test. Most checks compare two cats built and driven alike, frame by frame on the same random numbers, one
// of them given the moment under test, so that what differs is the moment's own contribution.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEngineHarness } from './engine_harness.mjs';

let harness;
let page;
let errors;

before(async () => {
  harness = await startEngineHarness();
  ({ page, errors } = await harness.open());
  await page.evaluate(async () => {
    const { PetStateMachine } = await import('/src/engine/stateMachine.js?v=1');
    const { SPECIES_MODULES } = await import('/src/engine/petRenderer.js?v=1');
    const { setRandomSource } = await import('/src/engine/random.js?v=1');
    const Cat = await SPECIES_MODULES.cat();
    const mulberry = (seed) => {
      let a = seed >>> 0;
      return () => {
        a = (a + 0x6d2b79f5) >>> 0;
        let x = a;
        x = Math.imul(x ^ (x >>> 15), x | 1);
        x ^= x + Math.imul(x ^ (x >>> 7), x | 61);
        return ((x ^ (x >>> 14)) >>> 0) / 4294967296;
      };
    };
    const clock = { t: 100000 };
    performance.now = () => clock.t;
    const seed = (n) => {
      const rnd = mulberry(n);
      Math.random = rnd;
      setRandomSource(rnd);
    };
    // A cat of `species` (the cat by default) in a 420 x 330 host on the fixed clock, its scheduler paused.
    async function make(config = {}, { callbacks = {}, species = 'cat', handlers = {} } = {}) {
      seed(7);
      const Ctor = species === 'cat' ? Cat : await SPECIES_MODULES[species]();
      const host = document.createElement('div');
      host.style.cssText = 'position:relative;width:420px;height:330px';
      document.body.appendChild(host);
      const cfg = { skin: 'liquid_black', showKeyChips: false, daydreamBubbleEnabled: false, sleepTimeoutSec: 100000, waterIntervalMin: 0, ...config };
      if (species !== 'cat' && !config.skin) delete cfg.skin;
      const c = { t: 100000, i: 0, host };
      clock.t = c.t;
      c.sm = new PetStateMachine(cfg, callbacks, c.t);
      c.r = new Ctor(host, c.sm, cfg, handlers);
      c.r._frameScheduler.setPaused(true);
      return c;
    }
    // n frames of 16 ms; `each(c, i)` before each; every frame on random numbers of its own index.
    function frames(c, n, each) {
      for (let k = 0; k < n; k += 1) {
        if (each) each(c, k);
        c.t += 16;
        c.i += 1;
        clock.t = c.t;
        seed(1000 + c.i);
        c.r._animate(c.t, true);
      }
      return c;
    }
    const dispose = (...cats) => { for (const c of cats) { c.r.dispose(); c.host.remove(); } };
    window.kit = { make, frames, dispose, clock };
  });
});

after(async () => { await harness?.close(); });

const near = (a, b, eps = 1e-6) => Math.abs(a - b) <= eps;

test('a popped daydream startles the cat: head angles, ears, tail flick, hop and blush from the shared reaction curves', async () => {
  const r = await page.evaluate(async () => {
    const { frames, make, dispose } = window.kit;
    const { computeDaydreamReactionCurves } = await import('/src/engine/daydreamBubble.js?v=1');
    const pose = (c) => ({
      yaw: c.r.head.rotation.y, pitch: c.r.head.rotation.x, roll: c.r.head.rotation.z, headY: c.r.head.position.y,
      earL: c.r.ears.L.group.rotation.z, earR: c.r.ears.R.group.rotation.z, tail: c.r.tailGroup.rotation.z,
      blush: c.r.face.blushL.visible, gazeY: c.r.A.gazeY,
    });
    const quiet = frames(await make({ daydreamBubbleEnabled: true }), 30);
    const dreamer = frames(await make({ daydreamBubbleEnabled: true }), 30);
    dreamer.sm.triggerDaydreamBubble(dreamer.t, { force: true, itemId: 'dried_fish' });
    frames(quiet, 40);
    frames(dreamer, 40);
    // The bubble takes clicks: its box is among the window's hit rectangles, and the clock's place is its own.
    const host = dreamer.host.getBoundingClientRect();
    const box = dreamer.r.daydreamOverlay.el.getBoundingClientRect();
    const bubble = { x: (box.left - host.left) / host.width, y: (box.top - host.top) / host.height, w: box.width / host.width, h: box.height / host.height };
    const taken = dreamer.r.getNormalizedHitRects().some((h) => Math.abs(h.x - bubble.x) < 0.002 && Math.abs(h.y - bubble.y) < 0.002 && Math.abs(h.w - bubble.w) < 0.002);
    const dreaming = { gazeY: dreamer.r.A.gazeY, quietGazeY: quiet.r.A.gazeY, taken, bubbleW: box.width, clock: dreamer.r.getPomoClockRect() === dreamer.r.daydreamOverlay.rect };
    dreamer.sm.popDaydreamBubble(dreamer.t);
    // The startle's hop, 6 frames in; then 26 frames into the 1.5 s reaction, the cat's own reaction running.
    frames(quiet, 6);
    frames(dreamer, 6);
    const hop = {
      bounce: dreamer.r._frame.bounce - quiet.r._frame.bounce, hopY: computeDaydreamReactionCurves(dreamer.r._frame.flags, 'cat', {}).hopY,
      headY: dreamer.r.head.position.y - quiet.r.head.position.y,
    };
    frames(quiet, 20);
    frames(dreamer, 20);
    const f = dreamer.r._frame.flags;
    const curves = computeDaydreamReactionCurves(f, 'cat', {});
    const out = { dreaming, hop, a: pose(quiet), b: pose(dreamer), curves, prog: f.daydreamPopProg, dir: dreamer.r.DESK_DIR };
    dispose(quiet, dreamer);
    return out;
  });
  const { a, b, curves: d } = r;
  assert.ok(r.dreaming.gazeY > r.dreaming.quietGazeY + 0.2, `the dreaming cat looks up to its bubble (${r.dreaming.gazeY} vs ${r.dreaming.quietGazeY})`);
  assert.ok(r.dreaming.bubbleW > 40 && r.dreaming.taken, 'the shown bubble is among the hit rectangles');
  assert.equal(r.dreaming.clock, true, 'without a clock, the clock\'s place is the bubble\'s');
  assert.ok(r.prog > 0.2 && r.prog < 0.35 && d.popActive, `reaction under way (${r.prog})`);
  assert.ok(near(b.yaw - a.yaw, d.headYaw) && Math.abs(d.headYaw) > 0.05, `head yaw takes the reaction's ${d.headYaw}: ${b.yaw - a.yaw}`);
  assert.ok(near(b.pitch - a.pitch, d.headPitch), `head pitch takes ${d.headPitch}: ${b.pitch - a.pitch}`);
  assert.ok(near(b.roll - a.roll, d.headRoll + d.dreamHeadRoll), `head roll takes ${d.headRoll}: ${b.roll - a.roll}`);
  const ear = d.earFlop * 0.24 - d.earTwitch * 0.16;
  assert.ok(Math.abs(ear) > 0.02, 'the ears move');
  // Within the secondary lag, which the hop's bounce also stirs.
  assert.ok(near(b.earL - a.earL, ear, 0.003), `left ear by ${ear}: ${b.earL - a.earL}`);
  assert.ok(near(b.earR - a.earR, -0.85 * ear, 0.003), `right ear by ${-0.85 * ear}: ${b.earR - a.earR}`);
  assert.ok(Math.abs(d.tailFlick) > 0.05 && near(b.tail - a.tail, d.tailFlick * 0.24 * r.dir), `tail flick ${d.tailFlick}: ${b.tail - a.tail}`);
  assert.ok(r.hop.hopY > 0.05 && near(r.hop.bounce, 4.5 * r.hop.hopY) && r.hop.headY > 0.02, `the hop lifts the body (${r.hop.bounce} for hop ${r.hop.hopY})`);
  assert.deepEqual([a.blush, b.blush], [false, true], 'the blush shows with the reaction');
});

test('the tail aims at the machine\'s key, and its tap lights the key and plays the tail thock through the page callbacks', async () => {
  const r = await page.evaluate(async () => {
    const { frames, make, dispose } = window.kit;
    const { createSmCallbacks } = await import('/src/ui/petRuntimeShared.js?v=12');
    const played = [];
    let cat = null;
    const callbacks = createSmCallbacks({}, {
      config: () => ({}), muted: () => false, docked: () => false, species: () => 'cat',
      sounds: { playTailTapThock: (...a) => played.push(a), playKeyThock: () => {}, playHeavyTailSlam: (...a) => played.push(['slam', ...a]) },
      renderer: () => cat && cat.r,
    });
    cat = frames(await make({}, { callbacks }), 20);
    const { r, sm } = cat;
    const tipWorld = () => {
      const p = r._tailPoints[6].clone();
      r.tailGroup.updateMatrixWorld(true);
      return r.tailGroup.localToWorld(p);
    };
    const restTip = tipWorld();
    sm.triggerTailAct('tap_key', cat.t);
    sm.tailTapKey = { code: 'KeyM', label: 'M' };
    const key = r.keyMap.get('KeyM');
    const keyAt = key.mesh.getWorldPosition(new r.THREE.Vector3());
    const seen = [];
    // Through the 280 ms act: the tip's distance to the key and the key's state each frame.
    frames(cat, 17, () => {
      const tip = tipWorld();
      seen.push({ d: tip.distanceTo(keyAt), down: key.down, glow: key.glow, played: played.length });
    });
    const dist = tipWorld().distanceTo(keyAt);
    const out = { restDist: restTip.distanceTo(keyAt), seen, played, dist, y0: key.y0, keyY: key.mesh.position.y };
    dispose(cat);
    return out;
  });
  const closest = Math.min(...r.seen.map((s) => s.d));
  assert.ok(r.restDist > 0.8, `the sitting tail is far from the key (${r.restDist.toFixed(2)})`);
  assert.ok(closest < 0.25, `the tip reaches the key (${closest.toFixed(3)})`);
  assert.equal(r.played.length, 1, `one tail thock: ${JSON.stringify(r.played)}`);
  const tapped = r.seen.findIndex((s) => s.played > 0);
  assert.ok(tapped > 0 && r.seen[tapped - 1].d < 0.3, 'the thock comes with the tip on the key');
  assert.ok(r.seen.slice(tapped + 1).some((s) => s.down && s.glow > 0.5), 'the key goes down and lights after the tap');
});

test('music, the end of work, the snow shake and a switch actor\'s ear lag move the cat by the shared curves', async () => {
  const r = await page.evaluate(async () => {
    const { frames, make, dispose } = window.kit;
    const { computeMusicGrooveOffsets, computeOffWorkPhaseCurves } = await import('/src/engine/celebrationAndMusicVfx.js?v=1');
    const { computeSnowShakeWave, triggerPetSnowShake } = await import('/src/engine/petSnowHead.js?v=1');
    const head = (c) => [c.r.head.rotation.x, c.r.head.rotation.y, c.r.head.rotation.z];
    const out = {};
    // Music: the same beats to both cats would groove both; only one hears them.
    const still = frames(await make(), 20);
    const dancer = frames(await make(), 20);
    frames(still, 30);
    frames(dancer, 30, (c, k) => { if (k % 6 === 0) c.sm.updateMusicRhythm({ active: true, energy: 0.9, bpm: 120, beat: 0.8 }, c.t); });
    const mg = computeMusicGrooveOffsets(dancer.r._frame.flags, {});
    out.music = { a: head(still), b: head(dancer), mg, y: [still.r.cat.position.y, dancer.r.cat.position.y] };
    // The end of work: its remind taps and the head's reminder nod, then the celebration and the wave's fade.
    const worker = frames(await make(), 20);
    const idle = frames(await make(), 20);
    worker.sm.triggerOffWorkCelebration(worker.t, { preview: true });
    // 128 ms in, the routine still blending in; 352 ms in, at its first remind tap.
    frames(idle, 8);
    frames(worker, 8);
    out.nod = { a: head(idle), b: head(worker), ow: computeOffWorkPhaseCurves(worker.r._frame.flags, {}) };
    frames(idle, 14);
    frames(worker, 14);
    const owNow = computeOffWorkPhaseCurves(worker.r._frame.flags, {});
    out.remind = { ow: owNow, rec: { ...worker.r._frame.ow } };
    frames(worker, 230);
    out.celebrate = { rec: { ...worker.r._frame.ow }, dyn: { ph: worker.r._tailDynRec.musicPh, lift: worker.r._tailDynRec.musicLift } };
    worker.sm.dismissOffWorkCelebration(worker.t);
    frames(worker, 20);
    out.wave = { rec: { ...worker.r._frame.ow }, expected: computeOffWorkPhaseCurves(worker.r._frame.flags, {}) };
    // The snow shake: head yaw and roll and the ear flick of the shared wave.
    const dry = frames(await make(), 20);
    const snowy = frames(await make(), 20);
    triggerPetSnowShake(snowy.sm.snowHead, snowy.t, { force: true, userInitiated: false, reason: 'test' });
    frames(dry, 9);
    frames(snowy, 9);
    const wave = computeSnowShakeWave(snowy.t, snowy.r._frame.flags.snowShakeAt, false, {});
    out.snow = {
      a: head(dry), b: head(snowy), wave, ears: [dry.r.ears.L.group.rotation.z, snowy.r.ears.L.group.rotation.z, dry.r.ears.R.group.rotation.z, snowy.r.ears.R.group.rotation.z],
    };
    // A switch actor's ear lag, on two cats both held by an actor.
    const { DEFAULT_ACTOR_STATE } = await import('/src/engine/petSwitchChoreography.js?v=1');
    const held = frames(await make(), 10);
    const lagging = frames(await make(), 10);
    held.r.setSwitchActorState({ ...DEFAULT_ACTOR_STATE, active: true });
    lagging.r.setSwitchActorState({ ...DEFAULT_ACTOR_STATE, active: true, earLag: 0.5 });
    frames(held, 3);
    frames(lagging, 3);
    out.actor = [held.r.ears.L.group.rotation.z, lagging.r.ears.L.group.rotation.z, held.r.ears.R.group.rotation.z, lagging.r.ears.R.group.rotation.z];
    dispose(still, dancer, worker, idle, dry, snowy, held, lagging);
    return out;
  });
  const { music, remind, celebrate, wave, snow, actor } = r;
  assert.ok(near(actor[1] - actor[0], 0.5 * 0.48) && near(actor[3] - actor[2], -0.5 * 0.48), `the actor's ear lag × 0.48 (${actor})`);
  assert.ok(music.mg.groove > 0.3, `grooving (${music.mg.groove})`);
  assert.ok(near(music.b[0] - music.a[0], music.mg.headPitch * 1.15), 'groove pitch × 1.15');
  assert.ok(near(music.b[1] - music.a[1], music.mg.headYaw * 1.22), 'groove yaw × 1.22');
  assert.ok(near(music.b[2] - music.a[2], music.mg.headRoll * 1.22), 'groove roll × 1.22');
  assert.ok(near(music.b[0] - music.a[0], 0) === false, 'the groove moves the head');
  assert.ok(near(music.y[1] - music.y[0], 0.34 * music.mg.bobY), `the body bobs by 0.34 × bobY (${music.y[1] - music.y[0]})`);
  assert.equal(remind.ow.phase, 'remind');
  for (const key of ['blend', 'remindTap', 'bounce', 'wave']) assert.ok(near(remind.rec[key], remind.ow[key]), `off-work ${key} is the shared curve's`);
  assert.ok(remind.ow.blend > 0.9 && remind.ow.remindTap > 0.2, `mid-reminder (${remind.ow.blend}, tap ${remind.ow.remindTap})`);
  const { nod } = r;
  assert.ok(nod.ow.blend > 0.3 && nod.ow.blend < 0.9, `blending in (${nod.ow.blend})`);
  assert.ok(near(nod.b[0] - nod.a[0], -0.1 * nod.ow.blend), `reminder nod −0.1 × blend: ${nod.b[0] - nod.a[0]}`);
  assert.equal(celebrate.rec.phase, 'celebrate');
  assert.ok(near(celebrate.dyn.ph, celebrate.rec.cheerT * 8.4) && near(celebrate.dyn.lift, celebrate.rec.bounce * 0.14), 'the tail dances to the cheer');
  assert.equal(wave.rec.phase, 'wave');
  assert.ok(near(wave.rec.blend, wave.expected.blend) && wave.rec.blend < 0.99, `the wave fades out (${wave.rec.blend})`);
  assert.ok(snow.wave.active && Math.abs(snow.wave.yaw) > 0.05, `shaking (${snow.wave.yaw})`);
  assert.ok(near(snow.b[1] - snow.a[1], snow.wave.yaw), `snow yaw ${snow.wave.yaw}: ${snow.b[1] - snow.a[1]}`);
  assert.ok(near(snow.b[2] - snow.a[2], snow.wave.roll), `snow roll ${snow.wave.roll}: ${snow.b[2] - snow.a[2]}`);
  assert.ok(near(snow.ears[1] - snow.ears[0], snow.wave.earFlick) && near(snow.ears[3] - snow.ears[2], 0.9 * snow.wave.earFlick), 'the ears flick the same way');
});

test('a recycle squashes the cat, opens its mouth, shows its tongue, holds its paw out and keeps the frame rate', async () => {
  const r = await page.evaluate(async () => {
    const { frames, make, dispose } = window.kit;
    const { registerRecycleRuntime } = await import('/src/engine/recycleRuntimeBridge.js?v=1');
    const prop = await import('/src/engine/recycleProp3D.js?v=1');
    const { hasCatExtraLiveMotion } = await import('/src/engine/species/cat/catAnimatePhases.js?v=1');
    registerRecycleRuntime(prop);
    const c = frames(await make(), 20);
    const samples = [];
    const take = (cc) => {
      const m = cc.r._frame.recycle;
      if (!m || !m.active) return;
      const paw = m.pawR.active ? 'R' : m.pawL.active ? 'L' : null;
      const foot = paw ? cc.r.vPaws[paw].foot.position : null;
      const body = foot ? cc.r.cat.worldToLocal(foot.clone()) : null;
      const sign = paw === 'R' ? 1 : -1;
      samples.push({
        phase: m.phase, squash: m.bodySquash, scale: cc.r.cat.scale.toArray(), mouthOpen: m.mouthOpen, mouthVis: cc.r.yawnMouth.group.visible,
        mouth: [cc.r.yawnMouth.group.scale.x, cc.r.yawnMouth.group.scale.y], tongueOut: m.tongueOut, tongueVis: cc.r.tongue.visible,
        tongue: cc.r.tongue.position.toArray(), now: cc.t, paw, pawZ: body ? body.z : null, pawOut: body ? body.x * sign : null, live: hasCatExtraLiveMotion(cc.r, cc.r._frame.flags),
        asleep: cc.r._frame.flags.asleep, dizzy: cc.r.A.dizzyBlend, drag: cc.r._frame.d,
      });
    };
    // A file over the cat: its mouth opens for it; one it may not take: both paws held up in guard.
    c.sm.setFileRecycleHover({ enhanced: false }, c.t);
    frames(c, 30, take);
    c.sm.setFileRecycleHover({ enhanced: false, blocked: true }, c.t);
    frames(c, 30, take);
    c.sm.triggerFileRecycleConsume({ enhanced: false }, c.t);
    frames(c, 160, take);
    // The cat's own actions never stick the tongue out: a pose that does, from a runtime of the test's; the
    // same pose's ears, tail wag and happy eyes on one of two cats otherwise alike.
    const { createRecycleMotionRecord, IDLE_RECYCLE_MOTION } = await import('/src/engine/recycleRuntimeBridge.js?v=1');
    const posed = Object.assign(createRecycleMotionRecord(), { active: true, blend: 1, phase: 'consume', tongueOut: 0.6, earDelta: 0.3, tailWag: 0.5, happyEyes: true });
    const plain = frames(await make(), 10);
    const posing = frames(await make(), 10);
    registerRecycleRuntime({ stepPetRecycleMotion: (renderer) => (renderer === c.r || renderer === posing.r ? posed : IDLE_RECYCLE_MOTION), updatePetRecycleProp: () => false });
    frames(c, 2, take);
    frames(plain, 2);
    frames(posing, 2);
    registerRecycleRuntime(prop);
    const pose = (cc) => ({ earL: cc.r.ears.L.group.rotation.z, earR: cc.r.ears.R.group.rotation.z, tail: cc.r.tailGroup.rotation.z, arc: !!(cc.r.face.eyes.L.happyArc && cc.r.face.eyes.L.happyArc.visible), now: cc.t });
    const twin = { a: pose(plain), b: pose(posing) };
    dispose(c, plain, posing);
    return { samples, twin };
  });
  const { twin } = r;
  assert.ok(near(twin.b.earL - twin.a.earL, 0.3) && near(twin.b.earR - twin.a.earR, -0.3), `the recycle's ear delta (${twin.b.earL - twin.a.earL})`);
  const wag = Math.sin(twin.b.now * 0.024) * 0.42 * 0.5;
  assert.ok(Math.abs(wag) > 0.01 && near(twin.b.tail - twin.a.tail, wag), `its tail wag ${wag}: ${twin.b.tail - twin.a.tail}`);
  assert.deepEqual([twin.a.arc, twin.b.arc], [false, true], 'its happy eyes close into arcs');
  return checkRecycleSamples(r.samples);
});

function checkRecycleSamples(r) {
  assert.ok(r.length > 100, `the recycle ran (${r.length} frames)`);
  assert.ok(r.every((s) => s.live), 'the cat counts as busy while it recycles');
  const squashed = r.filter((s) => s.squash > 0.003);
  assert.ok(squashed.length > 5, 'it squashes');
  for (const s of squashed) {
    const want = [1 + 0.42 * s.squash, 1 - 0.36 * s.squash, 1 + 0.32 * s.squash];
    assert.ok(s.scale.every((v, i) => near(v, want[i], 1e-9)), `squash ${s.squash}: ${s.scale}`);
  }
  const open = r.filter((s) => 0.92 * s.mouthOpen > 0.04);
  assert.ok(open.length > 5 && open.every((s) => s.mouthVis), `the mouth opens with the recycle: ${JSON.stringify(open.filter((s) => !s.mouthVis).slice(0, 2))}`);
  for (const s of open) {
    const o = 0.92 * s.mouthOpen;
    const beat = 0.94 + 0.06 * Math.sin(s.now * 0.016);
    assert.ok(s.mouth[0] >= (0.55 + 0.45 * o) * beat - 1e-9 && s.mouth[1] >= (0.5 + 0.5 * o) * beat - 1e-9, `mouth at least the recycle's size (${s.mouth} for ${o})`);
  }
  assert.ok(r.filter((s) => 0.92 * s.mouthOpen <= 0.04).every((s) => !s.mouthVis), 'a shut recycle mouth is hidden');
  const tongue = r.filter((s) => s.tongueOut > 0.22);
  assert.ok(tongue.length > 0, 'a tongue stuck out');
  for (const s of tongue) {
    assert.ok(s.tongueVis && near(s.tongue[1], -0.36 - 0.05 * s.tongueOut) && near(s.tongue[2], 0.64), `tongue out at its place (${s.tongue})`);
  }
  const held = r.filter((s) => s.phase === 'hover' && s.paw);
  assert.ok(held.length > 5, 'a paw takes part while hovering');
  const last = held.slice(-3);
  assert.ok(last.every((s) => s.pawZ >= 1.0 && s.pawOut > 0.55), `held out to the side and in front (${last.map((s) => [s.pawOut.toFixed(2), s.pawZ.toFixed(2)])})`);
}

test('hoods, head and neck items and the apron: fur, whiskers, ears and ruff give way', async () => {
  const r = await page.evaluate(async () => {
    const { frames, make, dispose } = window.kit;
    const { registerCustomSkinsProvider, getSkinById } = await import('/src/engine/petSkins.js?v=1');
    const base = getSkinById('silver_fold');
    registerCustomSkinsProvider(() => [{
      ...base, id: 'rules_fluffy', name: 'rules_fluffy', earStyle: 'sleek', hasWhiskers: true,
      coat: { renderMode: 'cards', cheekFluff: 0.7, flankFluff: 0.55, crownTuft: 0.5, chestRuff: 0.6, coatStyle: 'plush' },
    }]);
    const read = async (config) => {
      const c = frames(await make({ skin: 'rules_fluffy', headphoneMode: 'always', ...config }), 12);
      const head = c.r._furLayers.head;
      const w = c.r.whiskers.group;
      const orders = [];
      w.traverse((o) => { if (o.isMesh) orders.push(o.renderOrder); });
      const out = {
        headFur: head.shells.group.visible || !!(head.cards && head.cards.group.visible), crown: head.shells.uniforms.secondaryAmt.value,
        crownBase: head.secondaryBase, whiskerZ: w.position.z, orders: [...new Set(orders)], earY: c.r.ears.L.group.position.y,
        ruffVis: c.r.chestRuffGroup.visible, ruffY: c.r.chestRuffGroup.position.y, ruffX: c.r.chestRuffGroup.scale.x, ruffBase: c.r._ruffScale.x,
      };
      dispose(c);
      return out;
    };
    const out = {
      bare: await read({ headphoneMode: 'off' }), plush: await read({ headAccessory: 'plush_hood_bear' }), earHood: await read({ headAccessory: 'ear_hood_fish' }),
      hat: await read({ headAccessory: 'glasses' }), scarf: await read({ bodyAccessory: 'winter_scarf' }), apron: await read({ bodyAccessory: 'chef_apron_coat' }),
    };
    // Whisker roots 0.01 in front of a head with no coat deformation (the liquid black cat), whose surface is the ellipsoid.
    const plain = frames(await make({ skin: 'liquid_black' }), 2);
    const radii = plain.r._headRadii;
    out.roots = plain.r.whiskers.straight.children.map((root) => {
      const p = root.position;
      return [p.z, radii[2] * Math.sqrt(1 - (p.x / radii[0]) ** 2 - (p.y / radii[1]) ** 2) + 0.01];
    });
    dispose(plain);
    return out;
  });
  const { bare, plush, earHood, hat, scarf, apron } = r;
  assert.ok(bare.headFur, 'the fluffy head shows its fur');
  assert.deepEqual([plush.headFur, earHood.headFur], [false, false], 'hoods hide the head fur');
  assert.deepEqual([bare.whiskerZ, plush.whiskerZ, earHood.whiskerZ], [0, 0.018, 0.018], 'whiskers forward under a hood');
  assert.deepEqual([bare.orders, plush.orders], [[0], [7]], 'drawn after the hood');
  assert.ok(near(earHood.earY - bare.earY, 0.02) && near(plush.earY, bare.earY), 'an ear-out hood lifts the ears 0.02');
  assert.ok(bare.crownBase > 0.3 && near(bare.crown, bare.crownBase) && near(hat.crown, 0.22 * hat.crownBase), `a head item shrinks the crown tuft (${JSON.stringify([bare.crown, bare.crownBase, hat.crown, hat.crownBase])})`);
  assert.ok(bare.ruffVis && near(bare.ruffY, 0) && near(bare.ruffX, bare.ruffBase), 'the bare ruff at rest');
  assert.ok(scarf.ruffVis && near(scarf.ruffY, -0.04) && near(scarf.ruffX, 0.78 * scarf.ruffBase), `a neck item narrows and sinks the ruff (${scarf.ruffY}, ${scarf.ruffX})`);
  assert.equal(apron.ruffVis, false, 'the chef apron coat hides the ruff');
  for (const [z, surface] of r.roots) assert.ok(Math.abs(z - surface) < 0.006, `whisker root ${z.toFixed(4)} at the surface + 0.01 (${surface.toFixed(4)})`);
});

// Pixels of the cat's canvas in a box, read right after a draw (before the browser composites it).
async function layeredNeckPixels(species, config, raise) {
  return page.evaluate(async ([sp, cfg, how]) => {
    const { frames, make, dispose } = window.kit;
    const c = frames(await make({ ...cfg, bodyAccessoryColor: '#00ff00' }, { species: sp }), 20);
    if (how === 'lick') c.sm.triggerPawLick('R', c.t);
    frames(c, 45);
    const { r } = c;
    const gl = r.renderer.getContext();
    const w = gl.drawingBufferWidth;
    const h = gl.drawingBufferHeight;
    const grab = () => {
      r._draw(r._frame);
      const px = new Uint8Array(w * h * 4);
      gl.readPixels(0, 0, w, h, gl.RGBA, gl.UNSIGNED_BYTE, px);
      return px;
    };
    const opts = [];
    const render = r.outlinePass.render.bind(r.outlinePass);
    r.outlinePass.render = (s, cam, o) => { opts.push(o.layeredNeck ? { L: o.layeredNeck.occludeArmL, R: o.layeredNeck.occludeArmR } : null); render(s, cam, o); };
    // The arm's tube (its contour shell and paw are drawn by their far faces at the rim, which a scarf in
    // front of them may cross).
    const core = r.vPaws.R.core;
    const neck = r.neckAccessoryGroup;
    const both = grab();
    neck.visible = false;
    const noScarf = grab();
    core.visible = false;
    const noArm = grab();
    core.visible = true;
    neck.visible = true;
    let armPx = 0;
    let scarfOverArm = 0;
    const differs = (a, b, i) => Math.abs(a[i] - b[i]) + Math.abs(a[i + 1] - b[i + 1]) + Math.abs(a[i + 2] - b[i + 2]) > 30;
    for (let i = 0; i < both.length; i += 4) {
      if (!differs(noScarf, noArm, i)) continue;
      armPx += 1;
      if (differs(both, noScarf, i)) scarfOverArm += 1;
    }
    const out = { armPx, scarfOverArm, opts: opts[0], acting: r.sm.act };
    dispose(c);
    return out;
  }, [species, config, raise]);
}

test('a scarf is drawn over the fur and behind the paw the cat raises to lick; an upright pet\'s raised arm hides it too', async () => {
  const cat = await layeredNeckPixels('cat', { bodyAccessory: 'winter_scarf' }, 'lick');
  assert.equal(cat.acting, 'lick');
  assert.deepEqual(cat.opts, { L: false, R: true }, 'the licking arm occludes the layered neck');
  assert.ok(cat.armPx > 100, `the arm covers pixels (${cat.armPx}, ${cat.scarfOverArm} under the scarf)`);
  assert.ok(cat.scarfOverArm < 0.03 * cat.armPx, `no scarf over the raised arm (${cat.scarfOverArm} of ${cat.armPx})`);
  const sitting = await layeredNeckPixels('cat', { bodyAccessory: 'winter_scarf' }, null);
  assert.deepEqual(sitting.opts, { L: false, R: false }, 'resting arms do not occlude it');
  const hamster = await page.evaluate(async () => {
    const { frames, make, dispose } = window.kit;
    const c = frames(await make({ bodyAccessory: 'xmas_striped_scarf' }, { species: 'hamster' }), 20);
    const seen = [];
    const render = c.r.outlinePass.render.bind(c.r.outlinePass);
    c.r.outlinePass.render = (s, cam, o) => { seen.push(o.layeredNeck ? { target: !!o.layeredNeck.target, L: o.layeredNeck.occludeArmL } : null); render(s, cam, o); };
    frames(c, 2);
    const chest = c.r.neckAccessoryGroup.getWorldPosition(new c.r.THREE.Vector3());
    // The left paw level with the chest, then raised high in front of it.
    c.r.vPaws.L.foot.position.set(chest.x - 0.2, chest.y, chest.z);
    c.r._draw(c.r._frame);
    c.r.vPaws.L.foot.position.set(chest.x - 0.2, chest.y + 0.4, chest.z + 0.6);
    c.r._draw(c.r._frame);
    dispose(c);
    return seen;
  });
  assert.equal(hamster[0] && hamster[0].target, true, 'the hamster draws its scarf in the layered-neck pass');
  assert.deepEqual(hamster.slice(-2).map((o) => o.L), [false, true], 'an arm raised in front of the chest hides it');
});

test('asleep the head sinks 0.1 more at first; dizzy spirals turn by the dizzy direction and the halo shows from 0.02', async () => {
  const r = await page.evaluate(async () => {
    const { frames, make, dispose } = window.kit;
    const awake = frames(await make(), 20);
    const sleeper = frames(await make(), 20);
    sleeper.sm.enterSleep(sleeper.t, { manual: true });
    frames(awake, 1);
    frames(sleeper, 1);
    const sleep = { dy: sleeper.r.head.position.y - awake.r.head.position.y, sp: sleeper.r._frame.sp };
    const dizzy = {};
    for (const dir of [1, -1]) {
      const c = frames(await make(), 20);
      c.sm.triggerDizzy(dir, c.t);
      frames(c, 20);
      const fx = c.r.dizzyFx;
      dizzy[dir] = {
        spiral: [fx.spiralL.group.visible, fx.spiralL.spinPivot.rotation.z, fx.spiralR.spinPivot.rotation.z], now: c.t,
        ring: fx.halo.group.children[0].children.length, halo: [],
      };
      // Through the rest of the spin and its fading (the blend rises past 0.18 in a frame, and falls over a quarter second).
      frames(c, 180, (cc) => dizzy[dir].halo.push([cc.r.A.dizzyBlend, cc.r.dizzyFx.halo.group.visible]));
      dispose(c);
    }
    dispose(awake, sleeper);
    return { sleep, dizzy };
  });
  assert.ok(r.sleep.sp < 0.05 && Math.abs(r.sleep.dy + 0.1) < 0.01, `the head drops 0.1 as sleep begins (${r.sleep.dy})`);
  for (const dir of [1, -1]) {
    const d = r.dizzy[dir];
    assert.equal(d.spiral[0], true, 'spiral eyes');
    assert.ok(near(d.spiral[1], d.now * 0.0115 * dir, 1e-9) && near(d.spiral[2], -d.now * 0.0115 * dir, 1e-9), `spirals turn by now × 0.0115 × ${dir}, mirrored`);
    assert.ok(d.halo.every(([blend, shown]) => shown === blend > 0.02 || Math.abs(blend - 0.02) < 0.01), 'the halo shows above a blend of 0.02');
    assert.ok(d.halo.some(([blend, shown]) => shown && blend < 0.18), 'already while the blend is low');
    assert.ok(d.ring > 3, 'a ring and its stars');
  }
});

test('no page errors', () => {
  assert.deepEqual(errors, []);
});
