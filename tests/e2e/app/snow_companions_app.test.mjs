// The snow companions in the real app under Xvfb, openbox and xcompmgr, with a private sound server:
// where they stand, a moved window dropping its rider, a drag and throw, taps, a cannon, one tap per click
// however short the press, ploughs on a clear, a grab heard on the sink's monitor, click-through locked, and
// the one cat kept on "follow_pet", companions building and throwing among 20 balls, and the festive props
// with no companion at all.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, statSync } from 'node:fs';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { join } from 'node:path';
import { openPageMatching } from '../lib/cdp.mjs';
import { waitUntil } from '../lib/wait.mjs';
import { pacedMs } from '../lib/pace.mjs';
import { geometry, waitForWindow } from '../lib/x11.mjs';
import { launchPet, startClickRecorder, xdotool, sleep } from '../lib/pet-app.mjs';
import { screenshotWindow } from '../lib/screenshot.mjs';
import { startHelper } from '../lib/children.mjs';

const run = promisify(execFile);
const OUT = join(process.cwd(), 'build', 'e2e-screens');
const PANEL = 40;
const SNOW = { mode: 'on', intensity: 60, wind: 0, accumulate: true, soundEnabled: true, soundVolume: 1 };
const config = (companions, extra = {}) => ({ ...SNOW, companions: { enabled: true, ...companions }, ...extra });

test('snow companions in the real app', { timeout: 600000 }, async (t) => {
  mkdirSync(OUT, { recursive: true });
  await startHelper(t, 'xcompmgr', ['-n']);
  const pet = await launchPet(t, {
    prepare: async (box) => {
      await startHelper(t, 'pulseaudio', ['--daemonize=no', '-n', '--exit-idle-time=-1',
        '--load=module-null-sink sink_name=pawvella_test', '--load=module-native-protocol-unix'], { env: box.env });
      await waitUntil(() => existsSync(join(box.runtimeDir, 'pulse', 'native')), { timeoutMs: 5000, what: 'the sound server' });
    },
  });
  const port = Number(pet.box.env.PAWVELLA_REMOTE_DEBUG_PORT);
  const [sw, sh] = (await xdotool('getdisplaygeometry')).trim().split(/\s+/).map(Number);

  // A bottom panel with a strut, and a plain window to stand on.
  await startHelper(t, 'xmessage', ['-name', 'snow-panel', '-title', 'snow-panel', '-geometry', `${sw}x${PANEL}+0+${sh - PANEL}`, 'panel']);
  const panel = await waitForWindow({ title: 'snow-panel', timeoutMs: 5000 });
  await run('xprop', ['-id', String(panel), '-f', '_NET_WM_STRUT_PARTIAL', '32c', '-set', '_NET_WM_STRUT_PARTIAL',
    `0, 0, 0, ${PANEL}, 0, 0, 0, 0, 0, 0, 0, ${sw - 1}`]);
  await run('xprop', ['-id', String(panel), '-f', '_NET_WM_WINDOW_TYPE', '32a', '-set', '_NET_WM_WINDOW_TYPE', '_NET_WM_WINDOW_TYPE_DOCK']);
  await startHelper(t, 'xmessage', ['-name', 'snow-ledge', '-title', 'snow-ledge', '-geometry', '560x260+360+300', 'a window to stand on']);
  const ledgeId = await waitForWindow({ title: 'snow-ledge', timeoutMs: 5000 });
  await xdotool('mousemove', 5, 5);
  await sleep(800);

  const on = await pet.invoke('set_snow_overlay_active', { active: true, config: config({ preset: 'all_eight' }) });
  assert.deepEqual(on, { ok: true, value: true }, pet.describe());
  const overlay = await waitForWindow({ title: '帕维 · 冬日飘雪', pid: pet.app.pid, timeoutMs: 20000, describe: pet.describe });
  const snow = await openPageMatching(port, /snow\.html/, { describe: pet.describe });
  t.after(() => snow.close());
  await waitUntil(() => snow.evaluate(() => window.__pawvellaSnow?.page.started === true), { timeoutMs: 5000, what: 'the snow page' });
  // The companions' clock (it runs from the page's start) at the first frame all eight stood on the floor,
  // the panel and the window top: a loaded machine draws few frames a second, and its wall clock says nothing.
  await snow.evaluate((ledge) => {
    const { manager: m, page } = window.__pawvellaSnow;
    window.__stood = null;
    const watch = () => {
      const surfaces = page.frame?.surfaces ?? [];
      const ready = surfaces.some((s) => s.kind === 'taskbar') && surfaces.some((s) => s.kind === 'window' && s.id === ledge);
      if (ready && m.companions.length === 8 && m.companions.every((c) => c.grounded)) window.__stood = m.time;
      else requestAnimationFrame(watch);
    };
    watch();
  }, ledgeId * 256);
  // Records what the page's sounds did: contexts made, and when each was suspended.
  await snow.evaluate(() => {
    window.__audio = { made: 0, suspended: [], sounds: 0 };
    const Ctor = window.AudioContext;
    const suspend = Ctor.prototype.suspend;
    Ctor.prototype.suspend = function patched() {
      window.__audio.suspended.push(performance.now());
      return suspend.call(this);
    };
    const start = OscillatorNode.prototype.start;
    OscillatorNode.prototype.start = function counted(...args) {
      window.__audio.sounds += 1;
      window.__audio.lastSound = performance.now();
      return start.apply(this, args);
    };
  });
  const og = await geometry(overlay);
  const view = () => snow.evaluate(() => {
    const { manager: m, page, sim } = window.__pawvellaSnow;
    const companions = m.companions.map((c) => {
      const cen = m.companionCenter(c);
      return { id: c.id, species: c.species, state: c.state, grounded: c.grounded, pileId: c.pileId, x: c.x, y: c.y,
        cx: cen.x, cy: cen.y, r: c.radius, pop: c.popScale, exiting: c.exiting, userThrown: c.userThrown, taps: c.tapCount, tappedAt: c.lastTapTime };
    });
    return { companions, time: m.time, exiting: m.exitingCompanions.length, scale: [page.scaleX, page.scaleY], surfaces: page.frame?.surfaces ?? [],
      fireworks: m.particles.filter((p) => p.kind === 'firework').length, cannons: m.cannons.length, sweepers: m.sweepers.length,
      capture: page.captureRequested, pileTotal: [...sim.piles.values()].reduce((n, p) => n + p.total, 0) };
  });
  // The view once `ok(view)` holds.
  const viewWhen = (ok, what, timeoutMs = 10000) => waitUntil(async () => {
    const now = await view();
    return ok(now) ? now : null;
  }, { timeoutMs, what, describe: async () => JSON.stringify(await view()) });
  // Screen point of a companion's centre.
  const screenOf = (v, c) => [Math.round(og.x + c.cx / v.scale[0]), Math.round(og.y + c.cy / v.scale[1])];
  // A resting companion away from the edges and the others, for pointer work.
  const pick = (v, ok = () => true) => v.companions.find((c) => c.grounded && !c.exiting && ['idle', 'walk'].includes(c.state) && ok(c)
    && c.cx > 90 && c.cx < sw - 90 && v.companions.every((o) => o === c || Math.hypot(o.cx - c.cx, o.cy - c.cy) > 3 * c.r));
  // Follows companion `id` with the pointer until the overlay captures over it; answers the view then.
  const hoverOn = (id) => waitUntil(async () => {
    const v = await view();
    const c = v.companions.find((o) => o.id === id);
    if (!c) return null;
    await xdotool('mousemove', ...screenOf(v, c));
    await sleep(150);
    const now = await view();
    const o = now.companions.find((e) => e.id === id);
    return now.capture && o && Math.hypot(o.cx - c.cx, o.cy - c.cy) < 8 ? now : null;
  }, { timeoutMs: 15000, intervalMs: 50, what: `the overlay capturing over companion ${id}`, describe: async () => JSON.stringify(await view()) });
  // Holds the pointer still over a resting companion, then answers it as it is now. The fixture keeps it
  // resting for a while (a busy machine may take seconds between looking and clicking).
  const settleOn = async (ok, timeoutMs = 20000) => {
    const v = await viewWhen((now) => pick(now, ok), 'a free, resting companion', timeoutMs);
    const id = pick(v, ok).id;
    await snow.evaluate((cid) => Object.assign(window.__pawvellaSnow.manager.findCompanion(cid), { state: 'idle', stateTimer: 30 }), id);
    const now = await hoverOn(id);
    return { v: now, c: now.companions.find((o) => o.id === id) };
  };

  // Each part below: a failure tells whether the app still runs and what it logged last.
  const part = (name, fn) => t.test(name, async (st) => {
    try {
      await fn(st);
    } catch (error) {
      error.message += `\nthe app ${pet.app.exitStatus ? `ended: ${JSON.stringify(pet.app.exitStatus)}` : 'still runs'}; ${pet.describe()}`;
      throw error;
    }
  });

  await part('within 5 s all eight stand on the floor, the window top or the panel, dock lovers on the panel', async () => {
    const v = await waitUntil(async () => {
      const now = await view();
      const bar = now.surfaces.find((s) => s.kind === 'taskbar');
      const win = now.surfaces.find((s) => s.kind === 'window' && s.id === ledgeId * 256);
      return now.companions.length === 8 && bar && win && now.companions.every((c) => c.grounded) ? now : null;
    }, { timeoutMs: 20000, intervalMs: 100, what: 'eight companions standing', describe: async () => JSON.stringify(await view()) });
    const stood = await waitUntil(() => snow.evaluate(() => window.__stood), { timeoutMs: 10000, what: 'the frame they all stood', describe: async () => JSON.stringify(await view()) });
    t.diagnostic(`all eight stood at ${stood.toFixed(2)} s of the companions' time`);
    assert.ok(stood <= 5, `all eight stood ${stood.toFixed(2)} s on`);
    const bar = v.surfaces.find((s) => s.kind === 'taskbar');
    assert.ok(Math.abs(bar.y - (sh - PANEL - og.y) * v.scale[1]) <= 6, `the panel top: ${JSON.stringify(bar)}`);
    const ids = new Set([...v.surfaces.map((s) => s.id), '__virtual_floor__']);
    assert.deepEqual(v.companions.map((c) => c.species), ['cat', 'spider', 'frog', 'capybara', 'corgi', 'hamster', 'chinchilla', 'sheep']);
    for (const c of v.companions) assert.ok(ids.has(c.pileId), `${c.species} on ${c.pileId}`);
    for (const c of v.companions.filter((c) => ['cat', 'frog', 'corgi', 'sheep'].includes(c.species))) assert.equal(c.pileId, bar.id, c.species);
    assert.ok(v.companions.some((c) => c.pileId === ledgeId * 256), 'someone on the window');
    const fps = await snow.evaluate(() => new Promise((resolve) => {
      const { manager: m } = window.__pawvellaSnow;
      const t0 = m.time;
      setTimeout(() => resolve(m.time - t0), 1000);
    }));
    t.diagnostic(`companion time advanced ${fps.toFixed(2)} s in 1 s of wall time`);
    await sleep(500);
    // The overlay's own pixels over the desktop colour (xwd of the root shows no composited windows here).
    await screenshotWindow(overlay, join(OUT, 'snow-companions-eight.png'));
    const info = (await run('xwininfo', ['-id', String(overlay)])).stdout;
    t.diagnostic(info.split('\n').filter((l) => /Depth|Visual/.test(l)).join(' '));
  });

  await part('moving the window drops the one on it', async () => {
    const id = ledgeId * 256;
    const rider = await waitUntil(async () => (await view()).companions.find((c) => c.pileId === id && c.grounded),
      { timeoutMs: 15000, what: 'a companion on the window', describe: async () => JSON.stringify(await view()) });
    await snow.evaluate(() => { window.__seen = new Map(); });
    await snow.evaluate((cid) => {
      const { manager: m } = window.__pawvellaSnow;
      const watch = () => {
        const c = m.findCompanion(cid);
        if (c) window.__seen.set(c.state, true);
        window.__watch = requestAnimationFrame(watch);
      };
      watch();
    }, rider.id);
    await xdotool('windowmove', ledgeId, 380, 120);
    const states = await waitUntil(async () => {
      const seen = await snow.evaluate(() => [...window.__seen.keys()]);
      return seen.some((s) => s === 'fall' || s === 'parachute') ? seen : null;
    }, { timeoutMs: 5000, what: 'the rider falling', describe: async () => JSON.stringify(await view()) });
    await snow.evaluate(() => cancelAnimationFrame(window.__watch));
    assert.ok(states.includes('fall') || states.includes('parachute'), states.join());
    await xdotool('windowmove', ledgeId, 360, 300);
  });

  await part('press, hold, move and release drags and throws one; the grab sounds, the context suspends 2.5 s on', async () => {
    const recording = join(pet.box.home, 'snow-monitor.raw');
    const rec = await startHelper(t, 'parec', ['-d', 'pawvella_test.monitor', '--format=s16le', '--channels=1', '--rate=8000', recording], { env: pet.box.env });
    // The null sink's monitor streams silence too: data in the file means the recording runs (a loaded machine
    // may take longer than a moment to start it).
    await waitUntil(() => existsSync(recording) && statSync(recording).size > 0, { timeoutMs: 5000, what: 'the recorder started' });
    const { v, c } = await settleOn();
    const [x, y] = screenOf(v, c);
    await xdotool('mousedown', 1);
    await waitUntil(async () => (await view()).companions.find((o) => o.id === c.id).state === 'drag',
      { timeoutMs: 10000, what: 'held past 130 ms, picked up' });
    for (let k = 1; k <= 8; k++) {
      await xdotool('mousemove', x + 18 * k, y - 22 * k);
      await sleep(16);
    }
    // It follows the pointer frame by frame: a slow page takes a few frames to carry it up there.
    const lifted = await waitUntil(async () => {
      const o = (await view()).companions.find((e) => e.id === c.id);
      return o && o.cy < c.cy - 100 ? o : null;
    }, { timeoutMs: 10000, what: `companion ${c.id} carried up 100 px from ${c.cy}`, describe: async () => JSON.stringify(await view()) });
    assert.equal(lifted.state, 'drag');
    // What it does on each frame after the release (a short throw may land between two polls).
    await snow.evaluate((cid) => {
      const { manager: m } = window.__pawvellaSnow;
      window.__afterDrag = [];
      const watch = () => {
        const o = m.findCompanion(cid);
        if (o && o.state !== 'drag') window.__afterDrag.push({ state: o.state, userThrown: o.userThrown });
        if (window.__afterDrag.length < 50) requestAnimationFrame(watch);
      };
      watch();
    }, c.id);
    await xdotool('mouseup', 1);
    const thrown = await waitUntil(() => snow.evaluate(() => window.__afterDrag[0]), { timeoutMs: 10000, what: 'the companion let go' });
    assert.ok(thrown.userThrown || thrown.state === 'climb_wall', JSON.stringify(thrown));
    const audio = await snow.evaluate(() => window.__audio);
    assert.ok(audio.sounds > 0, 'a sound started');
    await waitUntil(() => snow.evaluate(() => window.__audio.suspended.length > 0), { timeoutMs: 6000, what: 'the context suspended' });
    const after = await snow.evaluate(() => window.__audio);
    const gap = after.suspended[0] - after.lastSound;
    // The page's timer fires late on a loaded machine, whose frames take most of its time: the slack is at its pace.
    assert.ok(gap >= 2400 && gap <= 2400 + pacedMs(1000), `suspended ${gap.toFixed(0)} ms after the last sound`);
    rec.kill('SIGTERM');
    await sleep(300);
    assert.ok(statSync(recording).size > 0);
    const samples = new Int16Array(readFileSync(recording).buffer.slice(0));
    const loud = samples.reduce((n, s) => n + (Math.abs(s) > 200 ? 1 : 0), 0);
    assert.ok(loud > 100, `the sink's monitor carried the grab (${loud} loud samples of ${samples.length})`);
  });

  await part('three taps within 2 s give 18 firework particles', async () => {
    await sleep(1500);
    const { c } = await settleOn();
    // A busy machine may spread three taps over more than 2 s of the companions' time (they count no fireworks):
    // such a round is told and tried again once the count has run out.
    let fired = null;
    for (let round = 0; !fired && round < 3; round++) {
      const before = (await view()).fireworks;
      // A click that lands after the companion moved on is a miss: the pointer follows it and clicks again.
      const tapped = [];
      for (let tries = 0; tapped.length < 3 && tries < 6; tries++) {
        const at = (await hoverOn(c.id)).companions.find((o) => o.id === c.id).tappedAt;
        await xdotool('click', 1);
        const landed = await viewWhen((now) => now.companions.find((o) => o.id === c.id).tappedAt !== at, 'a tap', 5000).catch(() => null);
        if (landed) tapped.push(landed.companions.find((o) => o.id === c.id).tappedAt);
      }
      assert.equal(tapped.length, 3, 'three taps landed');
      const within = tapped[2] - tapped[0];
      if (within > 2) {
        t.diagnostic(`round ${round}: three taps in ${within.toFixed(2)} s of the companions' time; again`);
        await viewWhen((now) => now.time - tapped[2] > 2.2, 'the tap count running out');
        continue;
      }
      const fw = await waitUntil(async () => {
        const n = (await view()).fireworks;
        return n > before ? n : null;
      }, { timeoutMs: 10000, what: 'fireworks' });
      fired = { before, fw };
    }
    assert.ok(fired, 'three taps within 2 s in one of three rounds');
    assert.equal(fired.fw - fired.before, 18, `fireworks ${fired.before} → ${fired.fw}`);
    await sleep(600);
    await screenshotWindow(overlay, join(OUT, 'snow-companions-fireworks.png'));
  });

  await part('a double click fires a cannon', async () => {
    await sleep(2500);  // no third tap carried over
    // The companions whose cannon was on screen, frame by frame (they fire some of their own too).
    await snow.evaluate(() => {
      const { manager: m } = window.__pawvellaSnow;
      const gunners = new Set();
      window.__gunners = gunners;
      const watch = () => {
        for (const cn of m.cannons) gunners.add(cn.companionId);
        window.__watch = requestAnimationFrame(watch);
      };
      watch();
    });
    const gunners = await snow.evaluate(() => [...window.__gunners]);
    const { c } = await settleOn((o) => !gunners.includes(o.id));
    // As with taps, a double click that lands after the companion moved on is tried again.
    let fired = false;
    for (let tries = 0; !fired && tries < 3; tries++) {
      await hoverOn(c.id);
      await xdotool('click', '--repeat', 2, '--delay', 90, 1);
      fired = await waitUntil(() => snow.evaluate((id) => window.__gunners.has(id), c.id), { timeoutMs: 5000, what: 'a cannon' })
        .then(() => true, () => false);
    }
    assert.ok(fired, `a cannon by companion ${c.id}: ${JSON.stringify(await view())}`);
    await snow.evaluate(() => cancelAnimationFrame(window.__watch));
    await sleep(900);
    await screenshotWindow(overlay, join(OUT, 'snow-companions-cannon.png'));
    await xdotool('mousemove', 5, 5);
  });

  await part('16 clicks on a resting companion are 16 taps, pressed for 0, 8 or 90 ms', async (t) => {
    await sleep(2500);  // no third tap carried over
    // Each tap's "poke", as the page gets it from the manager.
    await snow.evaluate(() => {
      const m = window.__pawvellaSnow.manager;
      window.__pokes = 0;
      const end = m.endPointer.bind(m);
      m.endPointer = (...args) => {
        const out = end(...args);
        window.__pokes += ((out && out.sfxEvents) || []).filter((e) => e.type === 'poke').length;
        return out;
      };
    });
    const pokes = () => snow.evaluate(() => window.__pokes);
    // Once the companion is chosen the scene is held still: every companion resting or walking on the ground
    // rests on, so that none wanders up to it and it does not walk off between two clicks (on a loaded
    // machine they come seconds apart).
    const holdStill = () => snow.evaluate(() => {
      const { manager: m } = window.__pawvellaSnow;
      const hold = () => {
        for (const c of m.companions) {
          if (c.grounded && !c.exiting && (c.state === 'idle' || c.state === 'walk')) Object.assign(c, { state: 'idle', stateTimer: 30, vx: 0 });
        }
        window.__hold = requestAnimationFrame(hold);
      };
      hold();
    });
    t.after(() => snow.evaluate(() => {
      cancelAnimationFrame(window.__hold);
      for (const c of window.__pawvellaSnow.manager.companions) if (c.state === 'idle') c.stateTimer = Math.min(c.stateTimer, 1);
    }).catch(() => {}));
    let id = null;
    for (const ms of [0, 8, 90]) {
      const got = [];
      const first = await pokes();
      // A click that lands after the companion moved on is a miss (no tap): the pointer follows it again.
      for (let tries = 0; got.length < 16 && tries < 24; tries++) {
        // A third tap's fireworks throws every companion up, and one may come down beside the chosen one (a
        // window's ledge keeps those landing on it within its width); held still, it would stay there, so
        // another free one is chosen.
        const settled = await settleOn((o) => id === null || o.id === id, id === null ? 20000 : 6000).catch((error) => {
          if (id === null) throw error;
          t.diagnostic(`companion ${id} no longer stands free of the others; another is chosen`);
          return null;
        });
        const { c } = settled ?? await settleOn();
        if (id === null) await holdStill();
        id = c.id;
        const before = await pokes();
        await xdotool('mousedown', 1, ...(ms ? ['sleep', ms / 1000] : []), 'mouseup', 1);
        // The click's tap, once it has come; none in 10 s is a miss.
        const n = await waitUntil(async () => {
          const now = (await pokes()) - before;
          return now > 0 ? now : null;
        }, { timeoutMs: 10000, what: 'a tap' }).catch(() => 0);
        if (n > 0) got.push(n);
      }
      assert.equal(got.length, 16, `${ms} ms presses: 16 clicks landed`);
      assert.deepEqual(got, Array(16).fill(1), `${ms} ms presses: one tap per click`);
      // A second tap of a click that came after the next click was aimed counts here (the last click's had
      // the time its report takes to come).
      await sleep(700);
      assert.equal((await pokes()) - first, 16, `${ms} ms presses: 16 taps in all`);
    }
    await xdotool('mousemove', 5, 5);
  });

  await part('8 × "mousemove X Y click 1" with no pause, each onto a companion, are 8 taps', async () => {
    await sleep(2500);  // no third tap carried over
    // Each tap's species (one companion each), and the presses the page itself saw.
    await snow.evaluate(() => {
      const { manager: m } = window.__pawvellaSnow;
      window.__tapped = [];
      window.__pageDowns = 0;
      document.getElementById('snow-canvas').addEventListener('pointerdown', () => { window.__pageDowns += 1; });
      const end = m.endPointer.bind(m);
      m.endPointer = (...args) => {
        const out = end(...args);
        for (const e of (out && out.sfxEvents) || []) if (e.type === 'poke') window.__tapped.push(e.species);
        return out;
      };
    });
    const p = await pet.geometry();
    const clearOfPet = (v, c) => {
      const [x, y] = screenOf(v, c);
      return x < p.x - 40 || x > p.x + p.width + 40 || y < p.y - 40 || y > p.y + p.height + 40;
    };
    const got = [];
    let last = null;
    for (let k = 0; k < 8; k++) {
      // The pointer away and the overlay click-through again, so that nothing has caught it beforehand.
      await xdotool('mousemove', 5, 5);
      await viewWhen((now) => !now.capture, 'the overlay letting the pointer go');
      const free = (now) => pick(now, (o) => o.species !== last && clearOfPet(now, o));
      const v = await viewWhen(free, 'a free, resting companion', 20000);
      const c = free(v);
      await snow.evaluate((cid) => Object.assign(window.__pawvellaSnow.manager.findCompanion(cid), { state: 'idle', stateTimer: 30 }), c.id);
      // The fixture stopped it where it stood: the region the page last sent holds it there (a busy page sends late).
      await waitUntil(() => snow.evaluate(({ x, y }) => JSON.parse(window.__pawvellaSnow.page.regionSent)
        .some(([rx, ry, w, h]) => x >= rx && x <= rx + w && y >= ry && y <= ry + h), { x: c.cx, y: c.cy }),
      { timeoutMs: 5000, what: `the input region over the ${c.species}` });
      const before = await snow.evaluate(() => window.__tapped.length);
      await xdotool('mousemove', ...screenOf(v, c), 'click', 1);
      const tapped = await waitUntil(() => snow.evaluate((n) => (window.__tapped.length > n ? window.__tapped.slice(n) : null), before),
        { timeoutMs: 10000, what: `a tap on the ${c.species} (taps so far ${JSON.stringify(got)})`,
          describe: async () => `${await snow.evaluate(() => window.__pageDowns)} presses reached the page` });
      await sleep(300);  // a second tap from the same click would have come by now
      got.push(tapped.length === 1 && tapped[0] === c.species ? 1 : tapped.length);
      last = c.species;
    }
    const downs = await snow.evaluate(() => window.__pageDowns);
    assert.deepEqual(got, Array(8).fill(1), `taps per click (${downs} presses reached the page)`);

    // Away from the companions the overlay stays click-through: the same motion clicks the window below.
    await xdotool('mousemove', 5, 5);
    const beneath = await startClickRecorder(t, '640x160+280+60');
    try {
      await xdotool('windowraise', beneath.id).catch(() => {});
      const g = await geometry(beneath.id);
      await sleep(500);
      // A point of the recorder, clear of the pet's window, 40 px or more from anything the page would catch.
      const spot = await snow.evaluate(({ g, p, og }) => {
        const { manager: m, sim } = window.__pawvellaSnow;
        const rects = [...m.captureRects(), ...sim.captureRects()];
        const near = (x, y) => rects.some(([rx, ry, w, h]) => x > rx - 40 && x < rx + w + 40 && y > ry - 40 && y < ry + h + 40);
        for (let y = g.y + 100; y < g.y + g.height - 10; y += 10) {
          for (let x = g.x + 20; x < g.x + g.width - 20; x += 10) {
            const overPet = x > p.x - 20 && x < p.x + p.width + 20 && y > p.y - 20 && y < p.y + p.height + 20;
            if (!overPet && !near(x - og.x, y - og.y)) return [x, y];
          }
        }
        return null;
      }, { g, p, og });
      assert.ok(spot, 'a free spot over the recorder');
      const [pressed, pageDowns] = [beneath.presses(), await snow.evaluate(() => window.__pageDowns)];
      await xdotool('mousemove', ...spot, 'click', 1);
      await waitUntil(() => beneath.presses() > pressed, { timeoutMs: 3000, what: 'the click reaching the window below' });
      assert.equal(await snow.evaluate(() => window.__pageDowns), pageDowns, 'no press on the overlay');
    } finally {
      await xdotool('windowunmap', beneath.id);
      await xdotool('mousemove', 5, 5);
    }
  });

  await part('with 20 snowballs lying about, a companion still builds its snowman and its throws fly', async () => {
    // Twenty balls resting along the panel; each snowman and snowball the companions ask for is recorded
    // with the number of balls there were and what the simulation answered.
    await snow.evaluate(() => {
      const { sim } = window.__pawvellaSnow;
      const bar = [...sim.piles.values()].find((p) => p.kind === 'taskbar');
      const lay = (n) => {
        for (let i = 0; i < n; i++) sim._newBall({ x: bar.x + 60 + i * ((bar.width - 120) / Math.max(1, n - 1)), y: bar.y - 9 + 1.2, r: 9, pileId: bar.id });
      };
      lay(20);
      window.__asked = [];
      for (const [name, kind] of [['spawnSnowmanByCompanion', 'snowman'], ['spawnLaunchedSnowball', 'snowball']]) {
        const own = sim[name].bind(sim);
        sim[name] = (...args) => {
          // Balls roll off and are swept while a slow machine gets to the build or the throw: twenty lie there
          // when a companion asks.
          if (sim.balls.length < 20) lay(20 - sim.balls.length);
          const before = sim.balls.length;
          const out = own(...args);
          const ball = Array.isArray(out) ? out[0] : out;
          window.__asked.push({ kind, before, made: Boolean(out), flying: Boolean(ball && ball.falling), kept: Boolean(ball && sim.balls.includes(ball)) });
          return out;
        };
      }
      // Every companion may build at its next choice.
      for (const c of window.__pawvellaSnow.manager.companions) c.snowmanBuildCooldown = 0;
    });
    assert.ok((await snow.evaluate(() => window.__pawvellaSnow.sim.balls.length)) >= 20);
    const asked = () => snow.evaluate(() => window.__asked);
    const built = await waitUntil(async () => (await asked()).find((a) => a.kind === 'snowman' && a.made) ?? null,
      { timeoutMs: 60000, intervalMs: 250, what: 'a companion building a snowman', describe: async () => JSON.stringify(await asked()) });
    assert.ok(built.before >= 20 && built.kept, `built among ${built.before} balls: ${JSON.stringify(built)}`);
    // The pointer stops beside a resting companion: it throws a snowball at the cursor.
    let thrown = null;
    for (let tries = 0; !thrown && tries < 5; tries++) {
      const { v, c } = await settleOn();
      const [x, y] = screenOf(v, c);
      await snow.evaluate((id) => { window.__pawvellaSnow.manager.findCompanion(id).cursorThrowCooldown = 0; }, c.id);
      await xdotool('mousemove', x + 70 * (x > sw / 2 ? -1 : 1), y - 30);
      thrown = await waitUntil(async () => (await asked()).find((a) => a.kind === 'snowball' && a.made) ?? null,
        { timeoutMs: 4000, intervalMs: 50, what: 'a snowball thrown at the cursor' }).catch(() => null);
    }
    assert.ok(thrown, JSON.stringify(await asked()));
    assert.ok(thrown.before >= 20 && thrown.flying && thrown.kept, `thrown among ${thrown.before} balls: ${JSON.stringify(thrown)}`);
    assert.ok((await snow.evaluate(() => window.__pawvellaSnow.sim.balls.length)) <= 20, 'older balls made room');
    await sleep(300);
    await screenshotWindow(overlay, join(OUT, 'snow-companions-twenty-balls.png'));
    await xdotool('mousemove', 5, 5);
  });

  await part('"snow-clear" sends the ploughs', async () => {
    await snow.evaluate(() => {
      const { sim } = window.__pawvellaSnow;
      for (const pile of sim.piles.values()) {
        for (let i = 0; i < pile.count; i++) pile.h[i] = pile.caps[i] * 0.8;
        pile.recomputeTotal();
      }
    });
    assert.deepEqual(await pet.invoke('clear_snow_overlay_piles'), { ok: true, value: null });
    assert.ok((await viewWhen((now) => now.sweepers > 0, 'ploughs')).sweepers >= 1);
    await sleep(1200);
    await screenshotWindow(overlay, join(OUT, 'snow-companions-ploughs.png'));
  });

  await part('with click-through locked clicks on a companion reach the window below', async () => {
    const beneath = await startClickRecorder(t, `${sw - 160}x360+80+400`);
    try {
      await xdotool('windowraise', beneath.id).catch(() => {});
      await sleep(500);
      const g = await geometry(beneath.id);
      // Over the recorder and clear of the pet's window, which stays above it.
      const p = await pet.geometry();
      const within = (c, r, pad) => c.cx > r.x - pad && c.cx < r.x + r.width + pad && c.cy > r.y - pad && c.cy < r.y + r.height + pad;
      const over = (c) => within(c, g, -10) && !within(c, p, 40);
      // Unlocked, a companion over the recorder takes the click.
      const { c } = await settleOn(over);
      const pressed = beneath.presses();
      await xdotool('click', 1);
      await sleep(400);
      assert.equal(beneath.presses(), pressed, 'the companion took the click');
      await xdotool('mousemove', 5, 5);
      await pet.invoke('update_snow_overlay_config', { config: config({ preset: 'all_eight' }, { lockClickThrough: true }) });
      await waitUntil(() => snow.evaluate(() => window.__pawvellaSnow.page.lockClickThrough), { timeoutMs: 3000, what: 'the lock' });
      // The pointer rests on a companion over the recorder: no capture, and the click goes through.
      await waitUntil(async () => {
        const v = await view();
        const o = pick(v, over);
        if (!o) return false;
        await xdotool('mousemove', ...screenOf(v, o));
        await sleep(600);
        const now = await view();
        const still = now.companions.find((e) => e.id === o.id);
        return !now.capture && still && Math.hypot(still.cx - o.cx, still.cy - o.cy) < 10;
      }, { timeoutMs: 20000, intervalMs: 50, what: 'the pointer resting on a companion, not captured', describe: async () => JSON.stringify(await view()) });
      await xdotool('click', 1);
      await waitUntil(() => beneath.presses() > pressed, { timeoutMs: 3000, what: 'the click through' });
      await xdotool('mousemove', 5, 5);
      await pet.invoke('update_snow_overlay_config', { config: config({ preset: 'all_eight' }) });
    } finally {
      await xdotool('windowunmap', beneath.id);
    }
  });

  await part('"follow_pet" keeps the one cat while seven shrink away in 0.22 s', async () => {
    const before = (await view()).companions.find((c) => c.species === 'cat');
    // Each frame: the cat's id and pop scale, and the companions' clock when the seven left and were gone.
    await snow.evaluate(() => {
      const { manager: m } = window.__pawvellaSnow;
      const seen = { cat: [], left: null, gone: null };
      window.__followSeen = seen;
      const watch = () => {
        const cat = m.companions.find((c) => c.species === 'cat');
        seen.cat.push(cat ? [cat.id, cat.popScale] : null);
        if (seen.left === null && m.companions.length === 1) [seen.left, seen.exitingAtLeft] = [m.time, m.exitingCompanions.length];
        if (seen.left !== null && seen.gone === null && m.exitingCompanions.length === 0) seen.gone = m.time;
        window.__watch = requestAnimationFrame(watch);
      };
      watch();
    });
    await pet.invoke('update_snow_overlay_config', { config: config({ preset: 'follow_pet' }, { activeSpecies: 'cat' }) });
    const v = await viewWhen((now) => now.companions.length === 1, 'one companion left');
    // Counted at the frame the seven left: their 0.22 s exit may be over by the time a poll gets here.
    const exitingAtLeft = await waitUntil(() => snow.evaluate(() => window.__followSeen.exitingAtLeft), { timeoutMs: 10000, what: 'the frame the seven left' });
    assert.equal(exitingAtLeft, 7);
    await screenshotWindow(overlay, join(OUT, 'snow-companions-follow-pet.png'));
    const seen = await waitUntil(() => snow.evaluate(() => (window.__followSeen.gone !== null ? window.__followSeen : null)),
      { timeoutMs: 20000, what: 'the seven gone' });
    await snow.evaluate(() => cancelAnimationFrame(window.__watch));
    assert.deepEqual([v.companions[0].species, v.companions[0].id], ['cat', before.id]);
    assert.ok(seen.cat.every((p) => p && p[0] === before.id && p[1] >= 0.99), `no pop-in: ${JSON.stringify(seen.cat.slice(0, 8))}`);
    const gone = seen.gone - seen.left;
    assert.ok(gone >= 0.15 && gone <= 0.35, `gone ${gone.toFixed(2)} s after they left`);
  });

  await part('with the preset "none" and props on the trees stand, and "snow-clear" sends ploughs, not a burst', async () => {
    const trees = () => snow.evaluate(() => window.__pawvellaSnow.manager.trees.length);
    await pet.invoke('update_snow_overlay_config', { config: config({ preset: 'none', props: false }) });
    await viewWhen((now) => now.companions.length === 0 && now.exiting === 0 && now.sweepers === 0, 'every companion and plough gone', 30000);
    assert.equal(await trees(), 0, 'props off: no tree');
    await pet.invoke('update_snow_overlay_config', { config: config({ preset: 'none', props: true }) });
    await waitUntil(async () => (await trees()) === 2, { timeoutMs: 5000, what: 'two trees standing with no companion' });
    await snow.evaluate(() => {
      const { sim } = window.__pawvellaSnow;
      for (const pile of sim.piles.values()) {
        for (let i = 0; i < pile.count; i++) pile.h[i] = pile.caps[i] * 0.8;
        pile.recomputeTotal();
      }
    });
    const full = (await view()).pileTotal;
    assert.deepEqual(await pet.invoke('clear_snow_overlay_piles'), { ok: true, value: null });
    const ploughing = await viewWhen((now) => now.sweepers > 0, 'ploughs with no companion');
    assert.ok(ploughing.pileTotal > full * 0.5, `the snow stays for the ploughs: ${ploughing.pileTotal} of ${full}`);
    await sleep(1200);
    await screenshotWindow(overlay, join(OUT, 'snow-companions-none-ploughs.png'));
  });
});
