// The hamster renderer in Chromium with real WebGL: the wheel's pokes and sounds, the seed bowl's count and
// celebration, the break toggle, cheeks and the sleeping body, and head sides by the head's own frame.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEngineHarness } from './engine_harness.mjs';

let harness;
before(async () => { harness = await startEngineHarness(); });
after(async () => { await harness?.close(); });

async function openHamster() {
  const opened = await harness.open();
  await opened.page.evaluate(async () => {
    const { HamsterDeskRenderer } = await import('/src/engine/hamsterRenderer.js?v=1');
    const { PetStateMachine } = await import('/src/engine/stateMachine.js?v=1');
    window.hamsterKit = {
      make(config = {}, handlers = {}) {
        const host = document.createElement('div');
        host.style.cssText = 'position:relative;width:420px;height:330px';
        document.body.appendChild(host);
        const cfg = { skin: 'golden_hamster', ...config };
        const sm = new PetStateMachine(cfg, {}, performance.now());
        const r = new HamsterDeskRenderer(host, sm, cfg, handlers);
        let t = performance.now();
        const frames = (n, step = 16) => { for (let i = 0; i < n; i += 1) { t += step; r._animate(t, true); } return t; };
        const screen = (obj, x = 0, y = 0, z = 0) => {
          const v = new THREE.Vector3(x, y, z);
          obj.localToWorld(v).project(r.camera);
          const rect = r.renderer.domElement.getBoundingClientRect();
          return [rect.left + ((v.x + 1) / 2) * rect.width, rect.top + ((1 - v.y) / 2) * rect.height];
        };
        return { r, sm, host, frames, screen };
      },
    };
  });
  return opened;
}

test('hamster: a wheel poked while it trips or spins answers false and plays nothing; the toggle names the other scene', async () => {
  const { page, errors } = await openHamster();
  const r = await page.evaluate(() => {
    const sounds = [];
    const { r, sm, host, frames } = window.hamsterKit.make({}, { onHamsterWheelSpin: (k) => sounds.push(k) });
    const out = { outside: r.pokeHamsterWheel() };
    sm.triggerBreakReminder(performance.now(), true);
    frames(2);
    r.setBreakScene('wheel');
    frames(40);
    const btn = host.querySelector('.hamster-break-toggle');
    out.button = { shown: !btn.hidden, label: btn.textContent, title: btn.title };
    out.pokes = [1, 2, 3, 4].map(() => r.pokeHamsterWheel());
    out.phase = r.wheelState.phase;
    out.during = r.pokeHamsterWheel();
    frames(10);
    out.spinning = [r.wheelState.phase, r.pokeHamsterWheel()];
    out.sounds = sounds.slice();
    btn.click();
    frames(20);
    out.afterClick = { scene: r.A.breakScene, label: btn.textContent, bowl: r.bowl.group.visible };
    sm.acknowledgeBreak(performance.now());
    frames(2);
    out.hiddenAfter = btn.hidden;
    r.dispose();
    return out;
  });
  assert.equal(r.outside, false, 'no wheel outside the break');
  assert.deepEqual(r.button, { shown: true, label: '🌻 喂瓜子', title: '切换休息互动（跑轮 / 喂瓜子）' });
  assert.deepEqual(r.pokes, [true, true, true, true]);
  assert.equal(r.phase, 'trip');
  assert.equal(r.during, false);
  assert.equal(r.spinning[1], false, `a poke while it ${r.spinning[0]}s`);
  assert.deepEqual(r.sounds, ['boost', 'boost', 'boost', 'flip'], 'no sound for refused pokes');
  assert.deepEqual(r.afterClick, { scene: 'seed_bowl', label: '🎡 跑轮', bowl: true });
  assert.equal(r.hiddenAfter, true);
  assert.deepEqual(errors, []);
});

test('hamster: the fourth seed in a row celebrates and the next seed starts a new count at 1', async () => {
  const { page, errors } = await openHamster();
  const r = await page.evaluate(() => {
    const nibbles = [];
    const { r, sm, frames } = window.hamsterKit.make({}, { onHamsterNibble: (k) => nibbles.push(k) });
    sm.triggerBreakReminder(performance.now(), true);
    frames(2);
    r.setBreakScene('seed_bowl');
    frames(40);
    const counts = [];
    for (let i = 0; i < 5; i += 1) {
      r.pokeSeedBowl();
      // The seed flies for 380 ms; the frames carry it to the mouth.
      frames(26);
      counts.push(r.A.seedCount);
    }
    const out = { counts, nibbles, outside: null };
    sm.acknowledgeBreak(performance.now());
    frames(60);
    out.outside = r.pokeSeedBowl();
    r.dispose();
    return out;
  });
  assert.deepEqual(r.counts, [1, 2, 3, 4, 1]);
  assert.deepEqual(r.nibbles, ['feed', 'feed', 'feed', 'celebrate', 'feed']);
  assert.equal(r.outside, false, 'no bowl outside the break');
  assert.deepEqual(errors, []);
});

test('hamster: cheeks answer their side awake and 0 asleep, where a tap on the body is a sleep-body hit; head sides by its own frame', async () => {
  const { page, errors } = await openHamster();
  const r = await page.evaluate(() => {
    const pops = [];
    const { r, sm, frames, screen } = window.hamsterKit.make({}, { onHamsterCheekPop: (s) => pops.push(s) });
    frames(10);
    const cheekR = screen(r.cheeks[1].group, 0.25, -0.05, 0.3);
    const cheekL = screen(r.cheeks[0].group, -0.25, -0.05, 0.3);
    const headL = screen(r.head, -0.3, 0.35, 0.6);
    const headR = screen(r.head, 0.3, 0.35, 0.6);
    const body = screen(r.pet, 0, 0.6, 0.55);
    const out = {
      cheeks: [r.hitTestCheeks(...cheekL), r.hitTestCheeks(...cheekR)], heads: [r.hitTestHead(...headL), r.hitTestHead(...headR)],
      poke: r.pokeCheeks(...cheekR), pops: pops.slice(), sleepAwake: r.hitTestSleepBody(...body), belly: r.hitTestInteractivePart(...body),
    };
    sm.enterSleep(performance.now(), { manual: true });
    frames(80);
    out.asleep = { cheeks: r.hitTestCheeks(...cheekR), head: r.hitTestHead(...headR), body: r.hitTestSleepBody(...body), part: r.hitTestInteractivePart(...body) };
    r.dispose();
    return out;
  });
  assert.deepEqual(r.cheeks, [-1, 1]);
  assert.deepEqual(r.heads, [-1, 1], 'negative x in the head\'s frame answers -1');
  assert.deepEqual([r.poke, r.pops], [true, [1]]);
  assert.equal(r.sleepAwake, false);
  assert.deepEqual(r.belly, { act: 'hamster_tummy_boing', meta: null, part: 'belly' });
  assert.deepEqual(r.asleep, { cheeks: 0, head: 0, body: true, part: null });
  assert.deepEqual(errors, []);
});

test('hamster: the pomodoro clock stands over the wheel in the wheel scene, over the head elsewhere; no particles under reduced motion', async () => {
  const { page, errors } = await openHamster();
  const r = await page.evaluate(() => {
    const { r, sm, host, frames } = window.hamsterKit.make({ pomoClockStyle: 'led3d' });
    sm.startPomodoro(25, 5, performance.now());
    frames(20);
    const clock = host.querySelector('.pomo-led-clock');
    const box = () => { const b = clock.getBoundingClientRect(); return [Math.round(b.top), Math.round(b.bottom)]; };
    const anchor = () => (r._overlayArgs.computePomoAnchor ? r._overlayArgs.computePomoAnchor(r, new THREE.Vector3()).toArray().map((v) => +v.toFixed(3)) : null);
    const out = { desk: { anchor: anchor(), offset: r._overlayArgs.pomoAnchorOffsetY, shown: !clock.hidden, box: box() } };
    sm.skipPomodoroPhase(performance.now());
    frames(2);
    r.setBreakScene('wheel');
    frames(60);
    const wheelX = r.wheel.group.getWorldPosition(new THREE.Vector3()).x;
    out.wheel = { anchor: anchor(), wheelX: +wheelX.toFixed(3), shown: !clock.hidden, box: box(), scene: r.A.breakScene };
    r.setBreakScene('seed_bowl');
    frames(60);
    out.bowl = { anchor: anchor() };
    r.dispose();
    const still = window.hamsterKit.make({ reduceMotion: true });
    for (const kind of ['heart', 'moon', 'anger', 'spark', 'sunrays']) still.r.spawnParticle(kind);
    still.frames(2);
    out.reducedList = (still.r.particles || []).length;
    const lively = window.hamsterKit.make({});
    for (const kind of ['heart', 'moon']) lively.r.spawnParticle(kind);
    out.lively = (lively.r.particles || []).length;
    still.r.dispose();
    lively.r.dispose();
    return out;
  });
  assert.deepEqual([r.desk.anchor, r.desk.offset, r.desk.shown], [null, 1.02, true], 'at the desk: 1.02 above the head');
  assert.equal(r.wheel.scene, 'wheel');
  assert.deepEqual(r.wheel.anchor, [r.wheel.wheelX, 3.04, 0.12], 'in the wheel scene: (wheel x, 3.04, 0.12)');
  assert.ok(r.wheel.shown && r.wheel.box[1] < r.desk.box[1], `the clock rises over the wheel: ${r.wheel.box} vs ${r.desk.box} at the desk`);
  assert.equal(r.bowl.anchor, null, 'with the seed bowl: over the head again');
  assert.deepEqual([r.reducedList, r.lively], [0, 2], 'hearts and moons only with motion');
  assert.deepEqual(errors, []);
});
