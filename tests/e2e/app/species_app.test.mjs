// The species in the real app: a settings.json left with a species' default skin brings up, after a restart,
// that species' own renderer class, drawing a frame within 3 % of its gallery golden whose opaque pixels the
// hit rectangles cover (PAWVELLA_POSE_SPECIES=frog,hamster runs only those species) and a real click on the
// middle of whose head pats it without a page error; a species chosen with a real click in the settings
// window survives a quit and a restart; the frog's tongue strikes keys typed into
// another window and real taps reach the frog's and the hamster's moves.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchPetWindow } from '../lib/petWindow.mjs';
import { openPageMatching } from '../lib/cdp.mjs';
import { waitUntil } from '../lib/wait.mjs';
import { pacedMs } from '../lib/pace.mjs';
import { startKeySink, geometry } from '../lib/x11.mjs';
import { startHelper } from '../lib/children.mjs';
import { restOnPart, deepestPagePoint } from '../lib/petAim.mjs';
import {
  launchSpecies, drawnState, compareWithGolden, DEFAULT_SKINS, REAL_PAGES, petReady, dataDirOf, xdotool, sleep, petWindowId,
  clickWindowPoint, findPagePoint, buildSpecies, launchWithConsole,
} from '../lib/speciesApp.mjs';

const onlySpecies = (process.env.PAWVELLA_POSE_SPECIES || '').split(',').map((s) => s.trim()).filter(Boolean);

// The head and nothing a tap tries before it (a belly, a cheek, the chinchilla's belly, the sheep's wool).
const HEAD_ONLY = '(r, x, y) => r.hitTestHead(x, y) !== 0 && !r.hitTestBelly(x, y) && !r.hitTestCheeks(x, y) '
  + '&& !r.hitTestChinchillaBelly(x, y) && !r.hitTestSheepWool(x, y)';

// One real click on the middle of the head: the pointer rests there until the window takes it (the page sees it
// move), then xdotool clicks. Answers the outcomes of the state machine's head taps and the presses the page saw.
async function patHead(pet, win) {
  await pet.evaluate(() => {
    const d = window.__zorvDesktop;
    // On the machine's prototype: a machine the page builds anew meanwhile is counted too.
    let proto = Object.getPrototypeOf(d.sm);
    while (!Object.hasOwn(proto, 'petHeadTap')) proto = Object.getPrototypeOf(proto);
    const tap = proto.petHeadTap;
    window.__headTaps = [];
    proto.petHeadTap = function counted(...args) {
      const res = tap.apply(this, args);
      window.__headTaps.push(res && res.outcome);
      return res;
    };
    window.__moved = 0;
    window.__presses = [];
    addEventListener('pointermove', () => { window.__moved += 1; }, true);
    for (const type of ['pointerdown', 'pointerup']) {
      addEventListener(type, (e) => window.__presses.push([type, e.clientX, e.clientY, d.renderer.hitTestHead(e.clientX, e.clientY), d.sm.mode, d.sm.act]), true);
    }
  });
  const first = await restOnPart(pet, win, HEAD_ONLY);
  assert.ok(first, 'the pointer rests on the head');
  const g = await geometry(win);
  // A pointer that stands still over a window that has just started taking input moves nothing on its page.
  await waitUntil(async () => {
    if (await pet.evaluate(() => window.__moved > 0)) return true;
    await xdotool('mousemove', Math.round(g.x + first.x + 1), Math.round(g.y + first.y));
    await xdotool('mousemove', Math.round(g.x + first.x), Math.round(g.y + first.y));
    return false;
  }, { timeoutMs: 5000, what: 'the pet window taking the pointer' });
  // The pet now sees the pointer and turns its head toward it: aimed again once it holds still.
  assert.ok(await restOnPart(pet, win, HEAD_ONLY), 'the pointer rests on the middle of the head');
  await xdotool('click', 1);
  // The click's whole press: a tap and the page's pointerup; then a moment (at the machine's pace) in which a
  // second tap from the same click would show.
  const seen = () => pet.evaluate(() => ({ taps: window.__headTaps, presses: window.__presses }));
  await waitUntil(async () => {
    const { taps, presses } = await seen();
    return taps.length > 0 && presses.some((p) => p[0] === 'pointerup');
  }, { timeoutMs: 10000, what: 'the head tap and the end of its press', describe: async () => JSON.stringify(await seen()) });
  await sleep(pacedMs(300));
  return seen();
}

test('each species drawn by the real app from its skin in settings.json', { timeout: 900000 }, async (t) => {
  const all = await buildSpecies();
  assert.ok(all.includes('cat'), `species of the build: ${all}`);
  for (const species of all.filter((s) => !onlySpecies.length || onlySpecies.includes(s))) {
    await t.test(species, async (st) => {
      const { box, app, pet } = await launchSpecies(species);
      const problems = [];
      pet.on('Runtime.exceptionThrown', (p) => problems.push(p.exceptionDetails?.exception?.description || p.exceptionDetails?.text));
      try {
        await pet.send('Runtime.enable');
        const drawn = await drawnState(pet, species);
        assert.deepEqual([drawn.species, drawn.ownClass, drawn.skin], [species, true, DEFAULT_SKINS[species]], `the ${species}'s class draws: ${JSON.stringify(drawn)}`);
        if (species === 'frog') assert.equal(drawn.machine, 'FrogStateMachine', 'the frog runs on its own machine');
        // The live pet blinks and starts idle acts of its own: a frame caught in one is looked at again.
        let seen = await compareWithGolden(pet, species);
        for (let tries = 1; tries < 4 && (seen.ratio > 0.03 || seen.coverage < 0.98); tries += 1) {
          await sleep(700);
          seen = await compareWithGolden(pet, species);
        }
        const { ratio, coverage, opaque } = seen;
        st.diagnostic(`${species}: ${(ratio * 100).toFixed(2)} % off its golden, ${(coverage * 100).toFixed(1)} % covered`);
        assert.ok(opaque > 2000, `the pet is drawn (${opaque} opaque pixels)`);
        assert.ok(ratio <= 0.03, `${(ratio * 100).toFixed(2)} % of pixels differ from the gallery golden`);
        assert.ok(coverage >= 0.98, `${(coverage * 100).toFixed(1)} % of opaque pixels inside the hit rectangles`);
        const { taps, presses } = await patHead(pet, await petWindowId(app));
        assert.equal(taps.length, 1, `one click, one head tap of the ${species}'s state machine: ${JSON.stringify({ taps, presses })}`);
        assert.notEqual(taps[0], 'ignored', 'the tap lands (and the renderer answers it)');
        assert.deepEqual(problems, [], `no page error on the ${species}'s page`);
      } finally {
        pet.close();
        await box.dispose();
      }
    });
  }
});

// A compositor: without one the translucent pet window presents no frames and its animation loop stalls.
const startCompositor = (t) => startHelper(t, 'picom', ['--backend', 'xrender', '--no-fading-openclose', '--shadow-radius', '0', '--config', '/dev/null']);

test('a species chosen in the settings window is drawn, and kept across a quit and a restart', { timeout: 240000 }, async (t) => {
  const { box, app, pet, port, settings } = await launchWithConsole(t);
  // The frog's button, clicked where it shows.
  const at = await settings.page.evaluate(() => {
    const btn = document.querySelector('.series-btn[data-series="frog"]');
    btn.scrollIntoView({ block: 'center' });
    const rect = btn.getBoundingClientRect();
    return { x: rect.left + rect.width / 2, y: rect.top + rect.height / 2, text: btn.textContent };
  });
  assert.equal(at.text, '🐸 青蛙');
  await clickWindowPoint(settings.win, at.x, at.y);
  await waitUntil(async () => (await drawnState(pet, 'frog')).ownClass, { timeoutMs: 15000, what: 'the frog drawn after the click' });
  const drawn = await drawnState(pet, 'frog');
  assert.deepEqual([drawn.species, drawn.skin, drawn.machine], ['frog', 'moss_mochi', 'FrogStateMachine']);
  assert.equal(await settings.page.evaluate(() => document.querySelector('.series-btn.active').dataset.series), 'frog', 'the console shows the frog chosen');
  const sent = await box.ctl(['quit']);
  assert.equal(sent.code, 0, `quit: ${sent.stderr}`);
  assert.equal((await app.waitForExit(15000)).code, 0);
  const saved = JSON.parse(readFileSync(join(dataDirOf(box), 'settings.json'), 'utf8'));
  assert.equal(saved.skin, 'moss_mochi', 'settings.json holds the skin');
  assert.equal(Object.hasOwn(saved, 'species'), false, 'and no species key');
  const again = box.launch();
  const pet2 = await openPageMatching(port, /^pawvella:\/\/localhost\/desktop\.html/, { timeoutMs: 30000, describe: () => again.stderrTail() });
  t.after(() => pet2.close());
  await petReady(pet2);
  const after = await drawnState(pet2, 'frog');
  assert.deepEqual([after.species, after.ownClass, after.skin, after.machine], ['frog', true, 'moss_mochi', 'FrogStateMachine']);
});

test('frog: Digit5 and Enter typed into another window are struck by the tongue; real taps catch the firefly and squint an eye', { timeout: 180000 }, async (t) => {
  await startCompositor(t);
  const { box, app, pet } = await launchSpecies('frog');
  t.after(() => box.dispose());
  t.after(() => pet.close());
  const sink = await startKeySink();
  t.after(() => sink.stop());
  const struck = [];
  for (const [key, code, reason] of [['5', 'Digit5', 'far_row'], ['Return', 'Enter', 'enter']]) {
    await xdotool('keydown', key);
    // Frames come slowly on this display's software rendering (each one steps the tip a little toward its key):
    // the tongue dwells while the key is held, and is read until its tip is on the key.
    const look = () => pet.evaluate(() => {
      const d = window.__zorvDesktop;
      const r = d.renderer.active;
      const sm = d.sm;
      const tip = r.tongue.tip.getWorldPosition(new THREE.Vector3());
      const key = r.keyMap.get(r.sm.tongue.target && r.sm.tongue.target.code);
      const at = key ? key.mesh.getWorldPosition(new THREE.Vector3()) : null;
      return {
        holder: [...sm.down.entries()], mode: sm.tongue.mode, reason: sm.lastTongueReason, shown: r.tongue.group.visible,
        reach: at ? Math.hypot(tip.x - at.x, tip.z - at.z) : null,
      };
    });
    let seen = null;
    try {
      await waitUntil(async () => {
        seen = await look();
        return seen.mode === 'dwell' && seen.shown && seen.reach !== null && seen.reach < 0.2;
      }, { timeoutMs: 12000, what: `the tongue's tip on ${key}`, describe: async () => JSON.stringify(seen) });
    } finally {
      await xdotool('keyup', key);
    }
    struck.push({ key, seen });
    assert.deepEqual(seen.holder, [[code, 'tongue']], `${key} held by the tongue`);
    assert.deepEqual([seen.mode, seen.reason, seen.shown], ['dwell', reason, true], `${key}: ${JSON.stringify(seen)}`);
    assert.ok(seen.reach < 0.2, `the tongue's tip on the key (${seen.reach})`);
    await sleep(400);
  }
  assert.ok(sink.keys.includes('5') && sink.keys.includes('Return'), `the other window got the keys: ${sink.keys}`);
  const win = await petWindowId(app);
  // A tap on an eye bump squints it (once the typing has died down: typing ends an act). The squint is short:
  // the page notes it at each tick, and what each press lands on, so a slow round trip cannot miss them; a tap
  // that an idle act moved the eye away from is tried again.
  await pet.evaluate(() => {
    window.__squinted = false;
    window.__eyePresses = [];
    const d = window.__zorvDesktop;
    const watch = setInterval(() => { if (d.sm.act === 'frog_eye_squint' && d.sm.actOrigin === 'user') { window.__squinted = true; clearInterval(watch); } }, 5);
    addEventListener('pointerdown', (e) => {
      const p = d.renderer.hitTestInteractivePart(e.clientX, e.clientY);
      window.__eyePresses.push({ x: e.clientX, y: e.clientY, part: p && p.part, act: d.sm.act });
    }, true);
  });
  const squinted = () => pet.evaluate(() => window.__squinted);
  for (let attempt = 0; attempt < 3 && !(await squinted()); attempt += 1) {
    await waitUntil(() => pet.evaluate(() => !window.__zorvDesktop.sm.act && performance.now() - window.__zorvDesktop.sm.lastKey > 3200), { timeoutMs: 10000, what: 'the typing over' });
    const eye = await findPagePoint(pet, (r, x, y) => { const p = r.hitTestInteractivePart(x, y); return !!(p && p.part === 'eyes'); });
    assert.ok(eye, 'an eye bump on the page');
    const pressed = await pet.evaluate(() => window.__eyePresses.length);
    await clickWindowPoint(win, eye.x, eye.y);
    await waitUntil(() => pet.evaluate((n) => window.__squinted || window.__eyePresses.length > n, pressed), { timeoutMs: 10000, what: 'the tap on the eye' });
    await waitUntil(squinted, { timeoutMs: 10000, what: 'the squint' }).catch(() => {});
  }
  assert.ok(await squinted(), `a real tap on an eye squints it: ${JSON.stringify(await pet.evaluate(() => window.__eyePresses))}`);
  // The break scene: a tap on the orbiting firefly catches it (with reduced motion it holds one point of its
  // path, where the tap finds it however slowly frames come here).
  await pet.evaluate(() => window.__zorvDesktop.applyConfig({ reduceMotion: true }));
  await pet.evaluate(() => window.__zorvDesktop.sm.triggerBreakReminder(performance.now(), true));
  await waitUntil(() => pet.evaluate(() => window.__zorvDesktop.renderer.active.firefly.group.visible), { timeoutMs: 5000, what: 'the firefly' });
  // Every snatch the page's tap asks for is noted with its answer (the orbit also ends by itself after a while,
  // so a rising catch count alone does not tell a tap's catch).
  await pet.evaluate(() => {
    const sm = window.__zorvDesktop.sm;
    const snatch = sm.snatchFireflyNow.bind(sm);
    window.__snatches = [];
    sm.snatchFireflyNow = (now) => {
      const phase = sm.firefly.phase;
      const res = snatch(now);
      window.__snatches.push({ res, phase, after: sm.firefly.phase });
      return res;
    };
  });
  const snatches = () => pet.evaluate(() => window.__snatches);
  // Six taps, each at the firefly in its orbit: between orbits (about 2 s, longer in the seconds a loaded
  // machine leaves between frames) its next orbit is waited for.
  let caught = false;
  for (let i = 0; i < 6 && !caught; i += 1) {
    const ff = await waitUntil(() => pet.evaluate(() => {
      const d = window.__zorvDesktop;
      const r = d.renderer.active;
      if (d.sm.firefly.phase !== 'orbit') return null;
      const v = r.firefly.group.getWorldPosition(new THREE.Vector3()).project(r.camera);
      return { x: ((v.x + 1) / 2) * innerWidth, y: ((1 - v.y) / 2) * innerHeight };
    }), { timeoutMs: 10000, what: 'the firefly in its orbit', describe: async () => JSON.stringify(await snatches()) });
    const asked = (await snatches()).length;
    await clickWindowPoint(win, ff.x, ff.y);
    // A tap that came through while the firefly was away answers false: tried again at its next orbit.
    await waitUntil(async () => (await snatches()).length > asked, { timeoutMs: 10000, what: 'the tap reaching the firefly' }).catch(() => {});
    caught = (await snatches()).some((s) => s.res === true && s.phase === 'orbit' && s.after !== 'orbit');
  }
  assert.equal(caught, true, `a real tap caught the firefly: ${JSON.stringify(await snatches())}`);
});

test('hamster: real taps pop a cheek, speed the wheel, switch to the bowl and feed a seed', { timeout: 180000 }, async (t) => {
  await startCompositor(t);
  const { box, app, pet } = await launchSpecies('hamster');
  t.after(() => box.dispose());
  t.after(() => pet.close());
  const win = await petWindowId(app);
  // Moving the pointer sets the hamster reaching for its own desk mouse, which carries the cheek aside until
  // a moment after the pointer's last move: the pointer rests on the cheek and the tap waits for the pet to
  // come back under it. An idle act the pet starts meanwhile can still take the cheek away: tried again.
  const { QUILO_TIMING } = await pet.evaluate(async () => ({ QUILO_TIMING: (await import('/src/engine/petTimingTables.js?v=1')).QUILO_TIMING }));
  const CHEEK = (r, x, y) => r.hitTestCheeks(x, y) === 1 && r.hitTestHead(x, y) !== 0;
  let popped = false;
  const missed = [];
  for (let attempt = 0; attempt < 4 && !popped; attempt++) {
    const cheek = await deepestPagePoint(pet, CHEEK);
    assert.ok(cheek, 'a cheek on the page');
    const g = await geometry(win);
    await xdotool('mousemove', Math.round(g.x + cheek.x), Math.round(g.y + cheek.y));
    const back = await waitUntil(() => pet.evaluate(([src, x, y, reachMs]) => {
      const d = window.__zorvDesktop;
      const test = new Function('r', 'x', 'y', `return (${src})(r, x, y);`);
      return performance.now() - d.sm.lastMouse > reachMs && test(d.renderer, x, y);
    }, [String(CHEEK), cheek.x, cheek.y, QUILO_TIMING.MOUSING_MS + 500]), { timeoutMs: pacedMs(8000), what: 'the cheek back under the resting pointer' })
      .then(() => true, () => false);
    if (!back) {
      missed.push({ attempt, cheek, miss: 'the cheek never came back under the pointer' });
      continue;
    }
    // A pop sets the end of its happy spell (880 ms on), which stays set after it: a slow poll cannot miss it.
    const spell = await pet.evaluate(() => window.__zorvDesktop.renderer.active.A.cheekHappyUntil);
    await xdotool('click', 1);
    popped = await waitUntil(() => pet.evaluate((n) => window.__zorvDesktop.renderer.active.A.cheekHappyUntil > n, spell), { timeoutMs: 10000, what: 'the cheek pop' })
      .then(() => true, () => false);
    if (!popped) missed.push({ attempt, cheek, miss: 'no pop' });
  }
  assert.equal(popped, true, `a real tap on a cheek popped it: ${JSON.stringify(missed)}`);
  await pet.evaluate(() => {
    window.__zorvDesktop.sm.triggerBreakReminder(performance.now(), true);
  });
  await waitUntil(() => pet.evaluate(() => window.__zorvDesktop.renderer.active.A.breakBlend > 0.95), { timeoutMs: 5000, what: 'the break scene' });
  await pet.evaluate(() => window.__zorvDesktop.renderer.active.setBreakScene('wheel'));
  await sleep(600);
  // The scene comes in over frames, which a loaded machine draws seconds apart.
  const wheel = await waitUntil(() => findPagePoint(pet, (r, x, y) => r.hitTestHamsterWheel(x, y) && !r.hitTestHead(x, y)),
    { timeoutMs: 5000, what: 'the wheel on the page' });
  const speed = await pet.evaluate(() => window.__zorvDesktop.renderer.active.wheelState.speed);
  // A boost falls back below +1.5 within 0.8 s, and its glow fades in 0.5 s: the page notes the fastest speed
  // and the brightest glow at each tick, so a slow round trip cannot miss them.
  await pet.evaluate(() => {
    const ws = window.__zorvDesktop.renderer.active.wheelState;
    window.__fastest = { speed: ws.speed, glow: ws.boostGlow };
    const watch = setInterval(() => {
      window.__fastest = { speed: Math.max(window.__fastest.speed, ws.speed), glow: Math.max(window.__fastest.glow, ws.boostGlow) };
    }, 5);
    setTimeout(() => clearInterval(watch), 10000);
  });
  await clickWindowPoint(win, wheel.x, wheel.y);
  // The tap reaches the page through the X server and the web view's input.
  const sped = (f) => f.speed > speed + 1.5 && f.glow > 0.5;
  const faster = await waitUntil(async () => {
    const f = await pet.evaluate(() => window.__fastest);
    return sped(f) && f;
  }, { timeoutMs: 3000, what: 'the wheel sped up' }).catch(() => pet.evaluate(() => window.__fastest));
  assert.ok(sped(faster), `the tap sped the wheel: ${speed} -> ${JSON.stringify(faster)}`);
  const toggle = await pet.evaluate(() => {
    const btn = document.querySelector('.hamster-break-toggle');
    const rect = btn.getBoundingClientRect();
    return { x: rect.left + rect.width / 2, y: rect.top + rect.height / 2, label: btn.textContent, hidden: btn.hidden };
  });
  assert.deepEqual([toggle.label, toggle.hidden], ['🌻 喂瓜子', false]);
  await clickWindowPoint(win, toggle.x, toggle.y);
  await waitUntil(() => pet.evaluate(() => window.__zorvDesktop.renderer.active.bowl.group.visible), { timeoutMs: 3000, what: 'the seed bowl' });
  await sleep(600);
  const bowl = await waitUntil(() => findPagePoint(pet, (r, x, y) => r.hitTestSeedBowl(x, y)), { timeoutMs: 5000, what: 'the seed bowl on the page' });
  await clickWindowPoint(win, bowl.x, bowl.y);
  await waitUntil(() => pet.evaluate(() => window.__zorvDesktop.renderer.active.A.seedCount === 1), { timeoutMs: 3000, what: 'a seed eaten' });
});
