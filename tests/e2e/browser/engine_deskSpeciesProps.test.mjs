// The capybara, the corgi and the chinchilla in Chromium: their props and pokes (the duck, the rear, the belly
// drum, the umbrella), where a tap on a part goes instead of the head, break-scene accessories, reduced motion,
// their skins and the accessory handle's per-frame update.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEngineHarness } from './engine_harness.mjs';

let harness;
before(async () => { harness = await startEngineHarness(); });
after(async () => { await harness?.close(); });

const MODULES = {
  capybara: ['/src/engine/capybaraRenderer.js?v=1', 'CapybaraDeskRenderer', 'zen_capybara'],
  corgi: ['/src/engine/corgiRenderer.js?v=1', 'CorgiDeskRenderer', 'golden_corgi'],
  chinchilla: ['/src/engine/chinchillaRenderer.js?v=1', 'ChinchillaDeskRenderer', 'latte_chinchilla'],
};

// Opens a page with window.kit: make(config, handlers) builds the species on a real state machine with a
// clock the test moves (`kit.run(ms)` steps 16 ms frames), `kit.at(object)` gives an object's page point.
async function openSpecies(species) {
  const opened = await harness.open();
  await opened.page.evaluate(async ([path, name, skin]) => {
    const mod = await import(path);
    const { PetStateMachine } = await import('/src/engine/stateMachine.js?v=1');
    let now = 100000;
    performance.now = () => now;
    const kit = {
      now: () => now,
      make(config = {}, handlers = {}) {
        const host = document.createElement('div');
        host.style.cssText = 'position:fixed;left:0;top:0;width:420px;height:330px';
        document.body.appendChild(host);
        const cfg = { skin, showKeyChips: true, headAccessory: null, ...config };
        const sm = new PetStateMachine(cfg, {}, now);
        const r = new mod[name](host, sm, cfg, handlers);
        r._frameScheduler.setPaused(true);
        kit.r = r;
        kit.sm = sm;
        kit.host = host;
        return { r, sm, host };
      },
      run(ms) {
        for (let t = 0; t < ms; t += 16) {
          now += 16;
          kit.r._animate(now, true);
        }
      },
      at(object, dx = 0, dy = 0, dz = 0) {
        const v = new THREE.Vector3();
        object.getWorldPosition(v);
        v.x += dx;
        v.y += dy;
        v.z += dz;
        v.project(kit.r.camera);
        const rect = kit.r.renderer.domElement.getBoundingClientRect();
        return { x: rect.left + ((v.x + 1) / 2) * rect.width, y: rect.top + ((1 - v.y) / 2) * rect.height };
      },
    };
    window.kit = kit;
  }, MODULES[species]);
  return opened;
}

test('capybara: the duck quacks only while it sits on the head, headphones make way for it, a snout tap munches', async () => {
  const { page, errors } = await openSpecies('capybara');
  const r = await page.evaluate(() => {
    const quacks = [];
    const { r, sm } = kit.make({ headAccessory: 'classic' }, { onDuckQuack: (kind) => quacks.push(kind) });
    kit.run(200);
    const out = { headphonesBefore: r.headphoneModels.classic.visible, pokeAway: r.pokeRubberDuck(10, 10) };
    sm.triggerBreakReminder(kit.now(), true);
    kit.run(700);
    const duck = kit.at(r.duck.hit);
    out.duckHit = r.hitTestRubberDuck(duck.x, duck.y);
    out.cursor = r._hoverCursor(duck.x, duck.y);
    out.headOnDuck = r.hitTestHead(duck.x, duck.y);
    out.headphonesWithDuck = r.headphoneModels.classic.visible;
    out.poke = r.pokeRubberDuck(duck.x, duck.y);
    kit.run(50);
    out.note = [...kit.host.querySelectorAll('.duck-quack-note')].map((n) => n.textContent);
    sm.acknowledgeBreak(kit.now());
    kit.run(48);
    out.leaving = r.A.duck.leaving;
    out.pokeLeaving = r.pokeRubberDuck(duck.x, duck.y);
    kit.run(600);
    out.duckShown = r.duck.anchor.visible;
    out.headphonesAfter = r.headphoneModels.classic.visible;
    out.quacks = quacks;
    const snout = kit.at(r.snout.pad, 0, 0, 0.2);
    out.headOnSnout = r.hitTestHead(snout.x, snout.y);
    out.partOnSnout = r.hitTestInteractivePart(snout.x, snout.y);
    const cheek = kit.at(r.headMesh, 0.45, 0.18, 0);
    out.headSide = r.hitTestHead(cheek.x, cheek.y);
    out.partOnBody = r.hitTestInteractivePart(...Object.values(kit.at(r.bodyMesh, 0.5, 0.5, 0.9)));
    r.dispose();
    return out;
  });
  assert.deepEqual([r.headphonesBefore, r.pokeAway], [true, false], 'no duck before the break');
  assert.deepEqual([r.duckHit, r.cursor, r.headOnDuck], [true, 'pointer', 0], 'the duck is hit, not the head under it');
  assert.equal(r.headphonesWithDuck, false, 'the headphones hide while the duck sits on the head');
  assert.deepEqual([r.poke, r.note, r.quacks], [true, ['嘎!'], ['poke']]);
  assert.deepEqual([r.leaving, r.pokeLeaving, r.duckShown, r.headphonesAfter], [true, false, false, true], 'a leaving duck takes no tap; the headphones return');
  assert.deepEqual([r.headOnSnout, r.partOnSnout], [0, { act: 'snout_munch', meta: null, part: 'snout' }], 'a snout tap is not a head pat');
  assert.equal(r.headSide, -1, 'right of the head is -1');
  assert.deepEqual(r.partOnBody, { act: 'zen_meditate', meta: null, part: 'belly' });
  assert.deepEqual(errors, []);
});

test('capybara: meditation steam never has more than eight puffs up, no keyboard shatter; reduced motion shows the duck at once', async () => {
  const { page, errors } = await openSpecies('capybara');
  const r = await page.evaluate(() => {
    const { r, sm } = kit.make();
    sm.triggerSpeciesAct('zen_meditate', null, kit.now());
    let most = 0;
    for (let i = 0; i < 60; i += 1) {
      kit.run(64);
      r.spawnParticle('zen');
      most = Math.max(most, kit.host.querySelectorAll('.capy-steam').length);
    }
    sm.triggerKeyboardFlipDemo(kit.now());
    const board = r.board.position.clone();
    let shattered = false;
    let moved = 0;
    for (let i = 0; i < 40; i += 1) {
      kit.run(16);
      shattered = shattered || !!r._frame.shatter;
      moved = Math.max(moved, r.board.position.distanceTo(board));
    }
    r.dispose();
    const calm = kit.make({ reduceMotion: true });
    calm.sm.triggerBreakReminder(kit.now(), true);
    kit.run(32);
    const out = { most, shatterCtrl: !!r.shatterCtrl, shattered, moved, duckAtOnce: calm.r.duck.root.position.y, duckScale: calm.r.duck.root.scale.y };
    calm.r.dispose();
    return out;
  });
  assert.ok(r.most > 3 && r.most <= 8, `at most eight steam puffs (${r.most})`);
  assert.deepEqual([r.shatterCtrl, r.shattered, r.moved], [false, false, 0], 'a flip never shatters the capybara\'s keyboard');
  assert.ok(Math.abs(r.duckAtOnce) < 1e-6 && Math.abs(r.duckScale - 1.1) < 1e-6, `the duck is on the head at once: ${JSON.stringify(r)}`);
  assert.deepEqual(errors, []);
});

test('corgi: the rear takes pats only in the break, a nose tap boops, an old scarf setting is a body item', async () => {
  const { page, errors } = await openSpecies('corgi');
  const r = await page.evaluate(() => {
    const bounces = [];
    const { r, sm } = kit.make({ headAccessory: 'corgi_scarf' }, { onCorgiButtBounce: (k) => bounces.push(k) });
    kit.run(200);
    const out = { scarf: [r.config.headAccessory, r.config.bodyAccessory, r.scarf.visible], pokeOutside: r.pokeCorgiButt(200, 200), wagOutside: r.A.rear.wag };
    const nose = kit.at(r.snout.nose, 0, 0, 0.05);
    out.headOnNose = r.hitTestHead(nose.x, nose.y);
    out.partOnNose = r.hitTestInteractivePart(nose.x, nose.y);
    const earL = kit.at(r.ears.L.mesh, 0, 0.35, 0.05);
    out.partOnEar = r.hitTestInteractivePart(earL.x, earL.y);
    sm.triggerBreakReminder(kit.now(), true);
    kit.run(900);
    const rear = kit.at(r.sploot.rear);
    out.buttHit = r.hitTestCorgiButt(rear.x, rear.y);
    out.headOnRear = r.hitTestHead(rear.x, rear.y);
    out.poke = r.pokeCorgiButt(rear.x + 20, rear.y);
    kit.run(48);
    out.turn = r.A.rearPose.turn;
    out.glyphs = [...kit.host.querySelectorAll('.pet-sparkle-float')].map((g) => `${g.textContent}${g.classList.contains('is-heart') ? '+' : ''}`);
    out.bounces = bounces;
    r.dispose();
    return out;
  });
  assert.deepEqual(r.scarf, [null, 'corgi_scarf', true], 'the scarf moves to the body slot and shows');
  assert.deepEqual([r.pokeOutside, r.wagOutside], [false, 0], 'outside the break a rear pat does nothing');
  assert.deepEqual([r.headOnNose, r.partOnNose], [0, { act: 'corgi_nose_boop', meta: null, part: 'nose' }]);
  assert.deepEqual(r.partOnEar, { act: 'ear_flop', meta: { side: 'L' }, part: 'ear' });
  assert.deepEqual([r.buttHit, r.headOnRear, r.poke], [true, 0, true]);
  assert.ok(r.turn > 0, `a pat right of the rear's centre wiggles it that way (${r.turn})`);
  assert.deepEqual(r.glyphs.sort(), ['♡+', '♡+', '✨'].sort(), 'two hearts and a sparkle');
  assert.deepEqual(r.bounces, ['poke']);
  assert.deepEqual(errors, []);
});

test('corgi: an angry flip with the gamepad shown flips the pad; reduced motion drops hops, twitches and the pant', async () => {
  const { page, errors } = await openSpecies('corgi');
  const r = await page.evaluate(() => {
    const { r, sm } = kit.make();
    sm.setGamepadActive(true, kit.now());
    kit.run(600);
    sm.triggerKeyboardFlipDemo(kit.now());
    const stages = new Set();
    const boards = new Set();
    for (let i = 0; i < 30; i += 1) {
      kit.run(16);
      if (r._frame.gpFlip) stages.add(r._frame.gpFlip.stage);
      if (r._frame.shatter) boards.add(r._frame.shatter.stage);
    }
    r.dispose();
    const calm = kit.make({ reduceMotion: true });
    calm.sm.enterSleep(kit.now(), { manual: true });
    kit.run(20000);
    const twitches = calm.r.A.sleep.twitch;
    calm.sm.wake(kit.now());
    kit.run(16);
    const hop = calm.r.bodyRoot.position.y;
    calm.r.dispose();
    return { stages: [...stages], boards: [...boards], twitches, hop };
  });
  assert.ok(r.stages.includes('lift'), `the pad lifts: ${r.stages}`);
  assert.ok(!r.boards.includes('lift') && !r.boards.includes('slam'), `the keyboard stays: ${r.boards}`);
  assert.equal(r.twitches, null, 'no dream twitch under reduced motion');
  assert.ok(Math.abs(r.hop) < 1e-6, 'no wake bounce under reduced motion');
  assert.deepEqual(errors, []);
});

test('chinchilla: three belly pokes drum, the umbrella shakes only in the rain, ears and paws before the body win', async () => {
  const { page, errors } = await openSpecies('chinchilla');
  const r = await page.evaluate(() => {
    const pokes = [];
    const shakes = [];
    const { r, sm } = kit.make({}, { onChinchillaBellyPoke: (p) => pokes.push(p), onChinchillaUmbrellaShake: () => shakes.push(1) });
    kit.run(200);
    const belly = kit.at(r.belly, 0, -0.3, 0.48);
    const out = { bellyHit: r.hitTestChinchillaBelly(belly.x, belly.y), part: r.hitTestInteractivePart(belly.x, belly.y) };
    const res = [];
    const dents = [];
    for (let i = 0; i < 4; i += 1) {
      res.push(r.pokeChinchillaBelly(belly.x, belly.y));
      dents.push(r.A.belly.pos);
      kit.run(320);
    }
    out.res = res;
    out.dents = dents;
    out.pokes = pokes;
    out.umbrellaOutside = r.pokeChinchillaUmbrella(belly.x, belly.y);
    const paw = kit.at(r.vPaws.R.foot);
    out.bellyUnderPaw = r.hitTestChinchillaBelly(paw.x, paw.y);
    out.partUnderPaw = r.hitTestInteractivePart(paw.x, paw.y);
    const ear = kit.at(r.ears.L.mesh, 0, 0.45, 0.05);
    out.headOnEar = r.hitTestHead(ear.x, ear.y);
    out.partOnEar = r.hitTestInteractivePart(ear.x, ear.y);
    sm.triggerBreakReminder(kit.now(), true);
    kit.run(700);
    const umbrella = kit.at(r.rain.umbrella.cap, 0, 0.2, 0);
    out.umbrellaHit = r.hitTestChinchillaUmbrella(umbrella.x, umbrella.y);
    out.headUnderUmbrella = r.hitTestHead(umbrella.x, umbrella.y);
    out.umbrellaInRain = r.pokeChinchillaUmbrella(umbrella.x, umbrella.y);
    kit.run(32);
    out.notes = [...kit.host.querySelectorAll('.duck-quack-note')].map((n) => n.textContent);
    out.shakes = shakes.length;
    out.drops = r.rain.drops.filter((d) => d.visible).length;
    r.dispose();
    const calm = kit.make({ reduceMotion: true });
    calm.sm.triggerBreakReminder(kit.now(), true);
    kit.run(700);
    const swingA = calm.r.rain.umbrella.pivot.rotation.z;
    kit.run(900);
    out.calmDrops = calm.r.rain.drops.filter((d) => d.visible).length;
    out.calmSway = [swingA, calm.r.rain.umbrella.pivot.rotation.z];
    calm.r.pokeChinchillaUmbrella();
    kit.run(160);
    out.calmShake = calm.r.rain.umbrella.pivot.rotation.x;
    calm.r.dispose();
    return out;
  });
  assert.deepEqual([r.bellyHit, r.part && r.part.act], [true, 'belly_drum'], 'the belly is hit');
  assert.deepEqual(r.res.map((x) => x.upgradedToDrum), [false, false, true, false], 'the third poke within 1,800 ms drums, a fourth starts again');
  assert.ok(r.res.every((x) => x.handled && Object.keys(x).sort().join() === 'handled,upgradedToDrum'));
  assert.ok(r.dents[0] < -0.1 && r.dents[1] < -0.1, 'pokes dent the belly');
  assert.ok(r.dents[2] > r.dents[1], `the drum poke does not dent it: ${r.dents}`);
  assert.equal(r.pokes.length, 3, 'the poke sound for each poke that was not the drum');
  assert.equal(r.umbrellaOutside, false, 'no umbrella outside the rain scene');
  assert.deepEqual([r.bellyUnderPaw, r.partUnderPaw && r.partUnderPaw.act, r.partUnderPaw && r.partUnderPaw.meta], [false, 'chinchilla_offer_acorn', { side: 'R' }]);
  assert.deepEqual([r.headOnEar, r.partOnEar && r.partOnEar.act], [0, 'chinchilla_ear_radar'], 'an ear before the head is not a head pat');
  assert.deepEqual([r.umbrellaHit, r.headUnderUmbrella, r.umbrellaInRain, r.shakes], [true, 0, true, 1]);
  assert.ok(r.notes.includes('滴答 ♪'), r.notes.join());
  assert.equal(r.drops, 18, 'the rain falls');
  assert.equal(r.calmDrops, 0, 'no rain drops under reduced motion');
  assert.ok(Math.abs(r.calmSway[0] - r.calmSway[1]) < 1e-9, 'the umbrella does not sway under reduced motion');
  assert.ok(r.calmShake > 0.03, 'a poke still shakes it');
  assert.deepEqual(errors, []);
});

test('chinchilla: a custom skin naming only its fur keeps the rest; the older headphone setting picks the head item', async () => {
  const { page, errors } = await openSpecies('chinchilla');
  const r = await page.evaluate(async () => {
    const { registerCustomSkinsProvider } = await import('/src/engine/petSkins.js?v=1');
    registerCustomSkinsProvider(() => [{ id: 'custom:grey', species: 'chinchilla', fur: '#8d9093', belly: 'blue', isCustom: true }]);
    const host = document.createElement('div');
    host.style.cssText = 'position:fixed;left:0;top:0;width:420px;height:330px';
    document.body.appendChild(host);
    const { PetStateMachine } = await import('/src/engine/stateMachine.js?v=1');
    const { ChinchillaDeskRenderer } = await import('/src/engine/chinchillaRenderer.js?v=1');
    const cfg = { skin: 'custom:grey', headphoneStyle: 'retro', headphoneMode: 'always' };
    const r = new ChinchillaDeskRenderer(host, new PetStateMachine(cfg, {}, performance.now()), cfg, {});
    const s = r.activeSkin;
    const out = { id: s.id, fur: s.fur, belly: s.belly, rain: s.rainBlue, head: r.config.headAccessory, retro: r.headphoneModels.retro.visible };
    r.setHeadphoneConfig(null, '#123456', 'off');
    out.after = [r.config.headAccessory, r.config.headAccessoryColor, r.config.headphoneMode];
    r.dispose();
    registerCustomSkinsProvider(null);
    return out;
  });
  assert.deepEqual([r.id, r.fur, r.belly, r.rain], ['custom:grey', '#8d9093', '#fcf8f0', '#8ecae6']);
  assert.deepEqual([r.head, r.retro], ['retro', true]);
  assert.deepEqual(r.after, ['classic', '#123456', 'off']);
  assert.deepEqual(errors, []);
});

// The accessory handle a mount leaves on the renderer: updated once a frame with the renderer's motion
// context, filled after the pose (a drag rolls the body); one that throws is warned about once and the frames go on.
for (const species of Object.keys(MODULES)) test(`${species}: the accessory handle is updated each frame with the posed motion context`, async () => {
  const { page, errors } = await openSpecies(species);
  const r = await page.evaluate(() => {
    const { r, sm } = window.kit.make();
    const calls = [];
    r.shopAccessories = {
      update(now, rm, ctx) {
        calls.push({
          now, rm, own: ctx === r.accessoryMotionCtx, roll: ctx.bodyRoll, rootRoll: r.bodyRoot.rotation.z, turn: ctx.headTurn,
          headTurn: r.head.rotation.y, sleep: ctx.sleepBlend,
        });
      },
    };
    const under = (o, parent) => { for (let p = o; p; p = p.parent) if (p === parent) return true; return false; };
    const groups = {
      head: under(r.headAccessoryGroup, r.head), neck: under(r.neckAccessoryGroup, r.scene), wings: under(r.wingsAccessoryGroup, r.scene),
      headphones: Object.keys(r.headphoneModels || {}).length,
    };
    window.kit.run(160);
    const awake = calls.length;
    r.setDragState(true);
    for (let i = 0; i < 24; i += 1) {
      r.updateDragMotion(5 * Math.sin(i / 3), 2, 0.4, 0.2);
      window.kit.run(16);
    }
    r.setDragState(false);
    window.kit.run(400);
    sm.enterSleep(window.kit.now(), { manual: true });
    window.kit.run(2000);
    const asleep = calls[calls.length - 1];
    r.setReduceMotion(true);
    window.kit.run(32);
    const reduced = calls[calls.length - 1].rm;
    const warnings = [];
    const warn = console.warn;
    console.warn = (...a) => warnings.push(a.join(' '));
    let thrown = 0;
    r.shopAccessories = { update() { thrown += 1; throw new Error('broken item'); } };
    window.kit.run(160);
    console.warn = warn;
    const out = { awake, calls: calls.slice(0, awake + 24), asleep, reduced, thrown, warnings, groups };
    r.dispose();
    return out;
  });
  assert.equal(r.awake, 10, 'one update a frame');
  for (const c of r.calls) {
    assert.ok(c.own && c.rm === false, 'the renderer\'s own context, motion on');
    assert.equal(c.roll, c.rootRoll, 'the body roll of this frame\'s pose');
    assert.equal(c.turn, c.headTurn, 'the head turn of this frame\'s pose');
  }
  assert.ok(r.calls.some((c) => Math.abs(c.roll) > 0.01), `the drag rolls the body: ${r.calls.map((c) => c.roll.toFixed(3))}`);
  assert.ok(r.asleep.sleep > 0.9, `asleep the context says so (${r.asleep.sleep})`);
  assert.equal(r.reduced, true, 'reduced motion reaches the handle');
  assert.equal(r.thrown, 10, 'a failing handle is still called each frame');
  assert.equal(r.warnings.filter((w) => /accessory update failed: broken item/.test(w)).length, 1, r.warnings.join(' | '));
  assert.deepEqual(r.groups.head && r.groups.neck && r.groups.wings, true, JSON.stringify(r.groups));
  assert.ok(r.groups.headphones > 0, 'the built-in head items are listed for the mount');
  assert.deepEqual(errors, []);
});
