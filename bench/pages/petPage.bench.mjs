#!/usr/bin/env node
// The pet page's own share of the pet benchmark, in Chromium outside the shell: frames drawn per second and
// main-thread time per drawn frame while the pet is awake, asleep and suspended (as for a minigame), next to
// a bare three.js page drawing the same cat scene in the same run. The native side measures the process tree
// (CPU, PSS) of the real window against a bare Qt web view; this is the page half of that comparison.
// Run: node bench/pages/petPage.bench.mjs [seconds per state, default 5]
import { fileURLToPath } from 'node:url';
import { startStaticServer } from '../../tests/e2e/lib/static-server.mjs';
import { launchChromium } from '../../tests/e2e/lib/chromium.mjs';

const seconds = Number(process.argv[2]) > 0 ? Number(process.argv[2]) : 5;
const server = await startStaticServer([fileURLToPath(new URL('../../frontend-dist', import.meta.url))]);
const browser = await launchChromium();
const page = await browser.newPage({ viewport: { width: 420, height: 330 } });
await page.goto(`${server.url}/desktop.html`);
await page.waitForFunction(() => window.__zorvDesktop && window.__zorvDesktop.renderer && window.__zorvDesktop.renderer.active, null, { timeout: 20000 });
const cdp = await page.context().newCDPSession(page);
await cdp.send('Performance.enable');

const metric = async (name) => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === name).value;

// Counts the renders of the cat's WebGL renderer over the window; answers frames/s and script ms per frame.
async function measure(label, setup) {
  await page.evaluate(setup);
  await page.waitForTimeout(800);
  await page.evaluate(() => {
    const gl = window.__zorvDesktop.renderer.active.renderer;
    window.__benchFrames = 0;
    if (!gl.__benchWrapped) {
      const render = gl.render.bind(gl);
      gl.render = (...a) => { window.__benchFrames += 1; return render(...a); };
      gl.__benchWrapped = true;
    }
  });
  const t0 = await metric('TaskDuration');
  await page.waitForTimeout(seconds * 1000);
  const frames = await page.evaluate(() => window.__benchFrames);
  const busy = (await metric('TaskDuration')) - t0;
  return { label, fps: frames / seconds, msPerFrame: frames ? (busy * 1000) / frames : 0, busyShare: busy / seconds };
}

// The same cat scene drawn by a bare loop: the renderer's scene and camera, one render per animation frame.
async function bare() {
  await page.evaluate(() => {
    const r = window.__zorvDesktop.renderer;
    r.setSuspended(true);
    const cat = r.active;
    window.__bareFrames = 0;
    const loop = () => { cat.renderer.render(cat.scene, cat.camera); window.__bareFrames += 1; window.__bare = requestAnimationFrame(loop); };
    loop();
  });
  const t0 = await metric('TaskDuration');
  await page.waitForTimeout(seconds * 1000);
  const frames = await page.evaluate(() => { cancelAnimationFrame(window.__bare); return window.__bareFrames; });
  const busy = (await metric('TaskDuration')) - t0;
  await page.evaluate(() => window.__zorvDesktop.renderer.setSuspended(false));
  return { label: 'bare three.js loop, same scene', fps: frames / seconds, msPerFrame: frames ? (busy * 1000) / frames : 0, busyShare: busy / seconds };
}

const rows = [];
rows.push(await measure('awake, idle', () => window.__zorvDesktop.sm.wake(performance.now(), { gentle: true })));
rows.push(await measure('awake, typing', () => {
  const d = window.__zorvDesktop;
  clearInterval(window.__typing);
  const codes = ['KeyA', 'KeyS', 'KeyD', 'KeyJ', 'KeyK', 'KeyL'];
  let i = 0;
  window.__typing = setInterval(() => { const c = codes[i++ % codes.length]; d.sm.keyDown(c, c.slice(3), performance.now()); setTimeout(() => d.sm.keyUp(c, performance.now()), 60); }, 150);
}));
rows.push(await measure('asleep', () => { clearInterval(window.__typing); window.__zorvDesktop.sm.enterSleep(performance.now(), { manual: true }); }));
rows.push(await measure('suspended (minigame open)', () => window.__zorvDesktop.renderer.setSuspended(true)));
await page.evaluate(() => window.__zorvDesktop.renderer.setSuspended(false));
rows.push(await bare());

console.log(`pet page, ${seconds} s per state (frames drawn, main-thread ms per drawn frame, share of one core):`);
for (const r of rows) console.log(`  ${r.label.padEnd(32)} ${r.fps.toFixed(1).padStart(6)} fps  ${r.msPerFrame.toFixed(2).padStart(7)} ms/frame  ${(100 * r.busyShare).toFixed(1).padStart(5)} %`);
const awake = rows[0];
const base = rows[rows.length - 1];
if (base.msPerFrame > 0) console.log(`  awake ms/frame vs bare: ${(awake.msPerFrame / base.msPerFrame).toFixed(2)} x`);
await browser.close();
await server.close();
