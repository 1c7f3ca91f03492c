// The desk on the real stage in Chromium: keys, custom keyboard clean-up, the clock, the daydream pop, real
// time on slow frames, frames that change nothing, and disposal.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useFixtureBrowser } from '../lib/fixture-browser.mjs';

const env = useFixtureBrowser();

async function withStage(t, fn, arg = null) {
  const page = await env.browser.newPage({ viewport: { width: 420, height: 330 } });
  const errors = [];
  page.on('pageerror', (err) => errors.push(err.message));
  t.after(() => page.close());
  await page.goto(`${env.server.url}/desk-stage.html`);
  await page.waitForFunction(() => window.stageReady === true);
  const out = await page.evaluate(fn, arg);
  assert.deepEqual(errors, [], 'page errors');
  return { page, out };
}

test('keys held through the state machine sink 0.045 and take the strike colour of the theme', async (t) => {
  const { out } = await withStage(t, async () => {
    const rows = [];
    for (const [theme, strike] of [['kb_default', '#ffd166'], ['kb_xmas_holiday', '#ffe07a'], ['kb_restaurant_izakaya', '#ffda6b']]) {
      const host = document.getElementById('stage');
      const s = window.deskHarness.createDeskStage(host, { config: { deskKeyboardTheme: theme }, now: 10000 });
      s.advance(200);
      s.sm.keyDown('KeyD', 'D', s.now);
      s.advance(300);
      const k = s.r.keyMap.get('KeyD');
      const other = s.r.keyMap.get('KeyP');
      rows.push({ theme, strike, sink: k.y0 - k.mesh.position.y, color: `#${k.mat.color.getHexString()}`, otherSink: other.y0 - other.mesh.position.y });
      s.sm.keyUp('KeyD', s.now);
      s.advance(600);
      rows[rows.length - 1].after = k.y0 - k.mesh.position.y;
      s.dispose();
    }
    return rows;
  });
  for (const r of out) {
    assert.ok(Math.abs(r.sink - 0.045) < 0.001, `${r.theme}: sink ${r.sink}`);
    assert.equal(r.color, r.strike, `${r.theme}: strike colour`);
    assert.equal(r.otherSink, 0, `${r.theme}: other keys stay`);
    assert.ok(r.after < 0.001, `${r.theme}: released key back up (${r.after})`);
  }
});

test('after clean-up every cap has its built geometry and renderer.info its earlier counts', async (t) => {
  const { out } = await withStage(t, async () => {
    const H = window.deskHarness;
    await H.drawStandeePictures();
    H.registerCustomKeyboardProvider(() => Object.values(H.GALLERY_KEYBOARDS));
    const s = H.createDeskStage(document.getElementById('stage'), { now: 5000 });
    s.advance(100);
    const info = s.r.renderer.info;
    const before = { geometries: info.memory.geometries, textures: info.memory.textures };
    const built = new Map(s.r.uniqueKeys.map((k) => [k.code, k.mesh.geometry]));
    const shared = new Set();
    const counts = [];
    for (const name of ['a', 'c', 'e', 'f']) {
      s.applyConfig({ deskKeyboardTheme: H.GALLERY_KEYBOARDS[name].id });
      s.advance(100);
      for (const k of s.r.uniqueKeys) if (k.mesh.geometry.userData._pavoSharedCachedGeometry) shared.add(k.mesh.geometry.id);
      s.r.scene.traverse((o) => { if (o.geometry?.userData?._pavoSharedCachedGeometry && o.visible) shared.add(o.geometry.id); });
    }
    await new Promise((res) => setTimeout(res, 300));
    s.applyConfig({ deskKeyboardTheme: 'kb_default' });
    s.advance(100);
    counts.push({ geometries: info.memory.geometries, textures: info.memory.textures });
    const wrong = s.r.uniqueKeys.filter((k) => k.mesh.geometry !== built.get(k.code)).map((k) => k.code);
    const leftovers = [];
    s.r.scene.traverse((o) => { if (/^(customKeyTop|customKeyArtisan|customKeyboardDecor)$/.test(o.name)) leftovers.push(o.name); });
    const newShared = [...shared].length;
    s.dispose();
    return { before, after: counts[0], wrong, leftovers, sharedCount: newShared, afterDispose: { geometries: info.memory.geometries } };
  });
  assert.deepEqual(out.wrong, [], 'every cap has the geometry it was built with');
  assert.deepEqual(out.leftovers, [], 'nothing of the custom keyboards remains in the scene');
  const extra = out.after.geometries - out.before.geometries;
  assert.ok(extra >= 0 && extra <= out.sharedCount, `only shared key shapes stay: ${extra} extra, ${out.sharedCount} shared`);
  assert.ok(out.after.textures <= out.before.textures + 2, `only the cached standee pictures stay: ${out.before.textures} -> ${out.after.textures}`);
});

test('a clock click pauses and resumes the focus timer', async (t) => {
  const { page } = await withStage(t, () => {
    const s = window.deskHarness.createDeskStage(document.getElementById('stage'), { now: 1000 });
    window.s = s;
    s.sm.startPomodoro(25, 5, s.now);
    s.advance(200);
    return null;
  });
  const button = page.locator('.pomo-led-clock');
  assert.equal(await button.getAttribute('title'), '点击暂停 / 继续番茄钟');
  await button.click();
  assert.equal(await page.evaluate(() => window.s.sm.pomoPaused), true, 'paused');
  await page.evaluate(() => window.s.advance(100));
  assert.match(await button.innerHTML(), /#ffd25a/, 'the paused face');
  await button.click();
  assert.equal(await page.evaluate(() => window.s.sm.pomoPaused), false, 'resumed');
  const idle = await page.evaluate(() => {
    window.s.sm.resetPomodoro(window.s.now);
    window.s.advance(50);
    return { hidden: document.querySelector('.pomo-led-clock').hidden, rect: window.s.r._pomoClockRect };
  });
  assert.deepEqual(idle, { hidden: true, rect: null }, 'idle timer: hidden, no rectangle');
});

test('popping the bubble calls popDaydreamBubble and removes its 7 puffs after 460 ms', async (t) => {
  const { page } = await withStage(t, () => {
    const s = window.deskHarness.createDeskStage(document.getElementById('stage'), { now: 1000 });
    window.s = s;
    window.pops = 0;
    const pop = s.sm.popDaydreamBubble.bind(s.sm);
    s.sm.popDaydreamBubble = (now) => { window.pops += 1; return pop(now); };
    s.sm.triggerDaydreamBubble(s.now, { force: true, itemId: 'catnip' });
    s.advance(500);
    return null;
  });
  const bubble = page.locator('.daydream-bubble');
  assert.match(await bubble.getAttribute('aria-label'), /^发呆气泡：猫薄荷，点击戳破$/);
  await bubble.click();
  const right = await page.evaluate(() => ({
    pops: window.pops, puffs: document.querySelectorAll('.daydream-pop-puff').length,
    sparks: document.querySelectorAll('.daydream-pop-puff.is-spark').length, ring: document.querySelectorAll('.daydream-pop-ring').length,
    hidden: document.querySelector('.daydream-bubble').hidden,
  }));
  assert.deepEqual(right, { pops: 1, puffs: 7, sparks: 3, ring: 1, hidden: true });
  // Removed by a real timer: waited for, as a loaded machine may run it late.
  await page.waitForFunction(() => document.querySelectorAll('.daydream-pop-puff, .daydream-pop-ring').length === 0, null, { timeout: 5000 });
});

test('the clock keeps real time when frames come 250 ms apart', async (t) => {
  const { out } = await withStage(t, () => {
    const s = window.deskHarness.createDeskStage(document.getElementById('stage'), { now: 1000, config: { reduceMotion: true, pomoClockStyle: 'capsule' } });
    s.sm.startPomodoro(25, 5, s.now);
    s.advance(10000, 250);
    const text = document.querySelector('.pomo-led-clock text').textContent;
    return { text, remaining: s.sm.focusRemainingSec };
  });
  assert.equal(out.text, '24:50');
});

test('a frame whose inputs did not change writes nothing to the page', async (t) => {
  const { out } = await withStage(t, async () => {
    const s = window.deskHarness.createDeskStage(document.getElementById('stage'), { now: 1000, config: { reduceMotion: true } });
    s.sm.startPomodoro(25, 5, s.now);
    s.sm.togglePausePomodoro(s.now + 10);
    s.advance(300);
    const t0 = s.now;
    s.frame(t0, 0);
    const changes = [];
    const obs = new MutationObserver((list) => list.forEach((m) => changes.push(`${m.type}:${m.attributeName || ''}:${m.target.className?.baseVal ?? m.target.className ?? m.target.nodeName}`)));
    obs.observe(document.getElementById('stage'), { attributes: true, childList: true, subtree: true, characterData: true });
    s.frame(t0, 0);
    s.frame(t0, 0);
    await new Promise((res) => setTimeout(res, 0));
    obs.disconnect();
    return changes;
  });
  assert.deepEqual(out, []);
});

test('after dispose nothing fires or is added, and only shared cache entries stay', async (t) => {
  const { out } = await withStage(t, async () => {
    const s = window.deskHarness.createDeskStage(document.getElementById('stage'), { now: 1000 });
    s.sm.triggerDaydreamBubble(s.now, { force: true });
    s.advance(500);
    s.r.daydreamOverlay.spawnPopBurst(100, 100, 80);
    const info = s.r.renderer.info;
    let sharedGeometries = 0;
    const seen = new Set();
    s.r.scene.traverse((o) => {
      if (o.geometry && o.geometry.userData._pavoSharedCachedGeometry && !seen.has(o.geometry)) {
        seen.add(o.geometry);
        sharedGeometries += 1;
      }
    });
    s.dispose();
    const host = document.getElementById('stage');
    const afterDispose = host.childNodes.length;
    s.r.daydreamOverlay.spawnPopBurst(100, 100, 80);
    await new Promise((res) => setTimeout(res, 600));
    return { afterDispose, later: host.childNodes.length, geometries: info.memory.geometries, sharedGeometries, textures: info.memory.textures };
  });
  assert.equal(out.afterDispose, 0, 'host emptied');
  assert.equal(out.later, 0, 'no element added later');
  assert.ok(out.geometries <= out.sharedGeometries, `only shared geometries left: ${out.geometries} of ${out.sharedGeometries}`);
  assert.equal(out.textures, 0);
});

test('the mouse trail draws its fading buckets as polylines on the trail\'s curves, and hides them once faded', async (t) => {
  const { out } = await withStage(t, async () => {
    const { createDeskMouseTrail2D } = await import('/src/engine/deskMouseTrail2D.js?v=1');
    const host = document.getElementById('stage');
    const trail = createDeskMouseTrail2D({ hostEl: host });
    const camera = new THREE.PerspectiveCamera(29, 420 / 330, 0.1, 100);
    camera.position.set(0, 5, 10.2);
    camera.lookAt(0, 1.35, 0.45);
    camera.updateMatrixWorld();
    const projVec = new THREE.Vector3();
    // A zigzag with sharp turns, every sample a step apart, so each one is a point of the trail.
    const pts = [];
    for (let i = 0; i < 40; i += 1) {
      const x = -1 + 0.04 * (i % 10 < 5 ? i % 5 : 5 - (i % 5));
      const z = 0.8 + 0.03 * i;
      trail.sample({ x, z, now: i * 30 });
      const v = new THREE.Vector3(x, 0.02, z).project(camera);
      pts.push({ x: ((v.x + 1) / 2) * 420, y: ((1 - v.y) / 2) * 330 });
    }
    trail.draw({ camera, w: 420, h: 330, now: 1200, projVec });
    // The trail's quadratic segments: from the previous midpoint through the point toward the next midpoint.
    const mid = (a, b) => ({ x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 });
    const curve = [];
    const ends = [];
    for (let i = 0; i < pts.length - 1; i += 1) {
      const a = i === 0 ? pts[0] : mid(pts[i - 1], pts[i]);
      const c = pts[i];
      const b = i === pts.length - 2 ? pts[i + 1] : mid(pts[i], pts[i + 1]);
      ends.push(b);
      for (let s = 0; s <= 400; s += 1) {
        const u = s / 400;
        curve.push({ x: (1 - u) ** 2 * a.x + 2 * u * (1 - u) * c.x + u * u * b.x, y: (1 - u) ** 2 * a.y + 2 * u * (1 - u) * c.y + u * u * b.y });
      }
    }
    const near = (p, list) => Math.min(...list.map((q) => Math.hypot(p.x - q.x, p.y - q.y)));
    const svg = trail.getCanvas();
    const lines = [...svg.querySelectorAll('polyline')];
    const shown = lines.filter((l) => l.getAttribute('display') !== 'none');
    const points = (l) => Array.from({ length: l.points.numberOfItems }, (_, k) => ({ x: l.points.getItem(k).x / 10, y: l.points.getItem(k).y / 10 }));
    const cores = shown.slice(shown.length / 2);
    const halos = shown.slice(0, shown.length / 2);
    const vertices = cores.flatMap(points);
    const out = {
      lines: lines.length, shown: shown.length, svgShown: svg.style.display !== 'none',
      offCurve: Math.max(...vertices.map((p) => near(p, curve))),
      missedEnds: ends.filter((e) => near(e, vertices) > 0.1).length,
      halosMatch: halos.every((h, i) => JSON.stringify(points(h)) === JSON.stringify(points(cores[i]))),
    };
    trail.sample({ x: -0.84, z: 2, now: 1200 + 1900 });
    trail.draw({ camera, w: 420, h: 330, now: 1200 + 1900, projVec });
    out.shownAfter = lines.filter((l) => l.getAttribute('display') !== 'none').length;
    out.svgShownAfter = svg.style.display !== 'none';
    trail.dispose();
    return out;
  });
  assert.equal(out.lines, 20, 'a halo and a core per bucket');
  assert.ok(out.shown >= 4 && out.svgShown, `several fading buckets drawn: ${out.shown}`);
  assert.ok(out.offCurve <= 0.12, `every vertex on a curve (tenths of a pixel): ${out.offCurve}`);
  assert.equal(out.missedEnds, 0, 'every segment drawn');
  assert.equal(out.halosMatch, true, 'halos run under their cores');
  assert.deepEqual([out.shownAfter, out.svgShownAfter], [0, false], 'hidden once faded');
});
