// Stage effects with page elements in Chromium: the title, particles, the rising star, the star badge and the
// stage's WebGL health diagnostics.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useFixtureBrowser } from '../lib/fixture-browser.mjs';

const env = useFixtureBrowser();

async function run(t, fn) {
  const page = await env.browser.newPage({ viewport: { width: 420, height: 330 } });
  const errors = [];
  page.on('pageerror', (err) => errors.push(err.message));
  t.after(() => page.close());
  await page.goto(`${env.server.url}/desk-stage.html`);
  await page.waitForFunction(() => window.stageReady === true);
  const out = await page.evaluate(fn);
  assert.deepEqual(errors, [], 'page errors');
  return out;
}

test('a second title replaces the first; a routine that ends fades the title within 0.42 s', async (t) => {
  const out = await run(t, async () => {
    const vfx = await import('/src/engine/celebrationAndMusicVfx.js?v=1');
    const s = window.deskHarness.createDeskStage(document.getElementById('stage'), { now: 1000 });
    vfx.spawnSharedVfxParticle(s.r.chipLayer, s.r.particles, { kind: 'offwork_banner' });
    s.advance(300);
    vfx.spawnSharedVfxParticle(s.r.chipLayer, s.r.particles, { kind: 'offwork_banner' });
    const titles = document.querySelectorAll('.offwork-title-3d').length;
    const rec = s.r.particles.find((p) => p.kind === 'offwork_banner');
    // The routine was seen active, then ends: the title must be gone 0.42 s later.
    const opts = { stageWidth: 420, pomoClockRect: null, offWorkPhase: 'celebrate' };
    rec.age = 1;
    vfx.updateSharedVfxParticle(rec, rec.age / rec.life, 200, 200, false, opts);
    opts.offWorkPhase = null;
    vfx.updateSharedVfxParticle(rec, rec.age / rec.life, 200, 200, false, opts);
    return { titles, life: rec.life, dismissing: rec.dismissing };
  });
  assert.equal(out.titles, 1, 'one title on screen');
  assert.ok(out.dismissing && Math.abs(out.life - 1.42) < 1e-9, `life cut to now + 0.42: ${out.life}`);
});

test('a particle with a negative age stays invisible until its age passes 0', async (t) => {
  const out = await run(t, async () => {
    const s = window.deskHarness.createDeskStage(document.getElementById('stage'), { now: 1000 });
    const el = document.createElement('span');
    s.r.chipLayer.appendChild(el);
    s.r.particles.push({ el, kind: 'heart', age: -0.2, life: 1, ox: 0, oy: 0 });
    s.advance(100);
    const early = el.style.opacity;
    s.advance(200);
    const later = Number(el.style.opacity);
    s.advance(1000);
    return { early, later, removed: !el.isConnected };
  });
  assert.equal(out.early, '0');
  assert.ok(out.later > 0.5, `shows once its age is positive: ${out.later}`);
  assert.equal(out.removed, true, 'removed at the end of its life');
});

test('three rising stars sit at 30 % of the height while the clock shows; the badge fills by its progress', async (t) => {
  const out = await run(t, async () => {
    const stars = await import('/src/engine/starFloatEffects.js?v=1');
    const { StarBadge2D } = await import('/src/engine/starBadge2D.js?v=1');
    const s = window.deskHarness.createDeskStage(document.getElementById('stage'), { now: 1000 });
    s.sm.startPomodoro(25, 5, s.now);
    s.advance(100);
    stars.spawnStarFloatOnHost(s.r.host, 3, true);
    await new Promise((res) => setTimeout(res, 200));
    const tops = Array.from(document.querySelectorAll('.pavo-star-float'), (e) => e.style.top);
    // The liquid is the only part drawn through a clip to the star's face.
    const clipCounter = (canvas) => {
      const g = canvas.getContext('2d');
      const clip = g.clip.bind(g);
      const counter = { n: 0 };
      g.clip = (...args) => {
        counter.n += 1;
        return clip(...args);
      };
      return counter;
    };
    const c0 = document.createElement('canvas');
    const clips0 = clipCounter(c0);
    const empty = new StarBadge2D(c0, { reduceMotion: true });
    empty.setProgress(0);
    const c1 = document.createElement('canvas');
    const clips1 = clipCounter(c1);
    const full = new StarBadge2D(c1, { reduceMotion: true });
    full.setProgress(0.9);
    const shown = full.shown;
    empty.dispose();
    full.dispose();
    await new Promise((res) => setTimeout(res, 900));
    return { tops, emptyLiquid: clips0.n, fullLiquid: clips1.n, shown, left: document.querySelectorAll('.pavo-star-float').length };
  });
  assert.deepEqual(out.tops, ['32%', '28%', '33%']);
  assert.equal(out.emptyLiquid, 0, 'no liquid at progress 0');
  assert.ok(out.fullLiquid > 0, 'liquid drawn at 0.9');
  assert.equal(out.shown, 0.9, 'with reduced motion the progress shows at once');
  assert.equal(out.left, 0, 'fast stars removed after 780 ms');
});

test('health diagnostics: a lost context, a zero-sized canvas, a stalled loop and the blank probe', async (t) => {
  const out = await run(t, async () => {
    const s = window.deskHarness.createDeskStage(document.getElementById('stage'), { now: performance.now() });
    s.frame(performance.now(), 0.016);
    const fresh = s.r.getWebGLHealthDiagnostics({ checkGlError: true, checkBlankCanvas: true });
    s.r._lastLoopTickAt = performance.now() - 7000;
    const stalled = s.r.getWebGLHealthDiagnostics();
    s.r._lastLoopTickAt = performance.now();
    const hidden = s.r.bodyRoot.visible;
    s.r.scene.traverse((o) => { if (o.isMesh) o.visible = false; });
    const blank = s.r.getWebGLHealthDiagnostics({ checkBlankCanvas: true });
    s.r.scene.traverse((o) => { if (o.isMesh) o.visible = true; });
    const canvas = s.r.renderer.domElement;
    canvas.width = 0;
    const zero = s.r.getWebGLHealthDiagnostics();
    canvas.width = 420;
    s.r.renderer.getContext().getExtension('WEBGL_lose_context').loseContext();
    await new Promise((res) => setTimeout(res, 50));
    const lost = s.r.getWebGLHealthDiagnostics({ checkGlError: true });
    return { fresh, stalled: stalled.renderStalled, blank: blank.canvasBlank, zero: zero.zeroSize, lost: lost.contextLost, hiddenCanvas: lost.canvasHidden, hidden };
  });
  assert.equal(out.fresh.contextLost, false);
  assert.equal(out.fresh.canvasBlank, false, `drawn pixels found (${out.fresh.blankProbeReason})`);
  assert.equal(out.stalled, true);
  assert.equal(out.blank, true, 'nothing visible: blank');
  assert.equal(out.zero, true);
  assert.equal(out.lost, true);
  assert.equal(out.hiddenCanvas, true);
});
