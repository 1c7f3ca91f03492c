// The default cat in the real app under Xvfb, clicked as a user clicks: a daydream bubble popped by a real
// click startles it (head, ears and tail read from its renderer, the page shot before and after); its tail
// tapping a key lights that key and plays the tail's thock; with a scarf on, the paw it raises to lick (a
// real click on the paw) hides the scarf behind the arm.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchPetWindow } from '../lib/petWindow.mjs';
import { REAL_PAGES, dataDirOf, writeSettings, petReady, petWindowId } from '../lib/speciesApp.mjs';
import { clickAt, sleep } from '../lib/pet-app.mjs';
import { geometry } from '../lib/x11.mjs';
import { waitUntil } from '../lib/wait.mjs';
import { screenshotWindow } from '../lib/screenshot.mjs';
import { ARTIFACT_ROOT } from '../lib/golden.mjs';

const shots = join(ARTIFACT_ROOT, 'cat-reactions-app');

// Bought and worn: the scarf on the cat.
function writeShopState(box) {
  const dir = dataDirOf(box);
  mkdirSync(dir, { recursive: true });
  writeFileSync(join(dir, 'shop_state.json'), JSON.stringify({
    version: 3, stars: 40, lifetimeStars: 400, unlockedIds: ['winter_scarf'], equippedBySpecies: { cat: { body: 'winter_scarf' } }, updatedAt: 1,
  }));
}

// Defines the page's `__drawnPose`: the cat's head angles, ear angles and tail swing as drawn last, with the
// daydream reaction of that frame.
const definePose = (pet) => pet.evaluate(() => {
  window.__drawnPose = () => {
    const r = window.__zorvDesktop.renderer.active;
    const F = r._frame;
    return {
      head: [r.head.rotation.x, r.head.rotation.y, r.head.rotation.z], ears: [r.ears.L.group.rotation.z, r.ears.R.group.rotation.z],
      tail: r.tailGroup.rotation.z, popping: !!(F.dd && F.dd.popActive), moves: !!F.ddMoves, dd: F.dd ? { yaw: F.dd.headYaw, flick: F.dd.tailFlick, flop: F.dd.earFlop } : null,
      phase: r.sm.daydream.phase,
    };
  };
});
const pose = (pet) => pet.evaluate(() => window.__drawnPose());

// From now on the pose of every frame the outline pass draws, in `window.__poses`.
const recordPoses = (pet) => pet.evaluate(() => {
  const r = window.__zorvDesktop.renderer.active;
  window.__poses = [];
  const render = r.outlinePass.render.bind(r.outlinePass);
  r.outlinePass.render = (scene, camera, o) => {
    window.__poses.push(window.__drawnPose());
    if (window.__poses.length > 400) window.__poses.shift();
    return render(scene, camera, o);
  };
});

test('the default cat: a popped daydream startles it, its tail lights a key with a thock, a raised paw hides its scarf', { timeout: 240000 }, async (t) => {
  mkdirSync(shots, { recursive: true });
  const { box, app, pet } = await launchPetWindow({
    env: REAL_PAGES, timeoutMs: 40000,
    prepare: (b) => { writeSettings(b, { skin: 'liquid_black' }); writeShopState(b); },
  });
  t.after(() => box.dispose());
  t.after(() => pet.close());
  await petReady(pet, 40000);
  await definePose(pet);
  const win = await petWindowId(app);
  const describe = async () => `${JSON.stringify(await pet.evaluate(() => window.__zorvDesktop.lastHitRects).catch(() => null))}\n${app.stderrTail()}`;
  const onScreen = async (p) => {
    const g = await geometry(win);
    return [Math.round(g.x + p.x), Math.round(g.y + p.y)];
  };
  // Every audio source the page starts, counted.
  await pet.evaluate(() => {
    window.__sounds = 0;
    const start = AudioScheduledSourceNode.prototype.start;
    AudioScheduledSourceNode.prototype.start = function counted(...args) {
      window.__sounds += 1;
      return start.apply(this, args);
    };
  });

  await t.test('a daydream bubble popped by a click startles the cat', async () => {
    await pet.evaluate(() => window.__zorvDesktop.sm.triggerDaydreamBubble(performance.now(), { force: true, itemId: 'dried_fish' }));
    await waitUntil(() => pet.evaluate(() => {
      const el = document.querySelector('.daydream-bubble');
      if (!el || el.hidden || getComputedStyle(el).display === 'none') return null;
      const b = el.getBoundingClientRect();
      return b.width > 20 ? { x: (b.left + b.right) / 2, y: (b.top + b.bottom) / 2 } : null;
    }), { timeoutMs: 10000, what: 'the daydream bubble shown', describe });
    // Its float settles; the window takes clicks on it once the page has sent its rectangle, which a loaded page
    // does frames late: the bubble's middle is waited for inside the rectangles the page last sent, and clicked.
    await sleep(800);
    const aim = await waitUntil(() => pet.evaluate(() => {
      const el = document.querySelector('.daydream-bubble');
      if (!el || el.hidden) return null;
      const b = el.getBoundingClientRect();
      const x = (b.left + b.right) / 2;
      const y = (b.top + b.bottom) / 2;
      const inRect = (h) => x / innerWidth >= h.x && x / innerWidth <= h.x + h.w && y / innerHeight >= h.y && y / innerHeight <= h.y + h.h;
      return window.__zorvDesktop.lastHitRects.some(inRect) ? { x, y } : null;
    }), { timeoutMs: 10000, what: 'the bubble inside the hit rectangles sent', describe });
    const before = await pose(pet);
    // The page as drawn now (the window presents its frames a little later).
    writeFileSync(join(shots, 'daydream-before.png'), await pet.screenshot());
    assert.equal(before.phase, 'showing');
    // Every frame drawn is read: a loaded machine draws a few frames a second, and polls between them miss the reaction.
    await recordPoses(pet);
    // The pop noted as it happens: the popped phase lasts 1.5 s, which slow polls of a loaded page can miss.
    await pet.evaluate(() => {
      const { sm } = window.__zorvDesktop;
      const pop = sm.popDaydreamBubble;
      window.__popped = false;
      sm.popDaydreamBubble = function recorded(...args) {
        const res = pop.apply(this, args);
        if (res) window.__popped = true;
        return res;
      };
    });
    await clickAt(...(await onScreen(aim)));
    await waitUntil(() => pet.evaluate(() => window.__popped), { timeoutMs: 3000, what: 'the bubble popped by the click', describe });
    await sleep(200);
    writeFileSync(join(shots, 'daydream-after.png'), await pet.screenshot());
    // The reaction drawn to its end (or twelve frames of it).
    const reactingFrames = () => pet.evaluate(() => window.__poses.filter((p) => p.popping && p.moves));
    await waitUntil(async () => (await reactingFrames()).length >= 12 || !(await pose(pet)).popping,
      { timeoutMs: 10000, what: 'the reaction drawn', describe });
    const reacting = await reactingFrames();
    // A loaded machine draws only a few frames in the reaction's 1.5 s: it is judged over what was drawn.
    assert.ok(reacting.length >= 2, `the cat reacts over more than one frame (${reacting.length}): ${JSON.stringify(await pet.evaluate(() => window.__poses.slice(-5)))}`);
    const most = (f) => Math.max(...reacting.map(f));
    assert.ok(most((p) => Math.abs(p.dd.yaw)) > 0.08, 'the reaction turns the head');
    assert.ok(most((p) => Math.abs(p.head[1] - before.head[1]) + Math.abs(p.head[2] - before.head[2])) > 0.1, 'the head turns and rolls');
    assert.ok(most((p) => Math.abs(p.ears[0] - before.ears[0])) > 0.04, 'the ears flop and twitch');
    assert.ok(most((p) => Math.abs(p.tail - before.tail)) > 0.04 && most((p) => Math.abs(p.dd.flick)) > 0.1, 'the tail flicks');
  });

  await t.test('the tail on a key: the key lights and the tail thock plays', async () => {
    // Each tail tap the page gets is noted as it happens, with the key's light and the sounds started by then:
    // a loaded machine draws a frame or two in the tap's 260 ms, and a frame with the key down may never come.
    // Every frame drawn notes how far the cap has turned to the hit colour: its glow fades over several frames
    // (each frame's step is capped), so the frame drawn after the tap shows it.
    await pet.evaluate(() => {
      const d = window.__zorvDesktop;
      const r = d.renderer.active;
      const key = r.keyMap.get('Period');
      window.__tailTaps = [];
      const onTap = d.sm.callbacks.onTailKeyTap;
      d.sm.callbacks.onTailKeyTap = (p) => {
        const sounds = window.__sounds;
        onTap(p);
        const at = performance.now();
        window.__tailTaps.push({ code: p && p.code, at, glow: key.glow, flashing: key.flashUntil > at, sounds: window.__sounds - sounds });
      };
      window.__keyFrames = [];
      const render = r.outlinePass.render.bind(r.outlinePass);
      r.outlinePass.render = (scene, camera, o) => {
        const c = key.mat.color;
        const b = key.base;
        const h = r._hitColor;
        const ch = ['r', 'g', 'b'].reduce((best, n) => (Math.abs(h[n] - b[n]) > Math.abs(h[best] - b[best]) ? n : best), 'r');
        const lit = Math.abs(h[ch] - b[ch]) > 1e-3 ? (c[ch] - b[ch]) / (h[ch] - b[ch]) : 0;
        window.__keyFrames.push({ down: key.down, lit, at: performance.now() });
        if (window.__keyFrames.length > 600) window.__keyFrames.shift();
        return render(scene, camera, o);
      };
    });
    // A stretch, a pounce or a tail wrap beginning stops a tail act before its tap: tapped again then.
    const free = () => pet.evaluate(() => !['belly_up', 'stretch', 'tail_pounce', 'tail_wrap'].includes(window.__zorvDesktop.sm.act));
    const tapOf = () => pet.evaluate(() => window.__tailTaps.find((p) => p.code === 'Period') || null);
    let tap = null;
    for (let attempt = 0; attempt < 3 && !tap; attempt += 1) {
      await waitUntil(free, { timeoutMs: 15000, what: 'the cat between acts that hold its tail', describe });
      await pet.evaluate(() => {
        const { sm } = window.__zorvDesktop;
        sm.triggerTailAct('tap_key', performance.now());
        sm.tailTapKey = { code: 'Period', label: '.' };
      });
      await waitUntil(() => pet.evaluate(() => window.__zorvDesktop.sm.tailAct !== 'tap_key'), { timeoutMs: 10000, what: 'the tap over', describe });
      tap = await tapOf();
    }
    assert.ok(tap, `the tail taps its key: ${JSON.stringify(await pet.evaluate(() => window.__tailTaps))}`);
    assert.ok(tap.glow > 0.9 && tap.flashing, `the tapped key lights and goes down: ${JSON.stringify(tap)}`);
    assert.ok(tap.sounds > 0, `a sound started with the tap: ${JSON.stringify(tap)}`);
    const lit = await waitUntil(() => pet.evaluate((at) => window.__keyFrames.find((f) => f.at > at && f.lit > 0.3) || null, tap.at),
      { timeoutMs: 10000, what: 'a frame drawn with the tapped key lit', describe: async () => JSON.stringify(await pet.evaluate(() => window.__keyFrames.slice(-40))) });
    assert.ok(lit.lit > 0.3, `the key drawn lit (${lit.lit})`);
  });

  await t.test('with a scarf on, the paw raised to lick hides the scarf behind the arm', async () => {
    const worn = await pet.evaluate(() => window.__zorvDesktop.renderer.active._activeBodyAccessory);
    assert.equal(worn, 'winter_scarf', 'the saved scarf is worn');
    await pet.evaluate(() => {
      const r = window.__zorvDesktop.renderer.active;
      window.__neck = [];
      const render = r.outlinePass.render.bind(r.outlinePass);
      r.outlinePass.render = (scene, camera, o) => {
        const { sm } = window.__zorvDesktop;
        window.__neck.push({ arms: o.layeredNeck ? [o.layeredNeck.occludeArmL, o.layeredNeck.occludeArmR] : null, act: sm.act, side: sm.lickSide, at: performance.now() });
        if (window.__neck.length > 400) window.__neck.shift();
        return render(scene, camera, o);
      };
    });
    // A point on the paw resting on the keyboard, found by the page's own hit test (the other paw is on the
    // desk mouse, which follows the pointer), while the cat sits at its desk between idle acts (a stretch or a
    // tail wrap takes the paws off it).
    const restingPaw = () => waitUntil(() => pet.evaluate(() => {
      const d = window.__zorvDesktop;
      const r = d.renderer;
      if (d.sm.act || r.active.A.deskPresence < 0.95) return null;
      for (let y = innerHeight - 10; y > 20; y -= 4) {
        for (let x = Math.round(innerWidth * 0.35); x < innerWidth * 0.65; x += 4) if (r.hitTestPaw(x, y)) return { x, y, side: r.hitTestPaw(x, y) };
      }
      return null;
    }), { timeoutMs: 15000, what: 'a paw resting on the keyboard to click', describe });
    const licking = () => pet.evaluate(() => window.__zorvDesktop.sm.act === 'lick');
    let paw = null;
    // An idle act beginning between the aim and the click moves the paw away: aimed again then. A click comes
    // through late on a loaded machine: its answer (a lick or another act) is waited for before aiming again.
    for (let attempt = 0; attempt < 3 && !(await licking()); attempt += 1) {
      paw = await restingPaw();
      await clickAt(...(await onScreen(paw)));
      await waitUntil(() => pet.evaluate(() => !!window.__zorvDesktop.sm.act), { timeoutMs: 10000, what: 'the cat answering the clicked paw' }).catch(() => null);
    }
    assert.ok(await licking(), `the cat licks the clicked paw: ${await describe()}`);
    // The frames drawn while licking, from 300 ms into the lick to its end (a loaded machine draws few frames a
    // second: two or more of them are judged).
    const lick = await pet.evaluate(() => ({ from: window.__zorvDesktop.sm.actStartAt + 300, until: window.__zorvDesktop.sm.actUntil }));
    const drawn = () => pet.evaluate(({ from, until }) => window.__neck.filter((f) => f.act === 'lick' && f.at >= from && f.at < until), lick);
    await waitUntil(async () => (await drawn()).length >= 5 || !(await licking()), { timeoutMs: 10000, what: 'five frames of the lick or its end', describe });
    const state = { side: await pet.evaluate(() => window.__zorvDesktop.sm.lickSide), neck: await drawn() };
    writeFileSync(join(shots, 'scarf-lick.png'), await pet.screenshot());
    // The window itself, once it presents the lick (its frames reach the screen a little after the page).
    await sleep(600);
    await screenshotWindow(win, join(shots, 'scarf-lick-window.png'));
    assert.equal(state.side, paw.side, 'the clicked paw licks');
    const arm = state.side === 'L' ? 0 : 1;
    assert.ok(state.neck.length >= 2 && state.neck.every((f) => f.side === paw.side && f.arms && f.arms[arm] === true && f.arms[1 - arm] === false),
      `the raised arm hides the scarf: ${JSON.stringify(state)}`);
  });
});
