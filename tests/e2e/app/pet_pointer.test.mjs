// The real pet page answers the real pointer under openbox and picom: a press and a 180 px drag move the
// window, a drop by the left edge docks it, the docked pet shows its hover pose and a double click undocks
// it, the lock button unlocks click-through (also beside a pomodoro clock), typed keys show chips over the
// desk keyboard, strokes over the head make the pet happy, a click that comes with the pointer from elsewhere
// lands on the head (five pats, five quick menus; locked, it passes through), a right click opens the editing
// menu only in a note's text, and an open restaurant hears of a volume change.
// xdotool presses, drags and types; CDP reads the page and sets what the settings window would (the lock,
// the volume).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { launchPetWindow } from '../lib/petWindow.mjs';
import { openPageMatching } from '../lib/cdp.mjs';
import { startKeySink, clientWindows, mappedPopups, windowInfo, waitForWindow, geometry, focusedWindow } from '../lib/x11.mjs';
import { deepestPagePoint } from '../lib/petAim.mjs';
import { aimAt } from '../lib/windowClick.mjs';
import { screenshotRoot } from '../lib/screenshot.mjs';
import { waitUntil } from '../lib/wait.mjs';
import { screenshot } from '../lib/screen.mjs';
import { ARTIFACT_ROOT } from '../lib/golden.mjs';
import { startHelper } from '../lib/children.mjs';
import { pacedMs } from '../lib/pace.mjs';

const run = promisify(execFile);
const xdotool = async (...args) => (await run('xdotool', args.map(String), { timeout: 5000 })).stdout;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const shots = join(ARTIFACT_ROOT, 'pet-pointer');
const MENU_TITLE = '帕维 · 快捷菜单';
const ON_HEAD = '(r, x, y) => r.hitTestHead(x, y) !== 0';
// A fourth pat within 4.5 s rolls the cat onto its back, where a click on the head rubs the belly.
const PAT_GAP_MS = 1700;

async function windowRect(id) {
  const { stdout } = await run('xwininfo', ['-id', String(id)], { timeout: 5000 });
  const field = (name) => Number(new RegExp(`^\\s*${name}:\\s*(-?\\d+)`, 'm').exec(stdout)?.[1]);
  return { x: field('Absolute upper-left X'), y: field('Absolute upper-left Y'), width: field('Width'), height: field('Height') };
}

// A window point of the pet where `kind` is hit ("body": solid, no key, no head; "head"), by the page's own
// hit tests: reading only.
const findPoint = (pet, kind) => pet.evaluate((k) => {
  const r = window.__zorvDesktop.renderer;
  let best = null;
  const heads = [];
  for (let y = 20; y < innerHeight - 10; y += 6) {
    for (let x = 20; x < innerWidth - 20; x += 6) {
      const head = r.hitTestHead(x, y);
      if (head) heads.push({ x, y });
      const ok = !head && r.hitTestAnySolid(x, y) && !r.hitTestKey(x, y) && !r.hitTestTail(x, y);
      if (ok && (!best || y > best.y)) best = { x, y };
    }
  }
  if (k !== 'head') return best;
  if (!heads.length) return null;
  // The middle of the head: the hit point nearest the centre of all of them.
  const cx = heads.reduce((a, p) => a + p.x, 0) / heads.length;
  const cy = heads.reduce((a, p) => a + p.y, 0) / heads.length;
  return heads.reduce((a, p) => (Math.hypot(p.x - cx, p.y - cy) < Math.hypot(a.x - cx, a.y - cy) ? p : a));
}, kind);

async function moveThrough(points, stepMs = 25) {
  for (const [x, y] of points) {
    await xdotool('mousemove', Math.round(x), Math.round(y));
    await sleep(stepMs);
  }
}

const steps = (from, to, n) => Array.from({ length: n }, (_, i) => [from[0] + ((to[0] - from[0]) * (i + 1)) / n, from[1] + ((to[1] - from[1]) * (i + 1)) / n]);

test('the pet answers the pointer', { timeout: 240000 }, async (t) => {
  mkdirSync(shots, { recursive: true });
  await startHelper(t, 'picom', ['--backend', 'xrender', '--no-fading-openclose', '--shadow-radius', '0', '--config', '/dev/null']);
  const sink = await startKeySink();
  t.after(() => sink.stop());
  const { box, app, pet, port } = await launchPetWindow({ env: { PAWVELLA_TEST_ASSETS: 'real' } });
  t.after(() => box.dispose());
  t.after(() => pet.close());
  const describe = () => `stderr:\n${app.stderrTail()}`;
  await waitUntil(() => pet.evaluate(() => !!(window.__zorvDesktop && window.__zorvDesktop.booted && window.__zorvDesktop.renderer.active
    && window.__zorvDesktop.lastHitRects.length)), { timeoutMs: 30000, what: 'the pet page to boot', describe });
  await pet.evaluate(() => {
    window.__events = [];
    window.__ptr = [];
    window.__moves = [];
    document.addEventListener('pointermove', (e) => { window.__moves.push([e.clientX, e.clientY, e.buttons, window.__zorvDesktop.renderer.hitTestHead(e.clientX, e.clientY)]); if (window.__moves.length > 40) window.__moves.shift(); }, true);
    for (const type of ['pointerdown', 'pointerup', 'pointercancel', 'lostpointercapture']) document.addEventListener(type, (e) => window.__ptr.push([type, e.clientX, e.clientY, e.buttons, Math.round(performance.now())]), true);
    for (const name of ['pet-drag-motion', 'pet-dock-changed']) {
      window.__PAWVELLA_SHELL__.listen(name, (e) => window.__events.push({ name, payload: e.payload, at: performance.now() }));
    }
  });
  const events = (name) => pet.evaluate((n) => window.__events.filter((e) => e.name === n), name);
  const [winId] = await waitUntil(async () => {
    const list = [];
    for (const id of await clientWindows()) {
      const info = await windowInfo(id).catch(() => null);
      if (info && info.pid === app.pid && (await windowRect(id)).width === 420) list.push(id);
    }
    return list.length > 0 && list;
  }, { timeoutMs: 10000, what: 'the pet window' });
  const toScreen = async (p) => {
    const g = await windowRect(winId);
    return [g.x + p.x, g.y + p.y];
  };

  await t.test('a press on the body and a 180 px drag move the window; motion arrives', async () => {
    const start = await windowRect(winId);
    const body = await findPoint(pet, 'body');
    assert.ok(body, 'a point on the cat body');
    const from = await toScreen(body);
    await xdotool('mousemove', ...from);
    await sleep(300);
    await xdotool('mousedown', 1);
    await sleep(60);
    await moveThrough(steps(from, [from[0] - 180, from[1]], 12));
    await sleep(150);
    await xdotool('mouseup', 1);
    const moved = await waitUntil(async () => {
      const g = await windowRect(winId);
      return Math.abs(g.x - start.x) >= 150 && g;
    }, { timeoutMs: 10000, what: 'the window moved by 150 px', describe: async () => JSON.stringify([start, await windowRect(winId), body, await pet.evaluate(() => window.__ptr), await events('pet-drag-motion')]) });
    assert.ok(start.x - moved.x >= 150, `moved ${start.x - moved.x} px to the left`);
    const motion = (await events('pet-drag-motion')).filter((e) => e.payload.dragging);
    assert.ok(motion.length >= 2, `pet-drag-motion while dragging (${motion.length})`);
    assert.ok(motion.every((e) => e.payload.sessionId > 0 && e.payload.native === false), 'the page started the drag with its session');
    await waitUntil(() => pet.evaluate(() => !window.__zorvDesktop.renderer.isDragging), { timeoutMs: 10000, what: 'the drag over on the page' });
  });

  await t.test('a drop 5 px from the left edge docks the pet', async () => {
    await sleep(400);
    const body = await findPoint(pet, 'body');
    const from = await toScreen(body);
    await xdotool('mousemove', ...from);
    await sleep(300);
    await xdotool('mousedown', 1);
    await sleep(60);
    await moveThrough(steps(from, [5, from[1]], 16));
    await sleep(200);
    await xdotool('mouseup', 1);
    await waitUntil(async () => (await events('pet-dock-changed')).some((e) => e.payload.docked && e.payload.edge === 'left'),
      { timeoutMs: 4000, what: 'pet-dock-changed docked left', describe: async () => JSON.stringify(await events('pet-dock-changed')) });
    await waitUntil(() => pet.evaluate(() => window.__zorvDesktop.snapshot().edgeDocked === true), { timeoutMs: 2000, what: 'the page docked' });
    await sleep(800);
    await screenshot(join(shots, 'docked-left.png'));
  });

  await t.test('hovering the docked pet shows its hover pose; a double click undocks', async () => {
    const head = await waitUntil(() => findPoint(pet, 'head'), { timeoutMs: 3000, what: 'the docked head' });
    const at = await toScreen(head);
    await moveThrough(steps([at[0] + 60, at[1]], at, 6), 40);
    await waitUntil(() => pet.evaluate(() => window.__zorvDesktop.renderer.dockHovered === true), { timeoutMs: 10000, what: 'the docked hover' });
    await sleep(400);
    await screenshot(join(shots, 'docked-hover.png'));
    await xdotool('click', '--repeat', 2, '--delay', 120, 1);
    await waitUntil(async () => (await events('pet-dock-changed')).some((e) => !e.payload.docked),
      { timeoutMs: 3000, what: 'pet-dock-changed undocked' });
    await waitUntil(() => pet.evaluate(() => window.__zorvDesktop.snapshot().edgeDocked === false), { timeoutMs: 2000, what: 'the page undocked' });
  });

  await t.test('locked, hovering shows the lock button and a click on it unlocks within 300 ms', async () => {
    await sleep(600);
    await pet.evaluate(() => window.__zorvDesktop.applyConfig({ lockClickThrough: true }));
    const body = await findPoint(pet, 'body');
    const at = await toScreen(body);
    await moveThrough(steps([at[0] + 20, at[1] - 20], at, 5), 40);
    const rect = await waitUntil(() => pet.evaluate(() => {
      const b = document.getElementById('desktop-lock-toggle-btn');
      if (b.hidden) return null;
      const r = b.getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2, w: r.width };
    }), { timeoutMs: 3000, what: 'the lock button shown' });
    await screenshot(join(shots, 'lock-button.png'));
    const centre = await toScreen(rect);
    await moveThrough(steps(at, centre, 6), 30);
    await sleep(250);
    // Timed on the page, where it happens: from the press's arrival on the button to the setting's flip,
    // seen as the button's handler hides it (a poll would wait out the frames drawn in between).
    await pet.evaluate(() => {
      const b = document.getElementById('desktop-lock-toggle-btn');
      const s = window.__unlock = { pressedAt: null, unlockedAt: null };
      b.addEventListener('pointerdown', () => { if (s.pressedAt === null) s.pressedAt = performance.now(); }, { capture: true });
      const unlocked = () => {
        if (s.unlockedAt === null && window.__zorvDesktop.settings.lockClickThrough === false) s.unlockedAt = performance.now();
        return s.unlockedAt !== null;
      };
      const seen = new MutationObserver(() => { if (unlocked()) seen.disconnect(); });
      seen.observe(b, { attributes: true });
      const poll = () => { if (!unlocked()) setTimeout(poll, 4); };
      poll();
    });
    await xdotool('click', 1);
    const { pressedAt, unlockedAt } = await waitUntil(() => pet.evaluate(() => window.__unlock.unlockedAt !== null && window.__unlock), { timeoutMs: 10000, what: 'unlocked' });
    assert.ok(pressedAt !== null && pressedAt <= unlockedAt, `the press reached the button first (${pressedAt}, ${unlockedAt})`);
    assert.ok(unlockedAt - pressedAt <= pacedMs(300), `unlocked ${Math.round(unlockedAt - pressedAt)} ms after the press (${pacedMs(300)} ms allowed on this machine now)`);
    await waitUntil(() => pet.evaluate(() => {
      const b = document.getElementById('desktop-lock-toggle-btn');
      return b.hidden || document.getElementById('desktop-lock-toggle-label').textContent === '锁定穿透';
    }), { timeoutMs: 2000, what: 'the button hidden or offering the lock again' });
  });

  await t.test('with the pomodoro clock where the lock button stood, the button keeps clear of it and its drawn centre unlocks', async () => {
    const lockButton = () => pet.evaluate(() => {
      const b = document.getElementById('desktop-lock-toggle-btn');
      if (b.hidden) return null;
      const r = b.getBoundingClientRect();
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, x: r.left + r.width / 2, y: r.top + r.height / 2 };
    });
    const clockBox = () => pet.evaluate(() => {
      const c = window.__zorvDesktop.renderer.active.pomoLedEl;
      if (!c || c.hidden) return null;
      const r = c.getBoundingClientRect();
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, x: r.left + r.width / 2, y: r.top + r.height / 2 };
    });
    const body = await findPoint(pet, 'body');
    const at = await toScreen(body);
    const away = [at[0] - 300, at[1] + 120];
    const hoverBody = async () => {
      await xdotool('mousemove', ...away);
      await sleep(900);
      await moveThrough(steps([at[0] + 20, at[1] - 20], at, 5), 40);
      return waitUntil(lockButton, { timeoutMs: 3000, what: 'the lock button shown' });
    };
    // Where the button stands while no clock is up; the clock is then put there, as a drag of it would.
    await pet.evaluate(() => window.__zorvDesktop.applyConfig({ lockClickThrough: true }));
    const free = await hoverBody();
    await pet.evaluate((p) => {
      window.__zorvDesktop.sm.startPomodoro(25, 5, performance.now());
      window.__zorvDesktop.applyConfig({ widgetPositions: { pomo: { x: p.x / innerWidth, y: p.y / innerHeight } } });
    }, free);
    try {
      const clock = await waitUntil(async () => {
        const c = await clockBox();
        return c && Math.hypot(c.x - free.x, c.y - free.y) < 12 && c;
      }, { timeoutMs: 3000, what: 'the pomodoro clock where the button stood' });
      const button = await hoverBody();
      await screenshot(join(shots, 'lock-button-pomodoro.png'));
      const overlap = button.left < clock.right && button.right > clock.left && button.top < clock.bottom && button.bottom > clock.top;
      assert.equal(overlap, false, `the button ${JSON.stringify(button)} keeps clear of the clock ${JSON.stringify(clock)}`);
      const onTop = await pet.evaluate((p) => {
        const e = document.elementFromPoint(p.x, p.y);
        return !!(e && e.closest('#desktop-lock-toggle-btn'));
      }, button);
      assert.ok(onTop, 'the button is the element on top at its centre');
      const centre = await toScreen(button);
      await moveThrough(steps(at, centre, 6), 30);
      await sleep(250);
      const paused = await pet.evaluate(() => !!window.__zorvDesktop.sm.pomoPaused);
      await xdotool('click', 1);
      await waitUntil(() => pet.evaluate(() => window.__zorvDesktop.settings.lockClickThrough === false), { timeoutMs: 10000, what: 'unlocked by the click' });
      assert.equal(await pet.evaluate(() => !!window.__zorvDesktop.sm.pomoPaused), paused, 'the click did not reach the clock');
    } finally {
      await pet.evaluate(() => {
        window.__zorvDesktop.sm.resetPomodoro(performance.now());
        window.__zorvDesktop.applyConfig({ widgetPositions: {}, lockClickThrough: false });
      });
    }
  });

  await t.test('keys typed in another window show chips over the desk keyboard', async () => {
    await xdotool('windowactivate', '--sync', sink.id);
    await xdotool('type', '--delay', 60, 'jdk');
    await xdotool('keydown', 'f');
    t.after(() => xdotool('keyup', 'f').catch(() => {}));
    const chips = await waitUntil(() => pet.evaluate(() => {
      const r = window.__zorvDesktop.renderer.active;
      const list = [...document.querySelectorAll('.floating-key-chip')].map((el) => el.getBoundingClientRect()).filter((b) => b.width > 0);
      if (!list.length) return null;
      const THREE = window.THREE;
      const box = new THREE.Box3().setFromObject(r.board);
      const xs = [];
      const ys = [];
      for (const cx of [box.min.x, box.max.x]) for (const cy of [box.min.y, box.max.y]) for (const cz of [box.min.z, box.max.z]) {
        const v = new THREE.Vector3(cx, cy, cz).project(r.camera);
        xs.push(((v.x + 1) / 2) * innerWidth);
        ys.push(((1 - v.y) / 2) * innerHeight);
      }
      return { chips: list.map((b) => ({ cx: b.left + b.width / 2, bottom: b.bottom, top: b.top })), kb: { left: Math.min(...xs), right: Math.max(...xs), top: Math.min(...ys), bottom: Math.max(...ys) } };
    }), { timeoutMs: 3000, intervalMs: 30, what: 'key chips' });
    await sleep(300);
    await screenshot(join(shots, 'key-chips.png'));
    await xdotool('keyup', 'f');
    for (const c of chips.chips) {
      assert.ok(c.cx >= chips.kb.left && c.cx <= chips.kb.right, `chip centre ${c.cx} over the keyboard ${chips.kb.left}..${chips.kb.right}`);
      assert.ok(c.bottom >= chips.kb.top - 40 && c.bottom <= chips.kb.bottom, `chip bottom ${c.bottom} at the keys ${chips.kb.top}..${chips.kb.bottom}`);
    }
  });

  await t.test('strokes over the head without a button make the pet happy', async () => {
    await sleep(1500);
    const head = await findPoint(pet, 'head');
    const at = await toScreen(head);
    // The head turns to the pointer: find it again once it has.
    await xdotool('mousemove', ...at);
    await sleep(700);
    const again = await findPoint(pet, 'head');
    if (again) at.splice(0, 2, ...(await toScreen(again)));
    await xdotool('mousemove', ...at);
    await sleep(200);
    // Every time the state machine is made to pet or made happy is recorded as it happens (however briefly
    // it lasts, and whether or not a frame was drawn meanwhile), from before the first stroke.
    await pet.evaluate(() => {
      const sm = window.__zorvDesktop.sm;
      const seen = window.__happySeen = [];
      const values = { pet: sm.pet, happyUntil: sm.happyUntil, act: sm.act };
      const happyNow = (key, value) => (key === 'pet' && value === true) || (key === 'happyUntil' && value > performance.now())
        || (key === 'act' && value === 'belly_up');
      window.__happyUnwatch = () => {
        for (const key of Object.keys(values)) {
          delete sm[key];
          sm[key] = values[key];
        }
      };
      for (const key of Object.keys(values)) {
        Object.defineProperty(sm, key, {
          configurable: true,
          enumerable: true,
          get: () => values[key],
          set: (value) => {
            values[key] = value;
            if (happyNow(key, value)) seen.push(key);
          },
        });
      }
    });
    try {
      // Strokes go on until the pet is happy: the page merges the moves of a frame and a slow machine draws few.
      let i = 0;
      await waitUntil(async () => {
        for (const end = i + 4; i < end; i += 1) {
          await xdotool('mousemove', at[0] + (i % 2 ? 8 : -8), at[1] + (i % 4 < 2 ? 3 : -3));
          await sleep(45);
        }
        return pet.evaluate(() => window.__happySeen.length > 0);
      }, { timeoutMs: 10000, intervalMs: 0, what: 'the pet happy from the strokes', describe: async () => `at ${JSON.stringify(head)} moves ${JSON.stringify(await pet.evaluate(() => [window.__moves.slice(-8), window.__zorvDesktop.sm.mode, window.__zorvDesktop.sm.act]))}` });
    } finally {
      await pet.evaluate(() => window.__happyUnwatch());
    }
    await xdotool('mousemove', 5, 5);
  });

  await t.test('a click that comes with the pointer from elsewhere lands on the head: five pats, five quick menus', async () => {
    await waitUntil(() => pet.evaluate(() => window.__zorvDesktop.sm.act !== 'belly_up'), { timeoutMs: 20000, what: 'the cat standing' });
    await pet.evaluate(() => {
      const sm = window.__zorvDesktop.sm;
      const tap = sm.petHeadTap.bind(sm);
      window.__headTaps = 0;
      sm.petHeadTap = (...args) => {
        window.__headTaps += 1;
        return tap(...args);
      };
    });
    const [screenW, screenH] = (await xdotool('getdisplaygeometry')).trim().split(/\s+/).map(Number);
    // The screen corner farthest from the pet, where the pointer rests between clicks.
    const away = async () => {
      const g = await windowRect(winId);
      return [g.x + g.width / 2 > screenW / 2 ? 30 : screenW - 30, g.y + g.height / 2 > screenH / 2 ? 30 : screenH - 30];
    };
    // One xdotool call moves the pointer from there onto the middle of the head and presses at once: no
    // round of the window-control loop sees the pointer on the pet before the press.
    const clickHeadFromAway = async (button) => {
      await xdotool('mousemove', ...(await away()));
      await sleep(400);
      const head = await deepestPagePoint(pet, ON_HEAD);
      assert.ok(head, 'the head is on the page');
      const [x, y] = await toScreen(head);
      await xdotool('mousemove', Math.round(x), Math.round(y), 'click', button);
    };
    // Each pat is waited for, and the gap counted from when it was seen, so that pats the page takes late
    // still come PAT_GAP_MS apart on its clock.
    let last = 0;
    for (let i = 0; i < 5; i += 1) {
      await sleep(Math.max(0, last + PAT_GAP_MS - Date.now()));
      const before = await pet.evaluate(() => window.__headTaps);
      await clickHeadFromAway(1);
      await waitUntil(() => pet.evaluate((n) => window.__headTaps > n, before), { timeoutMs: 10000, what: `the head pat of click ${i + 1} of 5`,
        describe: async () => `presses ${JSON.stringify(await pet.evaluate(() => window.__ptr.slice(-12)))}` });
      last = Date.now();
    }

    for (let i = 0; i < 5; i += 1) {
      await clickHeadFromAway(3);
      const what = `the quick menu of right click ${i + 1} of 5`;
      const menu = await waitForWindow({ title: MENU_TITLE, pid: app.pid, timeoutMs: 10000 });
      await waitUntil(async () => (await geometry(menu)).mapState === 'IsViewable', { timeoutMs: 10000, what: `${what} shown` });
      // Escape closes the menu once it has the keyboard.
      await waitUntil(async () => (await focusedWindow()) === menu, { timeoutMs: 10000, what: `${what} focused` });
      await xdotool('key', 'Escape');
      await waitUntil(async () => (await geometry(menu)).mapState !== 'IsViewable', { timeoutMs: 10000, what: `${what} closed` });
    }

    // Locked, such a click passes through the head to what lies beneath: once the window-control loop has
    // told the page of the lock, it has shaped the window too.
    await pet.evaluate(() => {
      window.__lockUi = [];
      window.__PAWVELLA_SHELL__.listen('passthrough-lock-ui', (e) => window.__lockUi.push(e.payload));
      window.__zorvDesktop.applyConfig({ lockClickThrough: true });
    });
    try {
      await waitUntil(() => pet.evaluate(() => window.__lockUi.some((p) => p.locked)), { timeoutMs: 3000, what: 'the lock told to the page' });
      const presses = await pet.evaluate(() => window.__ptr.length);
      await clickHeadFromAway(1);
      await sleep(500);
      assert.equal(await pet.evaluate(() => window.__ptr.length), presses, 'no press reached the locked pet');
    } finally {
      await pet.evaluate(() => window.__zorvDesktop.applyConfig({ lockClickThrough: false }));
    }
    await xdotool('mousemove', 5, 5);
  });

  await t.test('a right click on the pet opens no browser menu', async () => {
    await pet.evaluate(() => {
      window.__rightClicks = 0;
      addEventListener('contextmenu', () => { window.__rightClicks += 1; });
    });
    const body = await findPoint(pet, 'body');
    await xdotool('mousemove', ...(await toScreen(body)));
    await sleep(300);
    await xdotool('click', 3);
    // Watched throughout: the pet's own menu window, which takes the focus, would close a popup at once. A
    // loaded page takes the click late: the watch goes on until 1.2 s after the page has seen it.
    const popped = [];
    let seenAt = null;
    await waitUntil(async () => {
      popped.push(...(await mappedPopups()));
      if (seenAt === null && await pet.evaluate(() => window.__rightClicks > 0)) seenAt = Date.now();
      return seenAt !== null && Date.now() >= seenAt + 1200;
    }, { timeoutMs: 10000, intervalMs: 0, what: 'the right click on the pet page' });
    assert.equal(await pet.evaluate(() => window.__rightClicks), 1, 'the pet page saw the right click');
    assert.deepEqual(popped, [], 'no menu popped up');
    await xdotool('key', 'Escape');
    await xdotool('mousemove', 5, 5);
  });

  await t.test('a right click in a note\'s text opens the editing menu', async (tt) => {
    await pet.evaluate(() => window.__PAWVELLA_SHELL__.invoke('open_notes_overlay'));
    const board = await openPageMatching(port, /\/notes\.html/, { timeoutMs: 20000, describe });
    tt.after(() => board.close());
    await waitUntil(() => board.evaluate(() => document.getElementById('composer-text')?.isContentEditable === true), { timeoutMs: 10000, what: 'the composer' });
    await board.evaluate(() => {
      const text = document.getElementById('composer-text');
      text.textContent = '买牛奶两盒';
      text.focus();
      getSelection().selectAllChildren(text);
    });
    const spot = await aimAt(board, { title: '帕维 · 动物便签', pid: app.pid }, '#composer-text');
    await xdotool('mousemove', spot.x, spot.y);
    await sleep(200);
    await xdotool('click', 3);
    const [menu] = await waitUntil(async () => {
      const up = await mappedPopups();
      return up.length === 1 && up;
    }, { timeoutMs: 5000, what: 'the editing menu', describe });
    await sleep(300);
    await screenshotRoot(join(shots, 'note-editing-menu.png'));
    const g = await windowRect(menu);
    assert.ok(Math.abs(g.x - spot.x) < 40 && Math.abs(g.y - spot.y) < 40, `the menu opens at the pointer: ${JSON.stringify([g, spot])}`);
    await xdotool('key', 'Escape');
    await waitUntil(async () => (await mappedPopups()).length === 0, { timeoutMs: 3000, what: 'the menu closed' });
    assert.equal(await board.evaluate(() => document.getElementById('composer-text').textContent), '买牛奶两盒');
  });

  await t.test('an open restaurant receives restaurant-pet-state with a changed volume within 1 s', async (tt) => {
    await pet.evaluate(() => window.__PAWVELLA_SHELL__.invoke('toggle_restaurant_overlay', {}));
    const restaurant = await openPageMatching(port, /restaurant\.html/, { timeoutMs: 20000, describe });
    tt.after(() => restaurant.close());
    // Listed before its scripts run: the shell interface is awaited before listening through it.
    await waitUntil(() => restaurant.evaluate(() => typeof window.__PAWVELLA_SHELL__?.listen === 'function').catch(() => false),
      { timeoutMs: 20000, what: 'the restaurant page started', describe });
    await waitUntil(() => pet.evaluate(() => window.__zorvDesktop.snapshot() && true), { timeoutMs: 10000, what: 'snapshot' });
    await restaurant.evaluate(() => {
      window.__petStates = [];
      window.__PAWVELLA_SHELL__.listen('restaurant-pet-state', (e) => window.__petStates.push({ payload: e.payload, at: Date.now() }));
    });
    await waitUntil(() => pet.evaluate(() => window.__zorvDesktop.snapshot() && window.__PAWVELLA_SHELL__ && true), { timeoutMs: 10000, what: 'pet' });
    await sleep(500);
    // Sent and received on the wall clock both pages share: from the change in the pet page to the
    // restaurant page's listener.
    const since = await pet.evaluate(() => {
      const at = Date.now();
      window.__zorvDesktop.applyConfig({ soundVolume: 0.33 });
      return at;
    });
    const got = await waitUntil(() => restaurant.evaluate(() => window.__petStates.find((s) => s.payload.soundVolume === 0.33) || null),
      { timeoutMs: 10000, intervalMs: 20, what: 'restaurant-pet-state with the volume' });
    assert.ok(got.at - since <= pacedMs(1000), `arrived after ${got.at - since} ms (${pacedMs(1000)} ms allowed on this machine now)`);
    assert.deepEqual(Object.keys(got.payload).sort(), ['fur', 'keySoundVolume', 'mouseSoundVolume', 'restaurantScale', 'shop', 'skin', 'soundEnabled', 'soundVolume', 'species']);
  });
});
