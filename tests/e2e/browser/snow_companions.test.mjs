// The snow companions in Debian's Chromium: a gallery of the eight species in six states and of every prop
// (goldens under tests/golden/snow-companions), and the snow page on a stand-in shell: what is drawn over
// what, one capture request per change, and locked click-through.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useFixtureBrowser } from '../lib/fixture-browser.mjs';
import { checkGolden, describeGoldenFailure, writeContactSheet } from '../lib/golden.mjs';

const env = useFixtureBrowser();
const SPECIES = ['cat', 'spider', 'frog', 'capybara', 'corgi', 'hamster', 'chinchilla', 'sheep'];

function fakeShell() {
  window.__shellLog = { invoked: [], listeners: {} };
  let seed = 11;
  Math.random = () => ((seed = (seed * 16807) % 2147483647) / 2147483647);
  window.__PAWVELLA_SHELL__ = {
    invoke: async (cmd, args) => {
      window.__shellLog.invoked.push([cmd, args ?? null]);
      return cmd === 'get_snow_overlay_bootstrap' ? { active: true, config: null, frame: null } : null;
    },
    listen: async (event, handler) => { window.__shellLog.listeners[event] = handler; return () => {}; },
    emit: async () => {},
    getCurrentWindow: () => ({ label: 'snow-overlay' }),
  };
}

async function openSnow(viewport = { width: 1280, height: 720 }) {
  const page = await env.browser.newPage({ viewport });
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.addInitScript(fakeShell);
  await page.goto(`${env.server.url}/snow.html`);
  await page.waitForFunction(() => window.__pawvellaSnow?.page.started && window.__shellLog.invoked.length > 0);
  return { page, errors };
}

// Draws one gallery sheet in the page and answers it as PNG bytes.
async function sheet(page, kind, species = null) {
  const url = await page.evaluate(async ([kind, species]) => {
    const d = await import('/src/engine/snowCompanions/drawing.js?v=1');
    const p = await import('/src/engine/snowCompanions/propDrawing.js?v=1');
    const c = document.createElement('canvas');
    const ctx = c.getContext('2d');
    const fill = (w, h) => {
      c.width = w;
      c.height = h;
      ctx.fillStyle = '#3f5f80';
      ctx.fillRect(0, 0, w, h);
    };
    if (kind === 'species') {
      const quirk = { cat: 'pounce', spider: 'silk_swing', frog: 'tongue_catch', capybara: 'zen_orange', corgi: 'sploot_slide',
        hamster: 'nibble_cone', chinchilla: 'tail_spin', sheep: 'wool_roll' }[species];
      const states = [
        { state: 'idle' },
        { state: 'walk', animPhase: 1.2, hopY: -2, walkTilt: 0.04 },
        { state: 'climb_wall', grounded: false, wallSide: 'left', wallAngle: -Math.PI / 2, animPhase: 0.6, dx: 36, dy: -60 },
        { state: 'parachute', grounded: false, parachuteOpen: 1, parachuteSway: 0.1, swingAngle: 0.1, mood: 'happy', dy: 22 },
        { state: 'quirk', quirkKind: quirk, quirkProgress: 0.6, silkAnchorY: species === 'spider' ? 20 : null },
        { state: 'drag', grounded: false, dragging: true, squashX: 1.1, squashY: 0.91, swingAngle: 0.2, mood: 'surprised', dy: -20 },
      ];
      const cell = 220;
      const tall = 270;
      fill(cell * states.length, tall);
      states.forEach(({ dx = 0, dy = 0, ...s }, k) => {
        const x = k * cell + cell / 2 + dx;
        const y = tall - 30 + dy;
        if (s.state === 'climb_wall') {
          ctx.fillStyle = '#243646';
          ctx.fillRect(x, 0, cell / 2 - dx, tall);
        }
        d.drawSingleSnowCompanion(ctx, {
          id: 3, species, x, y, facing: 1, scale: 2.6, mood: 'normal', blink: 0, popScale: 1, alpha: 1, squashX: 1, squashY: 1,
          grounded: true, quirkKind: null, ...s,
        }, 1.3);
      });
    } else if (kind === 'props') {
      fill(1100, 460);
      p.drawRibbonLadder(ctx, { startX: 60, startY: 440, endX: 60, endY: 40, openProgress: 1, fadeAlpha: 1, swayPhase: 1 }, 1.3);
      p.drawRibbonLadder(ctx, { startX: 130, startY: 120, endX: 210, endY: 440, openProgress: 0.7, fadeAlpha: 1, swayPhase: 0 }, 1.3);
      p.drawChristmasParachute(ctx, 320, 150, 40, 1, 0.1, 1.3);
      p.drawFloatingParachute(ctx, { id: 1, x: 450, y: 150, radius: 30, scale: 1, baseScale: 1, sway: 0.2, alpha: 0.7 }, 1.3);
      p.drawSnowCannon(ctx, { x: 580, y: 200, facing: 1, aimAngle: 0.5, scale: 2.2, popProgress: 1, fuseActive: true, fusePhase: 2, recoil: 0, flash: 0, fadeAlpha: 1 }, 1.3);
      p.drawSnowCannon(ctx, { x: 760, y: 200, facing: 1, aimAngle: 0.6, scale: 2.2, popProgress: 1, fuseActive: false, fusePhase: 2, recoil: 0.6, flash: 0.8, fadeAlpha: 1 }, 1.3);
      p.drawMiniSnowball(ctx, { x: 920, y: 120, r: 8, alpha: 1, vx: 200, vy: -50 });
      p.drawSpiderSilkThread(ctx, 1030, 30, 1030, 220, 1.3, 2);
      ['heart', 'sparkle', 'snow_puff', 'steam', 'note', 'firework', 'smoke'].forEach((k, i) => {
        p.drawParticle(ctx, { kind: k, x: 300 + i * 90, y: 360, size: 22, alpha: 1, rotation: 0, color: k === 'firework' ? '#42e08a' : null }, 1.3);
      });
    } else {
      fill(1100, 520);
      p.drawChristmasTree(ctx, { x: 130, y: 250, scale: 2.2, tilt: 0, swayPhase: 0, shakeTimer: 0, onDock: false,
        giftsHung: [{ ox: -10, oy: -22, style: 0 }, { ox: 11, oy: -28, style: 2 }, { ox: -7, oy: -38, style: 3 }] }, 1.3);
      p.drawSantaSleigh(ctx, { x: 400, y: 200, dir: 1, scale: 1.8, phase: 2, alpha: 1, sparkleTrail: [
        { x: 330, y: 190, size: 4, alpha: 1, color: '#ffd666' }, { x: 310, y: 200, size: 4, alpha: 0.7, color: '#d8f0ff' },
        { x: 290, y: 195, size: 3, alpha: 0.5, color: '#ffd666' }] }, 1.3);
      [0, 1, 2, 3].forEach((s) => p.drawDroppedGift(ctx, { x: 820 + s * 70, y: 110, style: s, rot: 0, scale: 2, resting: true, alpha: 1 }));
      [0, 1, 2, 3].forEach((k) => p.drawMiniPrize(ctx, { x: 820 + k * 70, y: 220, kind: k, scale: 2.4, rot: 0, alpha: 1, glowAlpha: 0.6 }, 1.3));
      [0, 1, 2, 3].forEach((s) => p.drawSnowSweeper(ctx, { x: 110 + s * 260, y: 480, dir: 1, style: s, scale: 3, wheelAngle: 0.5,
        beaconPhase: 1, waveHeight: s % 2 ? 10 : 0, alpha: 1 }, 1.3));
    }
    return c.toDataURL('image/png');
  }, [kind, species]);
  return Buffer.from(url.split(',')[1], 'base64');
}

test('a gallery of the eight species in six states and of every prop', { timeout: 120000 }, async () => {
  const { page, errors } = await openSnow({ width: 800, height: 600 });
  await page.evaluate(() => window.__pawvellaSnow.dispose());
  const entries = [];
  const failures = [];
  const look = (name, png) => {
    entries.push({ name, png });
    const result = checkGolden('snow-companions', name, png, { maxDiffRatio: 0.01 });
    if (result.status === 'missing' || result.status === 'differs') failures.push(`${name}: ${describeGoldenFailure(result)}`);
  };
  for (const species of SPECIES) look(species, await sheet(page, 'species', species));
  look('props-action', await sheet(page, 'props'));
  look('props-festive', await sheet(page, 'festive'));
  assert.deepEqual(errors, []);
  await writeContactSheet(page, 'snow-companions', entries, { columns: 1, scale: 0.6 });
  await page.close();
  assert.deepEqual(failures, []);
});

// The colour class of one canvas pixel.
async function pixel(page, x, y) {
  return page.evaluate(([x, y]) => {
    const [r, g, b, a] = document.getElementById('snow-canvas').getContext('2d').getImageData(x, y, 1, 1).data;
    return { r, g, b, a, white: a > 200 && r > 225 && g > 225 && b > 225 };
  }, [x, y]);
}

test('the page draws ladders over piles, companions over snowballs, clumps over companions and the held one over all', async () => {
  const { page, errors } = await openSnow();
  await page.evaluate(() => {
    const snow = window.__pawvellaSnow;
    snow.dispose();
    const { sim, manager: m } = snow;
    snow.page.paused = false;
    sim.syncSurfaces([{ id: 1, x: 100, y: 400, width: 400, kind: 'window' }, { id: 2, x: 600, y: 400, width: 300, kind: 'window' },
      { id: 3, x: 950, y: 400, width: 300, kind: 'window' }]);
    for (const pile of sim.piles.values()) {
      for (let i = 0; i < pile.count; i++) pile.h[i] = pile.caps[i];
      pile.recomputeTotal();
    }
    sim.flakes.length = 0;
    m.syncSettings({ roster: ['cat', 'cat', 'cat'], props: false });
    const [a, b, held] = m.companions;
    Object.assign(a, { x: 700, y: 400, pileId: 2, popScale: 1, popDone: true, facing: 1 });
    Object.assign(b, { x: 1100, y: 400, pileId: 3, popScale: 1, popDone: true, facing: 1 });
    Object.assign(held, { x: 300, y: 250, popScale: 1, popDone: true, state: 'drag', dragging: true, grounded: false, pileId: null });
    m.pointer.draggedId = held.id;
    m.particles.length = 0;
    m.ladders.push({ id: 1, startX: 300, startY: 400, endX: 300, endY: 150, x: 300, topY: 150, bottomY: 400, openProgress: 1,
      fadeAlpha: 1, swayPhase: 0, retracting: false, idleTimer: 0, upperPileId: null, lowerPileId: 1, upperY: 150, lowerY: 400 });
    sim._newBall({ x: 690, y: 381, r: 14, pileId: 2 });
    sim.clumps.push({ x: 1090, y: 385, vx: 0, vy: 0, r: 6, alpha: 1, life: 0, maxLife: 100 });
    sim.clumps.push({ x: 290, y: 232, vx: 0, vy: 0, r: 6, alpha: 1, life: 0, maxLife: 100 });
    sim.balls.at(-1).popTimer = 0;
    snow.draw();
  });
  await page.screenshot({ path: 'build/artifacts/snow-companions/page-draw-order.png' });
  const ladderRail = await pixel(page, 289, 397);
  assert.ok(ladderRail.a > 200 && !ladderRail.white && ladderRail.r > ladderRail.b, `a wooden rail over the mound: ${JSON.stringify(ladderRail)}`);
  const overBall = await pixel(page, 686, 392);
  assert.equal(overBall.white, false, `the companion covers the snowball: ${JSON.stringify(overBall)}`);
  const clump = await pixel(page, 1090, 385);
  assert.equal(clump.white, true, `the clump covers the companion: ${JSON.stringify(clump)}`);
  const held = await pixel(page, 290, 232);
  assert.equal(held.white, false, `the held companion covers the clump: ${JSON.stringify(held)}`);
  assert.deepEqual(errors, []);
  await page.close();
});

// In the page: `__oneFrog(emit)` puts one frog, resting, in the middle of a taskbar.
const defineOneFrog = (page) => page.evaluate(() => {
  window.__oneFrog = (emit) => {
    emit('snow-surfaces', { monitorKey: 'k', width: 1280, height: 720, paused: false, walls: [],
      surfaces: [{ id: 'bar', x: 0, y: 690, width: 1280, kind: 'taskbar' }] });
    emit('snow-config-update', { companions: { preset: 'custom', counts: { frog: 1 } }, soundEnabled: false });
    const m = window.__pawvellaSnow.manager;
    const frog = m.companions[0];
    Object.assign(frog, { x: 640, y: 690, pileId: 'bar', state: 'idle', stateTimer: 100, popScale: 1, popDone: true });
    return { m, frog, c: m.companionCenter(frog) };
  };
});

test('one capture request per change, and none with click-through locked; the hover throw still comes', async () => {
  const { page, errors } = await openSnow();
  await defineOneFrog(page);
  const result = await page.evaluate(async () => {
    const emit = (name, payload) => window.__shellLog.listeners[name]({ payload });
    const snow = window.__pawvellaSnow;
    const captures = () => window.__shellLog.invoked.filter(([c]) => c === 'set_snow_overlay_capture').map(([, a]) => a.capture);
    const { m, frog, c } = window.__oneFrog(emit);
    emit('snow-cursor', { x: 100, y: 300, down: false });
    emit('snow-cursor', { x: c.x, y: c.y, down: false });
    emit('snow-cursor', { x: c.x + 2, y: c.y, down: false });
    emit('snow-cursor', { x: c.x + 3, y: c.y + 1, down: false });
    const hovering = { captures: captures(), cursor: document.getElementById('snow-canvas').style.cursor };
    emit('snow-cursor', { x: 100, y: 300, down: false });
    const away = captures();
    emit('snow-config-update', { companions: { preset: 'custom', counts: { frog: 1 } }, lockClickThrough: true, soundEnabled: false });
    Object.assign(frog, { x: 640, y: 690, pileId: 'bar', state: 'idle', stateTimer: 100, cursorThrowCooldown: 0 });
    const balls = snow.sim.balls.length;
    emit('snow-cursor', { x: c.x + 80, y: c.y, down: false });
    emit('snow-cursor', { x: c.x, y: c.y, down: false });
    emit('snow-cursor', { x: c.x, y: c.y, down: true });
    emit('snow-cursor', { x: c.x, y: c.y, down: false });
    const canvas = document.getElementById('snow-canvas');
    canvas.dispatchEvent(new PointerEvent('pointerdown', { button: 0, clientX: c.x, clientY: c.y, pointerId: 1 }));
    canvas.dispatchEvent(new MouseEvent('dblclick', { clientX: c.x, clientY: c.y }));
    return { hovering, away, locked: captures(), cursor: canvas.style.cursor, busy: m.isPointerBusy(), cannons: m.cannons.length,
      thrown: snow.sim.balls.length - balls };
  });
  assert.deepEqual(result.hovering, { captures: [true], cursor: 'grab' }, 'one request while the pointer rests on the frog');
  assert.deepEqual(result.away, [true, false]);
  assert.deepEqual(result.locked, [true, false], 'locked: no request at all');
  assert.equal(result.cursor, 'default');
  assert.deepEqual([result.busy, result.cannons], [false, 0], 'presses and double clicks do nothing');
  assert.equal(result.thrown, 1, 'the frog threw a snowball at the nearby cursor');
  assert.deepEqual(errors, []);
  await page.close();
});

test('a click is judged by when it was made: a release handled late on a busy page still taps', async () => {
  const { page, errors } = await openSnow();
  await defineOneFrog(page);
  const result = await page.evaluate(() => {
    const emit = (name, payload) => window.__shellLog.listeners[name]({ payload });
    const { m, frog, c } = window.__oneFrog(emit);
    const canvas = document.getElementById('snow-canvas');
    const at = { button: 0, clientX: c.x, clientY: c.y, pointerId: 1 };
    // Released 40 ms after the press, and handled after a 300 ms frame.
    canvas.dispatchEvent(new PointerEvent('pointerdown', at));
    const until = performance.now() + 40;
    while (performance.now() < until);
    const up = new PointerEvent('pointerup', at);
    const busy = performance.now() + 300;
    while (performance.now() < busy);
    canvas.dispatchEvent(up);
    return { tapCount: frog.tapCount, busy: m.isPointerBusy() };
  });
  assert.deepEqual(result, { tapCount: 1, busy: false });
  assert.deepEqual(errors, []);
  await page.close();
});

test('a layer painted in one memory pass is the picture of its parts painted one pass each; the canvas edge cuts none', async () => {
  const { page, errors } = await openSnow();
  await page.evaluate(() => window.__pawvellaSnow.dispose());
  const result = await page.evaluate(async () => {
    const d = await import('/src/engine/snowCompanions/drawing.js?v=1');
    const species = ['cat', 'spider', 'frog', 'capybara', 'corgi', 'hamster', 'chinchilla', 'sheep'];
    const companion = (i, x, y, extra = {}) => ({
      id: i, species: species[i % 8], x, y, facing: i % 2 ? -1 : 1, scale: 1, state: 'idle', grounded: true, mood: 'normal', blink: 0,
      popScale: 1, alpha: 1, squashX: 1, squashY: 1, swingAngle: 0, hopY: 0, walkTilt: 0, quirkKind: null, ...extra,
    });
    // Overlapping neighbours, one big enough to outgrow the memory canvas, one half off the left edge, one off the screen.
    const companions = [...Array(16).keys()].map((i) => companion(i, 60 + i * 75, 300 + (i % 3) * 40));
    companions.push(companion(16, 640, 700, { scale: 2.8 }), companion(17, 12.4, 500), companion(18, -300, 500));
    const state = {
      companions, trees: [{ id: 't', x: 900, y: 620, scale: 1.4, tilt: 0, swayPhase: 0.3, shakeTimer: 0, giftsHung: [] }],
      sleigh: { x: 500, y: 110, dir: 1, scale: 1, phase: 1, alpha: 1, sparkleTrail: [{ x: 470, y: 112, size: 3, alpha: 0.8, color: '#ffd666' }] },
      cannons: [], gifts: [{ id: 'g', x: 200, y: 640, style: 1, rot: 0.1, scale: 1, resting: true, alpha: 1 }], sweepers: [],
      floatingParachutes: [], miniSnowballs: [], prizes: [], particles: [], draggedId: null, draggedTreeId: null,
    };
    const scene = () => {
      const c = document.createElement('canvas');
      c.width = 1280;
      c.height = 760;
      return c.getContext('2d', { willReadFrequently: true });
    };
    const pixels = (ctx) => ctx.getImageData(0, 0, 1280, 760).data;
    const whole = scene();
    d.drawSnowCompanionsLayer(whole, state, 1.3);
    const again = scene();
    d.drawSnowCompanionsLayer(again, state, 1.3);
    const parts = scene();
    const none = { ...state, companions: [], trees: [], sleigh: null, gifts: [] };
    d.drawSnowCompanionsLayer(parts, { ...none, sleigh: state.sleigh }, 1.3);
    d.drawSnowCompanionsLayer(parts, { ...none, trees: state.trees }, 1.3);
    d.drawSnowCompanionsLayer(parts, { ...none, gifts: state.gifts }, 1.3);
    for (const c of [...companions].sort((p, q) => p.y - q.y)) d.drawSnowCompanionsLayer(parts, { ...none, companions: [c] }, 1.3);
    // Pixels painted, and pixels off by more than a faint edge's worth (the rasteriser's rounding varies a little
    // with where a shape lies).
    const compare = (a, b) => {
      let painted = 0;
      let off = 0;
      for (let i = 0; i < a.length; i += 4) {
        if (a[i + 3] > 0 || b[i + 3] > 0) painted++;
        if (Math.max(...[0, 1, 2, 3].map((k) => Math.abs(a[i + k] - b[i + k]))) > 16) off++;
      }
      return { painted, off };
    };
    // The half-hidden companion against the same one 300 px to the right, whole.
    const cut = scene();
    d.drawSingleSnowCompanion(cut, companion(17, 12.4, 500), 1.3);
    const moved = scene();
    d.drawSingleSnowCompanion(moved, companion(17, 312.4, 500), 1.3);
    return {
      again: compare(pixels(whole), pixels(again)), parts: compare(pixels(whole), pixels(parts)),
      edge: compare(cut.getImageData(0, 380, 90, 140).data, moved.getImageData(300, 380, 90, 140).data),
    };
  });
  for (const [name, { painted, off }] of Object.entries(result)) {
    assert.ok(painted > (name === 'edge' ? 1000 : 50000) && off <= Math.max(4, painted / 1000), `${name}: ${off} of ${painted} painted pixels differ`);
  }
  assert.deepEqual(errors, []);
  await page.close();
});

test('a standing companion painted through memory in its own small box loses nothing to the box', async () => {
  const { page, errors } = await openSnow();
  await page.evaluate(() => window.__pawvellaSnow.dispose());
  const worst = await page.evaluate(async (species) => {
    const d = await import('/src/engine/snowCompanions/drawing.js?v=1');
    const canvas = document.createElement('canvas');
    canvas.width = 400;
    canvas.height = 400;
    const ctx = canvas.getContext('2d', { willReadFrequently: true });
    const poses = [
      { state: 'idle' }, { state: 'idle', blink: 1, mood: 'happy', carriedGiftStyle: 2 },
      { state: 'walk', animPhase: 2.1, hopY: -9, walkTilt: 0.6, squashX: 1.3, squashY: 0.8 },
      { state: 'walk', animPhase: 4, walkTilt: -0.6, swingAngle: -0.5, popScale: 1.5, squashY: 1.4 },
      { state: 'snowball_fight', pawAngle: 1.8, mood: 'surprised' }, { state: 'build_snowman', pawAngle: -1.8, facing: -1 },
      { state: 'greet_snowman', squashX: 1.65, squashY: 1.65, facing: -1 },
    ];
    const paint = (c, direct) => {
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.clearRect(0, 0, 400, 400);
      // A skew too small to see sends the drawing straight to the canvas.
      ctx.setTransform(1, direct ? 1e-9 : 0, 0, 1, 0, 0);
      d.drawSingleSnowCompanion(ctx, c, c.time);
      return ctx.getImageData(0, 0, 400, 400).data;
    };
    let worst = { lost: 0 };
    for (const s of species) {
      for (const [i, pose] of poses.entries()) {
        for (const [time, scale] of [[0.4, 2], [1.3, 0.6], [2.9, 1]]) {
          const c = { id: i, species: s, x: 200.3, y: 300, facing: 1, scale, mood: 'normal', blink: 0, popScale: 1, alpha: 1, squashX: 1,
            squashY: 1, swingAngle: 0, hopY: 0, walkTilt: 0, grounded: true, quirkKind: null, time, ...pose };
          const direct = paint(c, true);
          const boxed = paint(c, false);
          let lost = 0;
          for (let p = 3; p < direct.length; p += 4) if (direct[p] > 16 && boxed[p] === 0) lost++;
          if (lost > worst.lost) worst = { lost, species: s, pose, time, scale };
        }
      }
    }
    return worst;
  }, SPECIES);
  assert.deepEqual(worst, { lost: 0 });
  assert.deepEqual(errors, []);
  await page.close();
});
