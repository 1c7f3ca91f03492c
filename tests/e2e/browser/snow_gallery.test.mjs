// The snow page in Debian's Chromium with a stand-in shell: settled snow on two surfaces and the
// taskbar, single balls and snowmen of two and three tiers, the loop still running after drawing
// them, and the bridge calls the page makes. Screenshots go to test-output/snow/.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { useFixtureBrowser } from '../lib/fixture-browser.mjs';

const fromRepo = (p) => fileURLToPath(new URL(`../../../${p}`, import.meta.url));
const OUT = fromRepo('test-output/snow');
const env = useFixtureBrowser();
before(() => mkdirSync(OUT, { recursive: true }));

function fakeShell() {
  window.__shellLog = { invoked: [], listeners: {} };
  let seed = 7;
  Math.random = () => ((seed = (seed * 16807) % 2147483647) / 2147483647);
  window.__PAWVELLA_SHELL__ = {
    invoke: async (cmd, args) => {
      window.__shellLog.invoked.push([cmd, args ?? null]);
      return cmd === 'get_snow_overlay_bootstrap' ? { active: true, config: { intensity: 80, wind: 12 }, frame: null } : null;
    },
    listen: async (event, handler) => { window.__shellLog.listeners[event] = handler; return () => {}; },
    emit: async () => {},
    getCurrentWindow: () => ({ label: 'snow-overlay' }),
  };
}

test('settled snow, balls and snowmen', async () => {
  const page = await env.browser.newPage({ viewport: { width: 1280, height: 720 } });
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.addInitScript(fakeShell);
  await page.goto(`${env.server.url}/snow.html`);
  await page.waitForFunction(() => window.__pawvellaSnow?.page.started && window.__shellLog.invoked.length > 0);
  const invoked = await page.evaluate(() => window.__shellLog.invoked.map(([c]) => c));
  // The bootstrap first; the companion the configuration brings then gives the window its input region.
  assert.deepEqual(invoked.filter((c, i) => i === 0 || c !== 'set_snow_overlay_input_region'), ['get_snow_overlay_bootstrap']);

  await page.evaluate(() => {
    const emit = (name, payload) => window.__shellLog.listeners[name]({ payload });
    emit('snow-surfaces', { monitorKey: 'k', width: 1280, height: 720, paused: false, walls: [], surfaces: [
      { id: 256, x: 140, y: 220, width: 520, kind: 'window' },
      { id: 512, x: 700, y: 380, width: 420, kind: 'window' },
      { id: 281474959933441, x: 0, y: 680, width: 1280, kind: 'taskbar' },
    ] });
    const { sim } = window.__pawvellaSnow;
    for (const pile of sim.piles.values()) {
      for (let i = 0; i < pile.count; i++) pile.h[i] = pile.caps[i] * (0.7 + 0.3 * Math.sin(i / 4));
      pile.recomputeTotal();
    }
    const [a, b, bar] = [...sim.piles.values()];
    sim.spawnSnowmanByCompanion(a, a.x + 140);
    const base = sim._newBall({ x: b.x + 260, y: b.y - 24 + 1.2, r: 24, pileId: b.id });
    const head = sim._newBall({ x: b.x + 260, y: b.y - 70, r: 14, pileId: b.id, belowId: base.id });
    sim._assembleSnowman([base, head], {});
    sim._newBall({ x: a.x + 380, y: a.y - 12 + 1.2, r: 12, pileId: a.id, angle: 0.7 });
    sim._newBall({ x: bar.x + 300, y: bar.y - 9 + 1.2, r: 9, pileId: bar.id });
    for (const ball of sim.balls) ball.popTimer = 0;
    window.__steps = 0;
    const step = sim.step.bind(sim);
    sim.step = (dt) => { window.__steps += 1; step(dt); };
  });
  await page.waitForFunction(() => window.__steps > 20);
  assert.deepEqual(errors, [], 'no page errors while drawing');
  assert.equal(await page.evaluate(() => window.__pawvellaSnow.sim.getSnowmanStacks().length), 2);
  // A dark backdrop so that the white snow shows.
  await page.addStyleTag({ content: 'html, body { background: #2f4a68 !important; }' });
  await page.waitForTimeout(100);
  writeFileSync(`${OUT}/snow-gallery.png`, await page.screenshot());
  await page.close();
});

// Piles and still snowmen are copied from pictures kept between frames: a change shows at once, and the
// copy matches painting afresh.
test('kept pictures of piles and snowmen follow their changes', async () => {
  const page = await env.browser.newPage({ viewport: { width: 800, height: 400 } });
  await page.goto(`${env.server.url}/snow.html`);
  const result = await page.evaluate(async () => {
    const draw = await import('/src/engine/snowDrawing.js?v=1');
    const { SnowPile } = await import('/src/engine/snowPile.js?v=1');
    const canvas = () => {
      const c = document.createElement('canvas');
      c.width = 400;
      c.height = 240;
      return [c, c.getContext('2d', { willReadFrequently: true })];
    };
    // Largest difference between two canvases, colours weighted by their coverage (the colour of a
    // nearly transparent pixel says little).
    const diff = (a, b) => {
      const x = a.getContext('2d').getImageData(0, 0, a.width, a.height).data;
      const y = b.getContext('2d').getImageData(0, 0, b.width, b.height).data;
      let worst = 0;
      for (let i = 0; i < x.length; i += 4) {
        worst = Math.max(worst, Math.abs(x[i + 3] - y[i + 3]));
        for (let k = 0; k < 3; k++) worst = Math.max(worst, Math.abs(x[i + k] * x[i + 3] - y[i + k] * y[i + 3]) / 255);
      }
      return Math.round(worst);
    };
    const pileLike = (h) => {
      const p = new SnowPile({ id: 1, x: 20, y: 220, width: 300, kind: 'window' });
      for (let i = 0; i < p.count; i++) p.h[i] = h(i, p);
      p.recomputeTotal();
      return p;
    };
    const [kept, keptCtx] = canvas();
    const pile = pileLike((i, p) => p.caps[i] * 0.8);
    draw.drawPile(keptCtx, pile);
    for (let i = 10; i < 30; i++) pile.h[i] = 0.2;  // a gap dug into the mound
    pile.recomputeTotal();
    keptCtx.clearRect(0, 0, 400, 240);
    draw.drawPile(keptCtx, pile);
    const [fresh, freshCtx] = canvas();
    draw.drawPile(freshCtx, pileLike((i) => pile.h[i]));
    const gapTop = keptCtx.getImageData(20 + 20 * 4 + 2, 220 - 6, 1, 1).data[3];

    const ball = (x, y, r, id, belowId, extra = {}) => ({ id, x, y, r, belowId, popDelay: 0, popTimer: 0, wobbleTimer: 0,
      falling: false, dragging: false, ...extra });
    const stackAt = (x) => [ball(x, 200, 19, 1, null), ball(x, 170, 14, 2, 1, { snowmanTorso: true }),
      ball(x, 150, 10, 3, 2, { snowman: true })];
    const stack = stackAt(120);
    const [man, manCtx] = canvas();
    for (let frame = 0; frame < 3; frame++) {  // painted, then kept, then copied
      manCtx.clearRect(0, 0, 400, 240);
      draw.drawSnowman(manCtx, stack);
    }
    const [direct, directCtx] = canvas();
    draw.drawSnowman(directCtx, stackAt(120));
    const still = diff(man, direct);
    for (const b of stack) b.x += 150;
    manCtx.clearRect(0, 0, 400, 240);
    draw.drawSnowman(manCtx, stack);
    const [moved, movedCtx] = canvas();
    draw.drawSnowman(movedCtx, stackAt(270));
    return { pile: diff(kept, fresh), gapTop, still, moved: diff(man, moved) };
  });
  assert.equal(result.gapTop, 0, 'the dug gap shows on the next frame');
  assert.ok(result.pile <= 2, `the kept pile matches a fresh one (${result.pile})`);
  assert.ok(result.still <= 2, `a kept snowman matches painting it directly (${result.still})`);
  assert.ok(result.moved <= 2, `a moved snowman is painted at its new place (${result.moved})`);
});
