import test from 'node:test';
import assert from 'node:assert/strict';

import { createSnowOverlayPage } from '../../../frontend-dist/src/snowOverlay.js';

// A 2D context that takes every call and records clears.
function fakeContext(log) {
  const gradient = { addColorStop() {} };
  return new Proxy({}, {
    get(target, key) {
      if (key in target) return target[key];
      if (key === 'createRadialGradient' || key === 'createLinearGradient') return () => gradient;
      if (key === 'clearRect') return () => log.push('clear');
      return () => {};
    },
    set(target, key, value) {
      target[key] = value;
      return true;
    },
  });
}

function fakeEnv({ boot = null, listenFails = false } = {}) {
  const log = [];
  const listeners = new Map();
  const handlers = new Map();
  const canvas = {
    width: 0, height: 0, style: {},
    getContext: () => fakeContext(log),
    addEventListener: (type, fn) => handlers.set(type, fn),
    removeEventListener: (type) => handlers.delete(type),
    setPointerCapture() {},
  };
  const doc = {
    visibilityState: 'visible',
    getElementById: (id) => (id === 'snow-canvas' ? canvas : null),
    createElement: () => ({ width: 0, height: 0, getContext: () => fakeContext([]) }),
    addEventListener: (type, fn) => handlers.set(`document ${type}`, fn), removeEventListener() {},
  };
  const win = { innerWidth: 1280, innerHeight: 720, devicePixelRatio: 2, addEventListener() {}, removeEventListener() {} };
  const frames = [];
  let clock = 0;
  const env = {
    window: win, document: doc, rng: () => 0.5, now: () => clock, warn: (...a) => log.push(`warn ${a[0]}`),
    requestAnimationFrame: (cb) => { frames.push(cb); return frames.length; },
    cancelAnimationFrame: () => log.push('cancel'),
    bridge: {
      invoke: async (name, args) => {
        log.push(`invoke ${name}${args ? ' ' + JSON.stringify(args) : ''}`);
        return name === 'get_snow_overlay_bootstrap' ? boot : null;
      },
      listen: async (name, fn) => {
        if (listenFails) throw new Error('no shell');
        log.push(`listen ${name}`);
        listeners.set(name, fn);
        return () => log.push(`unlisten ${name}`);
      },
    },
  };
  const emit = (name, payload) => listeners.get(name)({ payload });
  const runFrames = (n, step = 16.7) => {
    for (let i = 0; i < n && frames.length; i++) frames.shift()((clock += step));
  };
  // The page shown or hidden, as the window's web view reports it.
  const setVisibility = (state) => {
    doc.visibilityState = state;
    handlers.get('document visibilitychange')();
  };
  return { env, log, emit, canvas, handlers, frames, runFrames, setVisibility, advance: (ms) => { clock += ms; } };
}

const frame = (extra = {}) => ({
  monitorKey: 'k', width: 1280, height: 720, paused: false,
  surfaces: [{ id: 1, x: 100, y: 300, width: 400, kind: 'window' }], walls: [], ...extra,
});

test('subscribes to the four events before it asks for the bootstrap, then applies frame and config', async () => {
  const f = fakeEnv({ boot: { active: true, config: { intensity: 90, lockClickThrough: true }, frame: frame() } });
  const snow = createSnowOverlayPage(f.env);
  await snow.start();
  assert.deepEqual(f.log.filter((l) => l.startsWith('listen') || l.startsWith('invoke get')), [
    'listen snow-surfaces', 'listen snow-cursor', 'listen snow-config-update', 'listen snow-clear',
    'invoke get_snow_overlay_bootstrap',
  ]);
  assert.equal(snow.sim.piles.size, 1, 'the bootstrap frame');
  assert.equal(snow.sim.config.intensity, 90, 'then its config');
  assert.equal(f.canvas.width, 1920, 'backing store capped at 1.5 per px');
  snow.dispose();
  assert.ok(f.log.includes('unlisten snow-clear'), 'disposal cancels the subscriptions');
});

test('a failing subscription is logged and the bootstrap still asked for', async () => {
  const f = fakeEnv({ listenFails: true });
  await createSnowOverlayPage(f.env).start();
  assert.ok(f.log.includes('warn [Pawvella snow] event listen failed:'));
  assert.ok(f.log.includes('invoke get_snow_overlay_bootstrap'));
});

test('a paused frame stops the loop and ends a drag; the next frame starts it again', async () => {
  const f = fakeEnv();
  const snow = createSnowOverlayPage(f.env);
  await snow.start();
  f.emit('snow-surfaces', frame());
  const pile = snow.sim.piles.get(1);
  pile.h.fill(5);
  pile.recomputeTotal();
  snow.sim._newBall({ x: 300, y: 290, r: 10, pileId: 1 });
  assert.equal(snow.sim.beginDragBall(300, 290), true);
  snow.updateCursor(300, 290);
  f.emit('snow-surfaces', frame({ paused: true, surfaces: [] }));
  assert.equal(snow.page.paused, true);
  assert.equal(snow.sim.dragBallId, null, 'drag ended');
  assert.ok(f.log.includes('invoke set_snow_overlay_capture {"capture":false}'), 'capture given back');
  assert.equal(snow.sim.piles.get(1).total > 0, true, 'the piles stay in memory');
  const pending = f.frames.length;
  f.runFrames(pending);
  assert.equal(f.frames.length, 0, 'no frame asked while paused');
  f.emit('snow-surfaces', frame());
  assert.equal(snow.page.paused, false);
  assert.equal(f.frames.length, 1, 'the loop runs again');
});

test('capture is asked once per change, and never while click-through is locked', async () => {
  const f = fakeEnv();
  const snow = createSnowOverlayPage(f.env);
  await snow.start();
  f.emit('snow-surfaces', frame());
  snow.sim._newBall({ x: 300, y: 290, r: 10, pileId: 1 });
  const captures = () => f.log.filter((l) => l.startsWith('invoke set_snow_overlay_capture'));
  f.emit('snow-cursor', { x: 300, y: 290, down: false });
  f.emit('snow-cursor', { x: 301, y: 290, down: false });
  assert.deepEqual(captures(), ['invoke set_snow_overlay_capture {"capture":true}']);
  assert.equal(f.canvas.style.cursor, 'grab');
  f.emit('snow-cursor', { x: 900, y: 600, down: false });
  assert.equal(captures().length, 2);
  f.emit('snow-config-update', { lockClickThrough: true });
  f.emit('snow-cursor', { x: 300, y: 290, down: false });
  assert.equal(captures().length, 2, 'locked: no capture');
  assert.equal(f.canvas.style.cursor, 'default');
  f.handlers.get('pointerdown')({ button: 0, clientX: 300, clientY: 290, pointerId: 1 });
  assert.equal(snow.sim.dragBallId, null, 'locked: presses do nothing');
});

test('configuration fields keep or take their values by type', async () => {
  const f = fakeEnv();
  const snow = createSnowOverlayPage(f.env);
  await snow.start();
  const rows = [
    [{ soundVolume: '0.4' }, 0.4], [{ soundVolume: '' }, 0.4], [{ soundVolume: true }, 0.4], [{ soundVolume: 3 }, 1],
    [{}, 1],
  ];
  for (const [record, volume] of rows) {
    f.emit('snow-config-update', record);
    assert.equal(snow.page.soundVolume, volume, JSON.stringify(record));
  }
  f.emit('snow-config-update', { intensity: 30 });
  f.emit('snow-config-update', { mode: 'on' });
  assert.equal(snow.sim.config.intensity, 55, 'a record without intensity resets it');
  f.emit('snow-config-update', { activeSpecies: ' Frog ', soundEnabled: 'no' });
  assert.equal(snow.page.activeSpecies, 'frog');
  assert.equal(snow.page.soundEnabled, true, 'not a boolean: kept');
});

test('clearing with and without a burst; with the companions\' props on, ploughs clear, also with no companion', async () => {
  const f = fakeEnv();
  const snow = createSnowOverlayPage(f.env);
  await snow.start();
  f.emit('snow-surfaces', frame());
  const pile = snow.sim.piles.get(1);
  const fill = () => { pile.h.fill(4); pile.recomputeTotal(); };
  const rows = [
    // [companions, burst, snow stays for the ploughs]
    [{ enabled: false }, false, false],
    [{ enabled: false }, true, false],
    [{ enabled: true, preset: 'none', props: false }, true, false],
    [{ enabled: true, preset: 'none', props: true }, false, false],
    [{ enabled: true, preset: 'none', props: true }, true, true],
    [{ enabled: true, preset: 'follow_pet', props: true }, true, true],
  ];
  for (const [companions, burst, ploughed] of rows) {
    const name = `${JSON.stringify(companions)} burst ${burst}`;
    f.emit('snow-config-update', { companions });
    snow.manager.sweepers.length = 0;
    snow.sim.clumps.length = 0;
    fill();
    f.emit('snow-clear', { burst });
    assert.equal(pile.total > 0, ploughed, `${name}: the snow stays for the ploughs`);
    assert.equal(snow.manager.sweepers.length, ploughed ? 1 : 0, `${name}: ploughs`);
    if (!ploughed) assert.equal(snow.sim.clumps.length > 0, burst, `${name}: bursts into clumps, or silently`);
  }
  f.emit('snow-config-update', { companions: { enabled: true, preset: 'none', props: true } });
  assert.equal(snow.manager.companions.length, 0);
  assert.equal(snow.manager.trees.length, 2, 'the trees stand without a companion');
});

test('a native press starts a drag; page moves take over for 120 ms', async () => {
  const f = fakeEnv();
  const snow = createSnowOverlayPage(f.env);
  await snow.start();
  f.emit('snow-surfaces', frame());
  const ball = snow.sim._newBall({ x: 300, y: 290, r: 10, pileId: 1 });
  f.emit('snow-cursor', { x: 300, y: 290, down: false });
  f.emit('snow-cursor', { x: 300, y: 290, down: true });
  assert.equal(snow.sim.dragBallId, ball.id, 'pressed through the collector');
  f.handlers.get('pointermove')({ clientX: 340, clientY: 280 });
  f.emit('snow-cursor', { x: 310, y: 290, down: true });
  assert.deepEqual(snow.sim.dragTarget, { x: 340, y: 280 }, 'native positions ignored while the page moves');
  f.advance(200);
  f.emit('snow-cursor', { x: 320, y: 290, down: true });
  assert.deepEqual(snow.sim.dragTarget, { x: 320, y: 290 }, 'after 120 ms the collector leads again');
  f.emit('snow-cursor', { x: 320, y: 290, down: false });
  assert.equal(snow.sim.dragBallId, null, 'released');
});

test('the companions come with the configuration; their sounds play with its sound settings', async () => {
  const f = fakeEnv();
  const played = [];
  f.env.playSfx = (event, options) => played.push([event.type, options]);
  const snow = createSnowOverlayPage(f.env);
  await snow.start();
  assert.equal(snow.manager.constructor.name, 'SnowCompanionManager', 'the real manager by default');
  assert.equal(snow.manager.snowSim, snow.sim);
  f.emit('snow-surfaces', frame({ surfaces: [{ id: 'bar', x: 0, y: 690, width: 1280, kind: 'taskbar' }] }));
  f.emit('snow-config-update', { companions: { preset: 'all_eight' }, soundVolume: 0.4 });
  assert.equal(snow.manager.companions.length, 8);
  f.runFrames(30);
  const cat = snow.manager.companions[0];
  const p = snow.manager.companionCenter(cat);
  f.handlers.get('pointerdown')({ button: 0, clientX: p.x, clientY: p.y, pointerId: 1 });
  f.advance(200);
  f.handlers.get('pointermove')({ clientX: p.x + 2, clientY: p.y - 40 });
  assert.deepEqual(played, [['grab', { soundEnabled: true, soundVolume: 0.4 }]], 'the page clock made it a drag');
  assert.equal(f.canvas.style.cursor, 'grabbing');
  f.emit('snow-config-update', { companions: { preset: 'all_eight' }, lockClickThrough: true });
  assert.equal(snow.manager.isPointerBusy(), false, 'locking ends the drag');
  assert.equal(played.length, 1, 'without sound');
  f.emit('snow-config-update', { companions: { preset: 'follow_pet' }, activeSpecies: 'Sheep' });
  assert.deepEqual(snow.manager.companions.map((c) => c.species), ['sheep']);
});

test('a bursting clear sends ploughs and keeps the snow while companions and props are on', async () => {
  const f = fakeEnv();
  const snow = createSnowOverlayPage(f.env);
  await snow.start();
  f.emit('snow-surfaces', frame());
  f.emit('snow-config-update', { companions: { preset: 'all_eight' } });
  const pile = snow.sim.piles.get(1);
  pile.h.fill(5);
  pile.recomputeTotal();
  f.emit('snow-clear', { burst: true });
  assert.equal(snow.manager.sweepers.length, 1);
  assert.equal(pile.total > 0, true, 'the plough clears it');
  f.emit('snow-clear', { burst: false });
  assert.equal(pile.total, 0);
  assert.equal(snow.manager.sweepers.length, 0, 'a silent clear removes the dynamic props');
});

// The page with the eight companions standing on a taskbar; `taps` collects their pokes, `report(step, p)` tells
// the page of a press at point p by one path: 'down' and 'up' as its own events, 'native down' and 'native up'
// as the collector's cursor reports.
async function pageWithCompanions() {
  const f = fakeEnv();
  const taps = [];
  f.env.playSfx = (event) => { if (event.type === 'poke') taps.push(event); };
  const snow = createSnowOverlayPage(f.env);
  await snow.start();
  f.emit('snow-surfaces', frame({ surfaces: [{ id: 'bar', x: 0, y: 690, width: 1280, kind: 'taskbar' }] }));
  f.emit('snow-config-update', { companions: { preset: 'all_eight' } });
  f.runFrames(30);
  const report = (step, p) => {
    if (step === 'down') f.handlers.get('pointerdown')({ button: 0, clientX: p.x, clientY: p.y, pointerId: 1 });
    else if (step === 'up') f.handlers.get('pointerup')({ clientX: p.x, clientY: p.y, pointerId: 1 });
    else f.emit('snow-cursor', { x: p.x / snow.page.scaleX, y: p.y / snow.page.scaleY, down: step === 'native down' });
  };
  return { f, snow, taps, report };
}

// A press as the page's own pointer events and the collector's cursor reports both tell it, in the orders
// they can arrive in, and with the collector missing a short press.
test('one press on a companion is one tap, whichever path reports it first', async () => {
  const orders = [
    ['page first', ['down', 'up', 'native down', 'native up']],
    ['collector first', ['native down', 'native up', 'down', 'up']],
    ['interleaved', ['down', 'native down', 'native up', 'up']],
    ['collector inside the page', ['native down', 'down', 'up', 'native up']],
    ['page only (between two polls)', ['down', 'up']],
    ['collector only (not catching yet)', ['native down', 'native up']],
  ];
  for (const [name, steps] of orders) {
    const { f, snow, taps, report } = await pageWithCompanions();
    const clickAt = (p) => {
      for (const step of steps) {
        f.advance(8);
        report(step, p);
      }
    };
    const cat = snow.manager.companions[0];
    clickAt(snow.manager.companionCenter(cat));
    assert.equal(taps.length, 1, `${name}: one tap`);
    // The next press, 0.7 s on, is a press of its own.
    f.runFrames(42);
    clickAt(snow.manager.companionCenter(cat));
    assert.equal(taps.length, 2, `${name}: the next press taps again`);
  }
});

// The two reports of one press come apart by the collector's poll and a busy page; a report further off in time
// or place is a press of its own.
test('two reports pair into one press within 600 ms and 40 px, in either order', async () => {
  const rows = [
    ['80 ms apart, same place', 80, 0, 1],
    ['590 ms apart', 590, 0, 1],
    ['610 ms apart', 610, 0, 2],
    ['300 ms apart, 39 px away', 300, 39, 1],
    ['300 ms apart, 41 px away', 300, 41, 2],
  ];
  for (const [first, second] of [[['down', 'up'], ['native down', 'native up']], [['native down', 'native up'], ['down', 'up']]]) {
    for (const [name, delay, distance, want] of rows) {
      const { f, snow, taps, report } = await pageWithCompanions();
      const c = snow.manager.companionCenter(snow.manager.companions[0]);
      // Both points on the companion (radius 22), the distance apart.
      const a = { x: c.x - distance / 2, y: c.y };
      const b = { x: c.x + distance / 2, y: c.y };
      report(first[0], a);
      f.advance(8);
      report(first[1], a);
      f.advance(delay - 8);
      report(second[0], b);
      f.advance(8);
      report(second[1], b);
      assert.equal(taps.length, want, `${first[0]} first, ${name}: ${want} tap(s)`);
    }
  }
});

// A press that comes with the pointer's first move onto a companion lands only where the window already takes
// presses: the page keeps its input region over whatever it would catch the pointer near, and nowhere else.
test('the input region holds every point the page would catch, follows what moves, and empties when blocked', async () => {
  const { f, snow } = await pageWithCompanions();
  const m = snow.manager;
  const regions = () => f.log.filter((l) => l.startsWith('invoke set_snow_overlay_input_region'))
    .map((l) => JSON.parse(l.slice(l.indexOf('{'))).rects);
  const current = () => {
    f.advance(60);  // past the pause between two sends
    snow.updateCursor();
    return regions().at(-1);
  };
  const inside = (rects, x, y) => rects.some(([rx, ry, w, h]) => x >= rx && x <= rx + w && y >= ry && y <= ry + h);
  const caught = (x, y) => m.shouldCapturePointer(x, y) || snow.sim.shouldCapturePointer(x, y);
  // Every point caught is in the region; the region is little more than those points.
  const check = (what) => {
    const rects = current();
    let hits = 0;
    for (let x = 0; x < 1280; x += 3) {
      for (let y = 0; y < 720; y += 3) {
        if (!caught(x, y)) continue;
        hits += 1;
        assert.ok(inside(rects, x, y), `${what}: (${x}, ${y}) caught but outside ${JSON.stringify(rects)}`);
      }
    }
    const area = rects.reduce((n, [, , w, h]) => n + w * h, 0);
    assert.ok(hits > 0 && area < 3 * hits * 9, `${what}: ${area} px² of region for ${hits * 9} px² caught`);
    return rects;
  };
  check('eight companions and their trees');
  assert.ok(m.companions.length === 8 && m.trees.length > 0);

  // A companion carried elsewhere takes the region with it.
  const cat = m.companions[0];
  const before = m.companionCenter(cat);
  Object.assign(cat, { x: 640, y: 400 });
  const moved = check('a companion moved');
  assert.ok(inside(moved, 640, 400 - 0.9 * cat.radius) && !inside(moved, 640, 250));
  assert.ok(!m.shouldCapturePointer(before.x, before.y) || inside(moved, before.x, before.y));

  // A snowball and a gift.
  snow.sim._newBall({ x: 300, y: 290, r: 10, pileId: 1 });
  m.gifts.push({ x: 900, y: 500, scale: 1, resting: true, arc: null });
  const more = check('with a snowball and a gift');
  assert.ok(inside(more, 300 + 21, 290) && inside(more, 900, 500 - 11 - 23));

  // Blocked: locked click-through or a paused frame empty it at once; then it comes back.
  const sent = regions().length;
  f.emit('snow-config-update', { companions: { preset: 'all_eight' }, lockClickThrough: true });
  assert.deepEqual(regions().slice(sent), [[]], 'locked: emptied at once');
  f.emit('snow-config-update', { companions: { preset: 'all_eight' }, lockClickThrough: false });
  assert.ok(current().length > 0, 'unlocked: back');
  // A hidden page draws nothing and takes no press: its region goes at once, before any frame.
  f.setVisibility('hidden');
  assert.deepEqual(regions().at(-1), [], 'hidden: emptied at once');
  f.setVisibility('visible');
  f.runFrames(2);
  assert.ok(current().length > 0, 'shown again: back');
  f.emit('snow-surfaces', frame({ paused: true, surfaces: [] }));
  assert.deepEqual(regions().at(-1), [], 'paused: emptied');
});
