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
  assert.deepEqual(invoked, ['get_snow_overlay_bootstrap']);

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
