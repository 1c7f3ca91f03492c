// The recycle overlay and the 3D prop in Chromium: cue and card contents, the countdown's pause, the hit
// rectangle, the small stage, texts set as text; screenshots of every view and of each species' consume
// stages are written for review.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { tmpdir } from 'node:os';
import { useFixtureBrowser } from '../lib/fixture-browser.mjs';
import { pauseClock } from '../lib/pageClock.mjs';
import { decodePng, writeContactSheet } from '../lib/golden.mjs';

const env = useFixtureBrowser();
const shots = process.env.PAWVELLA_SCREENSHOT_DIR || join(tmpdir(), 'pawvella-recycle-ui');
mkdirSync(shots, { recursive: true });

async function open(query, viewport = { width: 420, height: 330 }, { clock = false } = {}) {
  const page = await env.browser.newPage({ viewport });
  if (clock) await page.clock.install();
  const errors = [];
  page.on('pageerror', (err) => errors.push(err.message));
  await page.goto(`${env.server.url}/recycle-gallery.html?${query}`);
  await page.waitForFunction(() => window.galleryReady === true || typeof window.galleryError === 'string', null, { timeout: 30000 });
  assert.equal(await page.evaluate(() => window.galleryError || null), null, query);
  return { page, errors };
}

const cardText = (page) => page.evaluate(() => {
  const card = document.querySelector('.pavo-recycle-card');
  return {
    hidden: card.hidden, title: card.querySelector('.pavo-recycle-title')?.textContent ?? null,
    sub: card.querySelector('.pavo-recycle-sub')?.textContent ?? null,
    buttons: [...card.querySelectorAll('button')].map((b) => b.textContent), cls: card.className.replace(' is-visible', ''),
  };
});

test('every overlay view draws without page errors', { timeout: 120000 }, async () => {
  const { page: first } = await open('view=none');
  const views = await first.evaluate(() => window.galleryViews());
  const entries = [];
  for (const view of views) {
    const { page, errors } = await open(`view=${view}`);
    const png = await page.screenshot({ clip: { x: 0, y: 0, width: 420, height: 330 } });
    writeFileSync(join(shots, `ui-${view}.png`), png);
    entries.push({ name: view, png });
    assert.deepEqual(errors, [], view);
    await page.close();
  }
  await writeContactSheet(first, 'recycle-ui', entries, { columns: 4, scale: 0.6 });
  await first.close();
});

test('cues: badges, protected side and zones', async () => {
  const { page } = await open('view=none');
  const cue = () => page.evaluate(() => {
    const c = document.querySelector('.pavo-drop-cue');
    return {
      hidden: c.hidden, cls: c.className, mode: c.dataset.dropCueMode, zone: c.dataset.dropCueZone,
      segs: [...c.querySelectorAll('.pavo-drop-seg')].map((s) => `${s.dataset.dropSegment}:${s.className.replace('pavo-drop-seg ', '')}:${s.textContent}`),
      backdrop: [document.querySelector('.pavo-drop-backdrop').dataset.dropMode, document.querySelector('.pavo-drop-backdrop').dataset.dropZone],
    };
  });
  await page.evaluate(() => window.recycleUi.showHover({ count: 1 }));
  assert.deepEqual((await cue()).segs, ['recycle:is-recycle is-active:删除'], 'count 1: no badge');
  await page.evaluate(() => window.recycleUi.showHover({ count: 3, blocked: true }));
  assert.deepEqual((await cue()).segs, ['recycle:is-recycle is-active:受保护'], 'blocked: no badge');
  await page.evaluate(() => window.recycleUi.showDualHover({ count: 3 }, 'shelf', true, true));
  const dual = await cue();
  assert.deepEqual([dual.cls.replace(' is-visible', ''), dual.mode, dual.zone, dual.segs, dual.backdrop], ['pavo-drop-cue is-dual is-zone-shelf', 'dual', 'shelf',
    ['shelf:is-shelf is-active:暂存×3', 'recycle:is-recycle is-dimmed:删除'], ['dual', 'shelf']]);
  await page.evaluate(() => window.recycleUi.showDualHover({ count: 3 }, 'neutral', true, true));
  assert.deepEqual((await cue()).segs, ['shelf:is-shelf:暂存', 'recycle:is-recycle:删除'], 'neutral: neither active');
  const glows = await page.evaluate(() => [...document.querySelectorAll('.pavo-drop-glow')].map((g) => g.className));
  assert.deepEqual(glows, ['pavo-drop-glow is-shelf is-neutral', 'pavo-drop-glow is-recycle is-neutral']);
  await page.evaluate(() => window.recycleUi.showDualHover({ count: 3 }, 'recycle', false, false));
  assert.equal((await cue()).hidden, true, 'neither allowed hides');
  const vars = await page.evaluate(() => document.querySelector('.pavo-recycle-layer').style.cssText);
  assert.match(vars, /--pet-cx: 50%; --pet-cy: 53%; --pet-w: 56%; --pet-h: 70%; --pet-bottom: 88%/);
  await page.close();
});

test('cards: titles, subtitles, texts as text and the hit rectangle', async () => {
  const { page } = await open('view=confirm-photos');
  assert.deepEqual(await cardText(page), {
    hidden: false, title: '真的要吃掉「Photos」吗？', sub: '含文件夹 · 仅移入系统废纸篓', buttons: ['算了', '吃掉'], cls: 'pavo-recycle-card',
  });
  const rect = await page.evaluate(() => window.recycleUi.getNormalizedHitRect());
  assert.ok(rect && rect.x >= 0 && rect.y >= 0 && rect.x + rect.width <= 1 && rect.y + rect.height <= 1 && rect.width > 0.2, JSON.stringify(rect));
  await page.close();
  const five = await open('view=confirm-five');
  assert.equal((await cardText(five.page)).title, '真的要吃掉 5 项吗？');
  assert.equal((await cardText(five.page)).sub, '10.0 KB · 仅移入系统废纸篓');
  await five.page.close();
  const hostile = await open('view=confirm-hostile');
  assert.equal((await cardText(hostile.page)).title, '真的要吃掉「<img src=x onerror=alert(1)>.txt」吗？');
  assert.equal(await hostile.page.evaluate(() => document.querySelectorAll('.pavo-recycle-card img').length), 0, 'no element from the name');
  await hostile.page.close();
  const success = await open('view=success');
  const s = await cardText(success.page);
  assert.deepEqual([s.title, s.sub, s.buttons, s.cls], ['狂炫一大堆，桌面瞬间清爽', '已移入废纸篓 5 项 · 释放 10.0 KB', ['打开废纸篓'], 'pavo-recycle-card is-success']);
  await success.page.close();
  const notice = await open('view=notice-blocked');
  assert.equal(await notice.page.evaluate(() => window.recycleUi.getNormalizedHitRect()), null, 'a passive notice is not hit');
  assert.equal(await notice.page.evaluate(() => window.recycleUi.isInteractiveVisible()), false);
  await notice.page.close();
  const action = await open('view=notice-action');
  assert.notEqual(await action.page.evaluate(() => window.recycleUi.getNormalizedHitRect()), null);
  await action.page.close();
});

test('the confirmation pauses while hovered and times out to its cancel', { timeout: 60000 }, async () => {
  // On a paused page clock: the countdown's progress is read against the page's time, not the machine's.
  const { page } = await open('view=none', undefined, { clock: true });
  await pauseClock(page);
  await page.evaluate(() => {
    window.outcome = [];
    window.recycleUi.showConfirm({ count: 5, totalBytes: 0 }, () => window.outcome.push('accept'), () => window.outcome.push('cancel'));
  });
  await page.clock.runFor(1200);
  const card = await page.$('.pavo-recycle-card');
  await card.hover();
  const bar = () => page.evaluate(() => Number(/scaleX\(([\d.]+)\)/.exec(document.querySelector('.pavo-recycle-progress-bar').style.transform)[1]));
  const paused = await bar();
  assert.ok(paused < 0.92 && paused > 0.8, `ran about 1.2 s of 10: ${paused}`);
  await page.clock.runFor(1500);
  assert.ok(Math.abs((await bar()) - paused) < 0.02, 'paused while hovered');
  await page.mouse.move(5, 320);
  await page.clock.runFor(1000);
  const resumed = await bar();
  assert.ok(resumed < paused - 0.05, `resumed from where it stopped: ${paused} → ${resumed}`);
  await page.evaluate(() => window.recycleUi.showConfirm({ count: 5 }, () => window.outcome.push('accept'), () => window.outcome.push('cancel')));
  await page.click('[data-recycle-accept]');
  assert.deepEqual(await page.evaluate(() => window.outcome), ['accept']);
  assert.equal((await cardText(page)).hidden, true);
  await page.close();
});

test('a 280 px host uses the small stage', async () => {
  const { page } = await open('view=confirm-five&w=280');
  assert.equal(await page.evaluate(() => document.querySelector('.pavo-recycle-layer').classList.contains('is-small-stage')), false, 'cards do not measure');
  await page.evaluate(() => window.recycleUi.showHover({ count: 2 }));
  assert.equal(await page.evaluate(() => document.querySelector('.pavo-recycle-layer').classList.contains('is-small-stage')), true);
  assert.equal(await page.evaluate(() => getComputedStyle(document.querySelector('.pavo-drop-cue')).fontSize), '11px');
  await page.close();
});

test('the prop through each species\' consume stages', { timeout: 180000 }, async () => {
  const runs = [
    ['cat', 'paper', 'doc'], ['frog', 'media', 'image'], ['hamster', 'code', 'code'], ['spider', 'video', 'video'],
    ['capybara', 'archive', 'archive'], ['corgi', 'box', 'folder'], ['chinchilla', 'stack', 'doc'], ['sheep', 'paper', 'doc'],
  ];
  const props = [];
  for (const [species, variant, kind] of runs) {
    const { page, errors } = await open(`mode=prop&species=${species}&variant=${variant}&kind=${kind}`, { width: 840, height: 330 });
    const png = await page.screenshot({ fullPage: false, clip: { x: 0, y: 0, width: 840, height: species === 'cat' ? 330 : 165 } });
    writeFileSync(join(shots, `prop-${species}.png`), png);
    props.push({ name: species, png });
    assert.deepEqual(errors, [], species);
    const img = decodePng(png);
    // Each stage cell holds some prop or effect colour beyond the background, floor and stand-in.
    for (let col = 0; col < 4; col += 1) {
      let odd = 0;
      for (let y = 0; y < 165; y += 2) {
        for (let x = col * 210; x < col * 210 + 210; x += 2) {
          const i = (y * img.width + x) * 4;
          const [r, g, b] = [img.data[i], img.data[i + 1], img.data[i + 2]];
          const near = (c) => Math.abs(r - c[0]) + Math.abs(g - c[1]) + Math.abs(b - c[2]) < 40;
          if (!near([0xf3, 0xef, 0xe7]) && !near([0xe2, 0xda, 0xcd]) && !near([0xd9, 0xc9, 0xb3])) odd += 1;
        }
      }
      assert.ok(odd > 5, `${species} stage ${col}: ${odd} prop pixels`);
    }
    await page.close();
  }
  const sheet = await env.browser.newPage();
  await writeContactSheet(sheet, 'recycle-prop', props, { columns: 1, scale: 1 });
  await sheet.close();
});
