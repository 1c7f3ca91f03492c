// The pet page in Chromium outside the shell (preview mode): it boots without errors, its pixel sprite reads
// as a seated dark-grey cat, and a skin change plays the parcel-box switch. Screens go to build/artifacts.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { fileURLToPath } from 'node:url';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startStaticServer } from '../lib/static-server.mjs';
import { launchChromium } from '../lib/chromium.mjs';
import { decodePng, ARTIFACT_ROOT } from '../lib/golden.mjs';
import { waitForPageState, waitUntil } from '../lib/wait.mjs';

const env = { server: null, browser: null };
before(async () => {
  // The real pages only: the fixture pages have a pet page of their own.
  env.server = await startStaticServer([fileURLToPath(new URL('../../../frontend-dist', import.meta.url))]);
  env.browser = await launchChromium();
});
after(async () => {
  await env.browser?.close();
  await env.server?.close();
});

const save = (name, png) => {
  const dir = join(ARTIFACT_ROOT, 'pet-page');
  mkdirSync(dir, { recursive: true });
  writeFileSync(join(dir, name), png);
};

// A screenshot of the page, taken again until `holds(png)` (the page draws on its own frames, slowly in
// software), at most for `timeoutMs`; the last one either way.
async function shotUntil(page, holds, { timeoutMs = 15000, what }) {
  let png = null;
  await waitUntil(async () => holds((png = await page.screenshot({ omitBackground: true }))), { timeoutMs, intervalMs: 100, what }).catch(() => {});
  return png;
}

async function openPetPage(t) {
  const page = await env.browser.newPage({ viewport: { width: 420, height: 330 } });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  t.after(() => page.close());
  await page.goto(`${env.server.url}/desktop.html`);
  await page.waitForFunction(() => window.__zorvDesktop && window.__zorvDesktop.renderer && window.__zorvDesktop.renderer.active, null, { timeout: 15000 });
  return { page, errors };
}

test('the pixel sprite is a small dark-grey cat, also captured while the pet sleeps', async (t) => {
  const { page, errors } = await openPetPage(t);
  await page.waitForTimeout(600);
  const sprites = await page.evaluate(async () => {
    const d = window.__zorvDesktop;
    const awake = await d.renderer.capturePixelCompanionSprite();
    d.sm.enterSleep(performance.now(), { manual: true });
    await new Promise((r) => setTimeout(r, 1200));
    const modeBefore = d.sm.mode;
    const asleep = await d.renderer.capturePixelCompanionSprite();
    return { awake, asleep, modeBefore, modeAfter: d.sm.mode };
  });
  assert.equal(sprites.modeAfter, sprites.modeBefore, 'the pet is back in its state after the capture');
  for (const s of [sprites.awake, sprites.asleep]) {
    assert.ok(s && s.width <= 26 && s.height <= 28 && s.height >= 20, `size ${s && s.width}×${s && s.height}`);
    assert.ok(s.dataUrl.startsWith('data:image/png;base64,'));
  }
  await page.setContent(`<body style="margin:0;background:#7a9">${[sprites.awake, sprites.asleep]
    .map((s) => `<img src="${s.dataUrl}" style="width:${s.width * 8}px;height:${s.height * 8}px;image-rendering:pixelated;margin:8px">`).join('')}</body>`);
  await page.waitForTimeout(200);
  save('sprites.png', await page.screenshot());
  const colours = await page.evaluate(async (url) => {
    const img = new Image();
    img.src = url;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const d = g.getImageData(0, 0, c.width, c.height).data;
    let opaque = 0;
    let darkGrey = 0;
    for (let i = 0; i < d.length; i += 4) {
      if (d[i + 3] !== 255) continue;
      opaque += 1;
      if (d[i] >= 30 && d[i] <= 70 && Math.abs(d[i] - d[i + 1]) <= 10) darkGrey += 1;
    }
    return { opaque, darkGrey };
  }, sprites.awake.dataUrl);
  assert.ok(colours.darkGrey / colours.opaque > 0.6, `mostly dark grey: ${JSON.stringify(colours)}`);
  assert.deepEqual(errors, []);
});

test('a skin change plays the parcel-box switch and ends with the new skin seated', async (t) => {
  const { page, errors } = await openPetPage(t);
  await page.waitForTimeout(400);
  // Slowed down, so that the screenshots land in the phases they are meant to show.
  await page.evaluate(() => {
    window.__zorvDesktop.renderer.setSwitchTimeScale(0.2);
    window.__zorvDesktop.applyConfig({ skin: 'silver_fold' });
  });
  const progress = (lo) => page.waitForFunction((min) => {
    const a = window.__zorvDesktop.renderer._switchAnim;
    return a && a.prevElapsed / (a.script.durationMs || 2350) >= min;
  }, lo, { timeout: 90000 });
  await progress(0.16);
  const open = await page.screenshot({ omitBackground: true });
  save('switch-box-open.png', open);
  const mid = await page.evaluate(() => window.__zorvDesktop.renderer.isSwitchAnimating());
  await progress(0.7);
  save('switch-box-rising.png', await page.screenshot({ omitBackground: true }));
  await page.evaluate(() => window.__zorvDesktop.renderer.setSwitchTimeScale(1));
  await page.waitForFunction(() => !window.__zorvDesktop.renderer.isSwitchAnimating(), null, { timeout: 60000 });
  assert.equal(mid, true, 'the switch was running');
  // Cardboard-coloured pixels (the cat box's front and sides) while the box is up, none once it folded away.
  const cardboard = (png) => {
    const { data } = decodePng(png);
    let n = 0;
    for (let i = 0; i < data.length; i += 4) {
      const [r, g, b] = [data[i], data[i + 1], data[i + 2]];
      if (data[i + 3] > 200 && r >= 195 && r - g >= 30 && r - g <= 60 && g - b >= 35 && g - b <= 65 && b >= 90) n += 1;
    }
    return n;
  };
  const done = await shotUntil(page, (png) => cardboard(png) < 100, { what: 'a frame without the box' });
  save('switch-done.png', done);
  assert.ok(cardboard(open) > 4000, `the box is drawn (${cardboard(open)} cardboard pixels)`);
  assert.ok(cardboard(done) < 100, `the box is gone (${cardboard(done)})`);
  const state = await page.evaluate(() => ({ skin: window.__zorvDesktop.settings.skin, applied: window.__zorvDesktop.renderer.active.activeSkin.id }));
  assert.deepEqual(state, { skin: 'silver_fold', applied: 'silver_fold' });
  assert.deepEqual(errors, []);
});

test('four pats roll the cat onto its back; its head then takes strokes as a belly rub', async (t) => {
  const { page, errors } = await openPetPage(t);
  // One look at the pet, within `box` (or the whole page): the points of its head by the page's own hit test
  // (worn things on it too), those where the ray meets the head itself and misses the body, and what the
  // belly's hit test says there.
  const look = (box) => page.evaluate((b) => {
    const d = window.__zorvDesktop;
    const cat = d.renderer.active;
    const [x0, y0, x1, y1] = b || [10, 10, innerWidth - 10, innerHeight - 10];
    const head = [];
    const headOnly = [];
    for (let y = y0; y < y1; y += 5) {
      for (let x = x0; x < x1; x += 5) {
        if (!d.renderer.hitTestHead(x, y)) continue;
        head.push([x, y]);
        const ray = cat.raycaster;
        if (ray.intersectObject(cat.headMesh, true).length && !ray.intersectObject(cat.bodyMesh, true).length) {
          headOnly.push([x, y, !!d.renderer.hitTestBelly(x, y)]);
        }
      }
    }
    return { head, headOnly, act: d.sm.act };
  }, box);
  await waitForPageState(page, () => !window.__zorvDesktop.renderer.isSwitchAnimating(), null, { timeoutMs: 20000, what: 'the cat settled' });
  const standing = (await look()).head;
  assert.ok(standing.length > 0, 'the standing cat has a head to pat');
  const middle = standing[Math.floor(standing.length / 2)];
  // Where the page last saw the pointer.
  await page.evaluate(() => {
    for (const type of ['pointermove', 'pointerdown', 'pointerup']) {
      window.addEventListener(type, (e) => { window.__lastMove = [e.clientX, e.clientY]; }, { capture: true });
    }
  });
  for (let i = 0; i < 4 && !(await page.evaluate(() => window.__zorvDesktop.sm.act === 'belly_up')); i += 1) {
    await page.mouse.click(...middle);
    await page.waitForTimeout(300);  // the pats of one streak come apart, as a hand's do
  }
  await waitForPageState(page, () => window.__zorvDesktop.sm.act === 'belly_up' && window.__zorvDesktop.renderer.active.A.bellyBlend > 0.9, null,
    { timeoutMs: 20000, what: 'the cat on its back', describe: () => page.evaluate(() => `act ${window.__zorvDesktop.sm.act}`) });
  const xs = standing.map((p) => p[0]);
  const ys = standing.map((p) => p[1]);
  const onBack = await look([Math.min(...xs) - 80, Math.min(...ys) - 60, Math.max(...xs) + 80, Math.max(...ys) + 80]);
  assert.equal(onBack.act, 'belly_up');
  assert.ok(onBack.headOnly.length >= 3, `on its back its head shows beside the body: ${JSON.stringify(onBack.headOnly)}`);
  assert.deepEqual(onBack.headOnly.filter((p) => !p[2]), [], 'every point of the head counts as the belly');
  // Strokes to and fro between two of those points rub the belly: 70 px of them. The cat wriggles meanwhile
  // and a busy page takes a frame for each pointer event, so each round aims afresh at the points of the head
  // still on the pet and strokes straight between the two farthest apart, one event a stroke.
  const headOnly = onBack.headOnly.map(([x, y]) => [x, y]);
  // A busy page merges the moves sent within one frame into one event, which strokes nothing: each move is
  // let reach the page before the next is sent.
  const strokeTo = async (to) => {
    const seen = page.evaluate(([x, y]) => new Promise((resolve) => {
      const check = () => {
        if (window.__lastMove && window.__lastMove[0] === x && window.__lastMove[1] === y) resolve(true);
        else setTimeout(check, 2);
      };
      check();
    }), to);
    await page.mouse.move(...to);
    let timer;
    const late = new Promise((_, reject) => { timer = setTimeout(() => reject(new Error(`the move to ${to} never reached the page`)), 10000); });
    await Promise.race([seen, late]).finally(() => clearTimeout(timer));
  };
  const rubs = () => page.evaluate(() => ({ until: window.__zorvDesktop.sm.bellyRubUntil || 0, pet: window.__zorvDesktop.sm.pet }));
  const before = await rubs();
  let after = before;
  const tried = [];
  for (let round = 0; round < 4 && after.until === before.until; round += 1) {
    const live = await page.evaluate((pts) => pts.filter(([x, y]) => window.__zorvDesktop.renderer.hitTestBelly(x, y)), headOnly);
    let ends = null;
    for (const a of live) {
      for (const b of live) {
        if (!ends || Math.hypot(a[0] - b[0], a[1] - b[1]) > Math.hypot(ends[0][0] - ends[1][0], ends[0][1] - ends[1][1])) ends = [a, b];
      }
    }
    const span = ends ? Math.hypot(ends[0][0] - ends[1][0], ends[0][1] - ends[1][1]) : 0;
    tried.push({ live: live.length, span });
    if (span < 5) continue;
    for (let i = 0, moved = 0; moved < 100; i += 1, moved += span) await strokeTo(ends[i % 2]);
    after = await rubs();
  }
  assert.ok(after.until > before.until, `the strokes rubbed the belly: ${JSON.stringify({ after, tried })}`);
  assert.equal(after.pet, false, 'and did not pet the head');
  assert.deepEqual(errors, []);
});

test('the pomodoro clock: a click pauses, a drag stores its place and swallows the click, a right click resets', async (t) => {
  const { page, errors } = await openPetPage(t);
  await page.evaluate(() => window.__zorvDesktop.sm.startPomodoro(25, 5, performance.now()));
  await page.waitForFunction(() => {
    const c = window.__zorvDesktop.renderer.active.pomoLedEl;
    return c && !c.hidden && c.getBoundingClientRect().width > 10;
  }, null, { timeout: 15000 });
  const box = async () => page.evaluate(() => {
    const r = window.__zorvDesktop.renderer.active.pomoLedEl.getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2, left: r.left, top: r.top };
  });
  const paused = () => page.evaluate(() => window.__zorvDesktop.sm.pomoPaused);
  const start = await box();
  await page.mouse.click(start.x, start.y);
  assert.equal(await paused(), true, 'a click pauses');
  // The clock follows the pet's head until it is grabbed: measured again right before the press.
  const grab = await box();
  await page.mouse.move(grab.x, grab.y);
  await page.mouse.down();
  for (let i = 1; i <= 8; i += 1) await page.mouse.move(grab.x - 5 * i, grab.y + 5 * i);
  await page.waitForTimeout(200);
  const dropped = await box();
  await page.mouse.up();
  await page.waitForTimeout(200);
  const moved = await box();
  save('pomo-dragged.png', await page.screenshot({ omitBackground: true }));
  const stored = await page.evaluate(() => window.__zorvDesktop.settings.widgetPositions.pomo);
  assert.equal(await paused(), true, 'the click after the drag is swallowed');
  // A placed clock may be drawn at another size than the grabbed one: it moves with the pointer's top-left
  // and stays where it was drawn at the drop.
  assert.ok(Math.abs(dropped.left - (grab.left - 40)) <= 2 && Math.abs(dropped.top - (grab.top + 40)) <= 2,
    `the clock follows the pointer: ${JSON.stringify({ grab, dropped })}`);
  assert.ok(Math.abs(moved.x - dropped.x) <= 1 && Math.abs(moved.y - dropped.y) <= 1,
    `the clock stays where it was dropped: ${JSON.stringify({ dropped, moved })}`);
  assert.ok(stored && Math.abs(stored.x - moved.x / 420) < 0.01 && Math.abs(stored.y - moved.y / 330) < 0.01,
    `its centre is stored: ${JSON.stringify(stored)}`);
  await page.mouse.click(moved.x, moved.y, { button: 'right' });
  const after = await waitForPageState(page, () => {
    const seen = { positions: window.__zorvDesktop.settings.widgetPositions, toast: document.getElementById('desktop-root').textContent };
    return seen.toast.includes('番茄钟已恢复自动排布') && seen;
  }, null, { timeoutMs: 5000, what: 'the reset\'s toast' });
  assert.deepEqual(after.positions, {}, 'the reset forgets the place');
  assert.ok(after.toast.includes('番茄钟已恢复自动排布'), `toast: ${after.toast}`);
  assert.deepEqual(errors, []);
});

test('a gamepad press moves the pet to the desk gamepad and a keyboard return hands it back', async (t) => {
  const { page, errors } = await openPetPage(t);
  await page.waitForTimeout(400);
  const onPad = await page.evaluate(async () => {
    const d = window.__zorvDesktop;
    d.gamepad.handleNativeEvent({ kind: 'button_down', button: 'South', side: 'R', layout: 'playstation' }, performance.now());
    await new Promise((r) => setTimeout(r, 2500));
    return { smActive: d.sm.gamepad.active, pressed: [...d.sm.gamepad.pressed], snapshot: d.snapshot().gamepad };
  });
  save('gamepad-press.png', await page.screenshot({ omitBackground: true }));
  assert.deepEqual(onPad.pressed, ['South']);
  assert.equal(onPad.smActive, true);
  assert.deepEqual(onPad.snapshot, {
    mode: 'auto', glyphStyle: 'auto', effectiveLayout: 'playstation', active: true, connected: true, count: 1, name: null,
  });
  const back = await page.evaluate(() => {
    const d = window.__zorvDesktop;
    d.gamepad.onKeyboardOrMouseInput('key', performance.now() + 5000);
    return { active: d.sm.gamepad.active, pressed: d.sm.gamepad.pressed.size };
  });
  assert.deepEqual(back, { active: false, pressed: 0 });
  assert.deepEqual(errors, []);
});

test('the weather badge shows beside the pet and can be dragged and reset', async (t) => {
  const { page, errors } = await openPetPage(t);
  await page.evaluate(() => {
    const d = window.__zorvDesktop;
    d.applyConfig({ weatherEnabled: true });
    // Outside the shell nothing is fetched: the page is given a report as the controller keeps it.
    Object.assign(d.weather.getWeatherState(), { data: { icon: 'snow', tempC: -2.4, city: '杭州' }, error: null });
  });
  await page.waitForFunction(() => document.getElementById('desktop-weather-badge').classList.contains('is-shown'), null, { timeout: 5000 });
  const badge = () => page.evaluate(() => {
    const r = document.getElementById('desktop-weather-badge').getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2, w: r.width, text: document.getElementById('desktop-weather-temp').textContent };
  });
  const at = await badge();
  save('weather-badge.png', await page.screenshot({ omitBackground: true }));
  assert.equal(at.text, '-2°');
  assert.ok(at.w >= 40, `badge width ${at.w}`);
  await page.mouse.move(at.x, at.y);
  await page.mouse.down();
  for (let i = 1; i <= 6; i += 1) await page.mouse.move(at.x + 10 * i, at.y + 8 * i);
  await page.mouse.up();
  await page.waitForTimeout(700);
  const moved = await badge();
  const stored = await page.evaluate(() => window.__zorvDesktop.settings.widgetPositions.weather);
  assert.ok(Math.abs(moved.x - (at.x + 60)) <= 3 && Math.abs(moved.y - (at.y + 48)) <= 3, `dropped: ${JSON.stringify({ at, moved })}`);
  assert.ok(stored && Math.abs(stored.x * 420 - moved.x) <= 2, `stored ${JSON.stringify(stored)}`);
  save('weather-badge-dragged.png', await page.screenshot({ omitBackground: true }));
  await page.mouse.click(moved.x, moved.y, { button: 'right' });
  await page.waitForTimeout(700);
  const back = await badge();
  assert.ok(Math.abs(back.x - at.x) <= 3 && Math.abs(back.y - at.y) <= 3, `back in its automatic place: ${JSON.stringify({ at, back })}`);
  assert.deepEqual(errors, []);
});

test('typing earns stars on the badge: the grouped count, the progress star and the pop', async (t) => {
  const page = await env.browser.newPage({ viewport: { width: 420, height: 330 } });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  t.after(() => page.close());
  await page.addInitScript(() => {
    localStorage.setItem('pawvella_shop_v1', JSON.stringify({ version: 3, stars: 1234, lifetimeStars: 1300, actionProgress: 98 }));
    localStorage.setItem('pawvella_config_v1', JSON.stringify({ showStarBadge: true, updatedAt: 1 }));
  });
  await page.goto(`${env.server.url}/desktop.html`);
  await page.waitForFunction(() => window.__zorvDesktop && window.__zorvDesktop.renderer && window.__zorvDesktop.renderer.active, null, { timeout: 15000 });
  await waitForPageState(page, () => window.__zorvDesktop.starBadgeShown && document.getElementById('desktop-star-count').textContent === '1,234', null,
    { timeoutMs: 10000, what: 'the badge with the stored stars', describe: () => page.evaluate(() => document.getElementById('desktop-star-count').textContent) });
  const after = await page.evaluate(async () => {
    const d = window.__zorvDesktop;
    const badge = document.getElementById('desktop-star-badge');
    // The pop lasts 440 ms, shorter than a few frames of software GL: watch for it rather than sample it.
    let popped = false;
    const watch = new MutationObserver(() => { popped = popped || badge.classList.contains('is-pop'); });
    watch.observe(badge, { attributes: true, attributeFilter: ['class'] });
    // The rising star and the celebration's burst remove themselves within 1.6 s: noted as they come.
    window.__starEffects = new Set();
    new MutationObserver((records) => {
      for (const r of records) for (const n of r.addedNodes) if (n.classList) for (const c of n.classList) if (c.startsWith('pavo-star')) window.__starEffects.add(c);
    }).observe(document.body, { childList: true, subtree: true });
    for (const code of ['KeyA', 'KeyS', 'KeyD']) {
      d.sm.keyDown(code, code.slice(3), performance.now());
      await new Promise((r) => setTimeout(r, 60));
      d.sm.keyUp(code, performance.now());
      await new Promise((r) => setTimeout(r, 60));
    }
    watch.disconnect();
    return {
      text: document.getElementById('desktop-star-count').textContent, pop: popped,
      stars: d.shop.stars, progress: d.shop.actionProgress, keys: d.shop.lifetimeKeystrokes,
      rect: (({ left, top, width, height }) => ({ left, top, width, height }))(badge.getBoundingClientRect()),
    };
  });
  assert.deepEqual([after.text, after.stars, after.progress, after.keys, after.pop], ['1,235', 1235, 1, 3, true]);
  await waitForPageState(page, () => window.__starEffects.has('pavo-star-float') && window.__starEffects.has('pavo-star-burst-dot'), null,
    { timeoutMs: 10000, what: 'the rising star and the celebration over the pet', describe: () => page.evaluate(() => [...window.__starEffects].join(' ')) });
  assert.ok(after.rect.width > 30 && after.rect.height > 16 && after.rect.left >= 0 && after.rect.left + after.rect.width <= 420, JSON.stringify(after.rect));
  save('star-badge.png', await page.screenshot({ omitBackground: true }));
  // The pop's 440 ms timer runs on a page whose frames are drawn in software: it may fire late, not never.
  await page.waitForFunction(() => !document.getElementById('desktop-star-badge').classList.contains('is-pop'), null, { timeout: 5000 });
  const hidden = await page.evaluate(() => {
    window.__zorvDesktop.edgeDock('left');
    return getComputedStyle(document.getElementById('desktop-star-badge')).display;
  });
  assert.equal(hidden, 'none', 'hidden while docked');
  assert.deepEqual(errors, []);
});

test('the star badge is dragged like the other widgets, and the click after the drag is swallowed', async (t) => {
  const page = await env.browser.newPage({ viewport: { width: 420, height: 330 } });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  t.after(() => page.close());
  await page.addInitScript(() => localStorage.setItem('pawvella_config_v1', JSON.stringify({ showStarBadge: true, updatedAt: 1 })));
  await page.goto(`${env.server.url}/desktop.html`);
  await page.waitForFunction(() => window.__zorvDesktop && window.__zorvDesktop.starBadgeShown, null, { timeout: 15000 });
  await page.waitForTimeout(300);
  const at = await page.evaluate(() => {
    document.getElementById('desktop-star-badge').addEventListener('click', () => { window.__clicks = (window.__clicks || 0) + 1; });
    const r = document.getElementById('desktop-star-badge').getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  });
  await page.mouse.move(at.x, at.y);
  await page.mouse.down();
  for (let i = 1; i <= 6; i += 1) await page.mouse.move(at.x - 12 * i, at.y + 10 * i);
  await page.mouse.up();
  await page.waitForTimeout(600);
  const after = await page.evaluate(() => ({ pos: window.__zorvDesktop.settings.widgetPositions.star, clicks: window.__clicks || 0 }));
  assert.ok(after.pos && Math.abs(after.pos.x * 420 - (at.x - 72)) <= 3 && Math.abs(after.pos.y * 330 - (at.y + 60)) <= 3,
    `stored where dropped: ${JSON.stringify({ at, after })}`);
  assert.equal(after.clicks, 0, 'the click after the drag reaches no listener');
  assert.deepEqual(errors, []);
});

test('the lock button and the badges sit above the stage canvas, so the pointer reaches them', async (t) => {
  const { page } = await openPetPage(t);
  const hits = await page.evaluate(() => {
    const btn = document.getElementById('desktop-lock-toggle-btn');
    btn.hidden = false;
    const badge = document.getElementById('desktop-weather-badge');
    Object.assign(badge.style, { left: '200px', top: '150px', width: '64px', height: '26px' });
    badge.classList.add('is-shown');
    const at = (el) => {
      const r = el.getBoundingClientRect();
      const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
      return !!hit && el.contains(hit);
    };
    return { lock: at(btn), badge: at(badge) };
  });
  assert.deepEqual(hits, { lock: true, badge: true });
});

test('a pen on a tablet moves the pet to the desk tablet; typing four plain keys hands it back', async (t) => {
  const { page, errors } = await openPetPage(t);
  await page.waitForTimeout(400);
  const drawing = await page.evaluate(async () => {
    const d = window.__zorvDesktop;
    const t0 = performance.now();
    d.tablet.handlePointerMove({ x: 700, y: 400, screenW: 1440, screenH: 900, isTablet: true }, t0);
    d.tablet.handlePointerButton('mouse_down', 'left', { x: 720, y: 420, screenW: 1440, screenH: 900, isTablet: true }, t0 + 20);
    await new Promise((r) => setTimeout(r, 2500));
    return { active: d.sm.tablet.active, penDown: d.sm.tablet.penDown, snapshot: d.snapshot().tablet };
  });
  save('tablet-pen.png', await page.screenshot({ omitBackground: true }));
  assert.deepEqual(drawing, {
    active: true, penDown: true, snapshot: { mode: 'auto', active: true, hardwareDetected: true, previewOverride: false, penDown: true },
  });
  const typed = await page.evaluate(() => {
    const d = window.__zorvDesktop;
    const t1 = performance.now() + 3000;
    d.tablet.handlePointerButton('mouse_up', 'left', { isTablet: true }, t1);
    for (const [i, code] of ['KeyA', 'KeyS', 'KeyO', 'KeyU'].entries()) d.tablet.handleKeyboardInput(code, {}, t1 + 2000 + 100 * i);
    return d.sm.tablet.active;
  });
  assert.equal(typed, false);
  assert.deepEqual(errors, []);
});

// The pet page inside a scripted shell: commands answer null, events are fired as the bridge delivers them.
function installFakeShell() {
  window.__log = [];
  window.__handlers = {};
  window.__PAWVELLA_SHELL__ = {
    invoke(cmd, args) {
      window.__log.push({ cmd, args: args ?? null });
      return Promise.resolve(null);
    },
    listen(event, handler) {
      (window.__handlers[event] ||= []).push(handler);
      return Promise.resolve(() => {});
    },
    emit: () => Promise.resolve(),
    emitTo(label, event, payload) {
      window.__log.push({ emitTo: label, event, text: JSON.stringify(payload) });
      return Promise.resolve();
    },
    getCurrentWindow: () => ({ label: 'pet' }),
  };
  window.__fire = (event, payload, source) => (window.__handlers[event] || []).forEach((fn) => fn({ event, payload, source }));
}

// Crown-gold pixels above the desk (the keyboard's accent key is gold too): the cat's signature crown.
const crownPixels = (png) => {
  const { data, width, height } = decodePng(png);
  let n = 0;
  for (let i = 0; i < Math.floor(height * 0.55) * width * 4; i += 4) {
    const [r, g, b] = [data[i], data[i + 1], data[i + 2]];
    if (data[i + 3] > 200 && r >= 200 && g >= 150 && g <= 215 && b <= 90 && r - b >= 140) n += 1;
  }
  return n;
};

test('the shop window\'s requests: a redeem answered, the crown equipped and drawn, a preview shown and ended', async (t) => {
  const page = await env.browser.newPage({ viewport: { width: 420, height: 330 } });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  t.after(() => page.close());
  await page.addInitScript(installFakeShell);
  await page.addInitScript(() => localStorage.setItem('pawvella_shop_v1', JSON.stringify({ version: 3, stars: 100, lifetimeStars: 100 })));
  await page.goto(`${env.server.url}/desktop.html`);
  await page.waitForFunction(() => window.__zorvDesktop && window.__zorvDesktop.renderer && window.__zorvDesktop.renderer.active
    && (window.__handlers['shop-equip'] || []).length > 0, null, { timeout: 20000 });
  const plain = await page.screenshot({ omitBackground: true });
  save('outfit-headphones.png', plain);
  await page.evaluate(() => {
    // The celebration's burst removes itself within 1.2 s: noted as it comes.
    window.__bursts = 0;
    new MutationObserver((records) => {
      for (const r of records) for (const n of r.addedNodes) if (n.classList && n.classList.contains('pavo-star-burst-dot')) window.__bursts += 1;
    }).observe(document.body, { childList: true, subtree: true });
    window.__fire('shop-redeem', { accessoryId: 'star_clip', equip: false }, 'shop');
    window.__fire('shop-equip', { species: 'cat', accessoryId: 'glasses' }, 'shop');
    window.__fire('shop-equip', { species: 'cat', accessoryId: 'wizard_hat' }, 'fishing');
  });
  const answers = await waitForPageState(page, () => {
    const sent = window.__log.filter((e) => e.emitTo === 'shop' && e.event.startsWith('shop-')).map((e) => `${e.event} ${e.text}`);
    return sent.length >= 2 && sent;
  }, null, { timeoutMs: 10000, what: 'the shop\'s answers' });
  // A purchase is answered once its save settled; the equip that followed it needs no wait.
  assert.deepEqual(answers, [
    'shop-equip-result {"ok":true,"species":"cat","scene":"normal","slot":"head","accessoryId":"glasses"}',
    'shop-redeem-result {"ok":true,"equipped":false,"reason":null,"accessoryId":"star_clip","stars":70}',
  ]);
  await waitForPageState(page, () => window.__bursts > 0, null, { timeoutMs: 10000, what: 'the purchase\'s celebration over the pet' });
  const crown = await shotUntil(page, (png) => crownPixels(png) > 150, { what: 'the crown drawn' });
  save('outfit-crown.png', crown);
  const saved = await page.evaluate(() => {
    const last = window.__log.filter((e) => e.cmd === 'save_shop_state').at(-1);
    return JSON.parse(last.args.payload).equippedBySpecies.cat.head;
  });
  assert.equal(saved, 'glasses', 'the equipped crown is what the page saves');
  assert.ok(crownPixels(crown) > 150 && crownPixels(plain) < 20, `crown pixels: ${crownPixels(plain)} before, ${crownPixels(crown)} after`);
  await page.evaluate(() => window.__fire('shop-preview', { accessoryId: 'retro', color: '#d23c3c' }, 'shop'));
  const previewShot = await shotUntil(page, (png) => crownPixels(png) < 20, { what: 'the preview drawn' });
  save('outfit-preview-retro.png', previewShot);
  assert.ok(crownPixels(previewShot) < 20, 'the preview replaces the crown');
  await page.evaluate(() => window.__fire('secondary-windows-changed', { shop: true }, null));
  await page.evaluate(() => window.__fire('secondary-windows-changed', { shop: false }, null));
  const ended = await shotUntil(page, (png) => crownPixels(png) > 150, { what: 'the crown back' });
  assert.ok(crownPixels(ended) > 150, 'the shop closed: the crown is back');
  assert.deepEqual(errors, []);
});

// Waits for the notes badge (made once the renderer runs) in `mode`: 'due', 'pill' or 'hidden'.
const notesMode = (page, mode, what) => waitForPageState(page, (m) => {
  const badge = window.__zorvDesktop && window.__zorvDesktop.notesBadge;
  return badge && badge.mode === m;
}, mode, { timeoutMs: 15000, what, describe: () => page.evaluate(() => `mode ${(window.__zorvDesktop?.notesBadge || {}).mode}`).catch(() => '') });

// Notes in local storage, as the page keeps them outside the shell: two due, one not. Opened once the page
// shows the due card (booting the page on a loaded machine takes long, and the badge shows the card only
// once it has read the notes).
async function openWithNotes(t, width) {
  const page = await env.browser.newPage({ viewport: { width, height: 330 } });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  t.after(() => page.close());
  await page.addInitScript(() => {
    if (sessionStorage.getItem('seeded')) return;
    sessionStorage.setItem('seeded', '1');
    const t0 = Date.now();
    const note = (id, text, extra) => ({ id, text, status: 'active', createdAt: t0 - 600000, updatedAt: t0 - 600000, ...extra });
    localStorage.setItem('pawvella_notes_v1', JSON.stringify({ version: 1, revision: 2, updatedAt: t0 - 600000, notes: [
      note('a', '打电话预约猫咪体检和疫苗', { remindAt: t0 - 5000 }), note('b', '清理猫砂', { remindAt: t0 - 3000 }), note('c', '买猫粮', {}),
    ] }));
  });
  await page.goto(`${env.server.url}/desktop.html`, { waitUntil: 'commit' });
  await notesMode(page, 'due', 'the due card');
  return { page, errors };
}

test('the notes badge: a compact due card on a narrow window, no card while locked, the card dragged and reset', async (t) => {
  const narrow = await openWithNotes(t, 260);
  const texts = await narrow.page.evaluate(() => ['text', 'more', 'done', 'snooze'].map((k) => document.getElementById(`desktop-notes-due-${k}`).textContent));
  assert.deepEqual(texts, ['打电话预约猫咪体检和…', '+1', '✓', '+10m']);
  const fits = await narrow.page.evaluate(() => {
    const card = document.getElementById('desktop-notes-due').getBoundingClientRect();
    return [...document.querySelectorAll('#desktop-notes-due button')].every((b) => {
      const r = b.getBoundingClientRect();
      return r.height < 24 && r.left >= card.left && r.right <= card.right + 0.5;
    }) && card.right <= innerWidth && card.left >= 0;
  });
  assert.equal(fits, true, 'the buttons stay on one line inside the card, the card inside the window');
  await narrow.page.waitForTimeout(300);
  save('notes-due-compact.png', await narrow.page.screenshot({ omitBackground: true }));

  // Locked click-through: no card, and the pill stops taking the pointer; unlocked the card is back.
  const { page, errors } = await openWithNotes(t, 420);
  await page.evaluate(() => window.__zorvDesktop.applyConfig({ lockClickThrough: true }));
  await notesMode(page, 'pill', 'the pill while locked');
  assert.equal(await page.evaluate(() => document.getElementById('desktop-notes-badge').classList.contains('is-interactive')), false);
  await page.evaluate(() => window.__zorvDesktop.applyConfig({ lockClickThrough: false }));
  await notesMode(page, 'due', 'the due card unlocked');
  const badge = () => page.evaluate(() => {
    const r = document.getElementById('desktop-notes-due-text').getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2, title: document.getElementById('desktop-notes-badge').title };
  });
  const at = await badge();
  assert.equal(at.title, '手账笔记本 · 3条待办（点击打开动物便签 · 可拖动位置');
  await page.mouse.move(at.x, at.y);
  await page.mouse.down();
  for (let i = 1; i <= 6; i += 1) await page.mouse.move(at.x + 8 * i, at.y + 10 * i);
  await page.mouse.up();
  // The drop stores the card's place; the card is laid out there and says how to reset it.
  const stored = await waitForPageState(page, () => (window.__zorvDesktop.settings.widgetPositions || {}).notes, null,
    { timeoutMs: 3000, what: 'the dropped card\'s place stored' });
  assert.ok(stored.x > 0 && stored.y > 0, `stored ${JSON.stringify(stored)}`);
  await waitForPageState(page, (was) => document.getElementById('desktop-notes-badge').title !== was, at.title,
    { timeoutMs: 3000, what: 'the dropped card\'s title' });
  const moved = await badge();
  assert.equal(moved.title, '手账笔记本 · 3条待办（点击打开动物便签 · 可拖动（右键恢复默认）');
  await page.mouse.click(moved.x, moved.y, { button: 'right' });
  await waitForPageState(page, () => !('notes' in (window.__zorvDesktop.settings.widgetPositions || {})), null,
    { timeoutMs: 3000, what: 'the card\'s place reset' });
  const toast = await page.evaluate(() => document.getElementById('desktop-root').textContent);
  assert.ok(toast.includes('便签图标已恢复自动排布'), toast);
  assert.deepEqual(errors, []);
});

test('a first start without a shop state wears the headphone style of the stored settings; a later start keeps the shop', async (t) => {
  const page = await env.browser.newPage({ viewport: { width: 420, height: 330 } });
  t.after(() => page.close());
  await page.goto(`${env.server.url}/desktop.html`);
  await page.waitForFunction(() => window.__zorvDesktop && window.__zorvDesktop.renderer && window.__zorvDesktop.renderer.active, null, { timeout: 15000 });
  const key = 'pawvella_config_v1';
  const boot = async (shop) => {
    await page.evaluate(([k, s]) => {
      const settings = JSON.parse(localStorage.getItem(k));
      localStorage.clear();
      localStorage.setItem(k, JSON.stringify({ ...settings, headphoneStyle: 'retro' }));
      if (s) localStorage.setItem('pawvella_shop_v1', JSON.stringify(s));
    }, [key, shop]);
    await page.reload();
    await page.waitForFunction(() => window.__zorvDesktop && window.__zorvDesktop.renderer && window.__zorvDesktop.renderer.active, null, { timeout: 15000 });
    return page.evaluate(() => window.__zorvDesktop.shop.equippedBySpecies.cat.head);
  };
  assert.equal(await boot(null), 'retro', 'no shop state: the stored style is worn');
  assert.equal(await boot({ version: 3, stars: 5, equippedBySpecies: { cat: { head: 'classic' } } }), 'classic', 'a stored shop state wins');
});

test('the recap window\'s requests are taken from the recap window only', async (t) => {
  const page = await env.browser.newPage({ viewport: { width: 420, height: 330 } });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  t.after(() => page.close());
  await page.addInitScript(installFakeShell);
  await page.goto(`${env.server.url}/desktop.html`);
  await page.waitForFunction(() => (window.__handlers['recap-update-meta'] || []).length > 0, null, { timeout: 20000 });
  const sent = await page.evaluate(async () => {
    const today = new Date();
    const dateKey = `${today.getFullYear()}-${String(today.getMonth() + 1).padStart(2, '0')}-${String(today.getDate()).padStart(2, '0')}`;
    const count = () => ({
      saves: window.__log.filter((e) => e.cmd === 'save_activity_state').length,
      updates: window.__log.filter((e) => e.emitTo === 'recap' && e.event === 'activity-state-updated').length,
    });
    const settle = () => new Promise((r) => setTimeout(r, 100));
    await settle();
    const before = count();
    window.__fire('recap-update-meta', { dateKey, note: '别人写的' }, 'shop');
    window.__fire('recap-request-sync', { source: 'recap_init' }, 'fishing');
    await settle();
    const foreign = count();
    window.__fire('recap-update-meta', { dateKey, note: '写完了' }, 'recap');
    await settle();
    const own = count();
    window.__fire('recap-request-sync', { source: 'recap_init' }, 'recap');
    await settle();
    return { before, foreign, own, synced: count() };
  });
  assert.deepEqual(sent.foreign, sent.before, 'nothing saved or sent for another window');
  assert.equal(sent.own.saves, sent.before.saves + 1, 'the recap window\'s note is saved');
  assert.ok(sent.synced.updates > sent.own.updates, 'the recap window\'s sync request is answered');
  assert.deepEqual(errors, []);
});
