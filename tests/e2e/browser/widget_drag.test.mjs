// The widget drag controller with real pointer input in Chromium: click or drag by the 5 px threshold, the
// click swallowed after a drag, blur putting the widget back, a button-less move committing, the clamp to
// the visible stage, and the right-click reset only for moved widgets.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useFixtureBrowser } from '../lib/fixture-browser.mjs';

const env = useFixtureBrowser();

async function open() {
  const page = await env.browser.newPage({ viewport: { width: 420, height: 330 } });
  const errors = [];
  page.on('pageerror', (err) => errors.push(err.message));
  await page.goto(`${env.server.url}/widget-drag.html`);
  await page.evaluate(async () => {
    const { createWidgetDragController } = await import('./src/ui/widgetDragController.js?v=3');
    const log = [];
    window.__log = log;
    window.__custom = false;
    const ctrl = createWidgetDragController({
      getStageSize: () => ({ width: 420, height: 330 }), boundsEl: document.getElementById('bounds'),
      getViewportInsets: () => ({ clipLeft: 0, clipRight: 40, clipTop: 0, clipBottom: 0 }),
      setPointerPressed: (v) => log.push(['pressed', v]), onDragStart: (id) => log.push(['start', id]),
      onDragEnd: (id, centre, rect) => log.push(['end', id, centre, rect.left, rect.top]),
      onDragCancel: (id) => log.push(['cancel', id]), onReset: (id) => log.push(['reset', id]),
    });
    ctrl.bindWidget('star', document.getElementById('badge'), {
      onClick: () => log.push(['click']), isCustom: () => window.__custom,
    });
    document.getElementById('badge').addEventListener('click', () => log.push(['own-click']));
    document.addEventListener('contextmenu', () => log.push(['page-menu']));
    window.__ctrl = ctrl;
  });
  return { page, errors };
}

const badgeBox = (page) => page.evaluate(() => {
  const b = document.getElementById('badge');
  return [b.style.left, b.style.top];
});
const log = (page) => page.evaluate(() => window.__log.splice(0));

test('4 px is a click; 5 px is a drag whose release swallows the click, and the place is stored', async () => {
  const { page, errors } = await open();
  try {
    await page.mouse.move(110, 110);
    await page.mouse.down();
    await page.mouse.move(114, 110);
    await page.mouse.up();
    assert.deepEqual(await log(page), [['pressed', true], ['pressed', false], ['click'], ['own-click']], '4 px');
    await page.mouse.move(110, 110);
    await page.mouse.down();
    await page.mouse.move(115, 110);
    await page.mouse.move(150, 130);
    assert.equal(await page.evaluate(() => document.getElementById('bounds').className), '', 'bounds shown while dragging');
    await page.mouse.up();
    assert.deepEqual(await log(page), [
      ['pressed', true], ['start', 'star'], ['pressed', false], ['end', 'star', { x: 0.4024, y: 0.4091 }, 140, 120],
    ], '5 px: no click after the drag, for none of its listeners; the centre is (140 + 29) / 420, (120 + 15) / 330');
    assert.deepEqual(await badgeBox(page), ['140px', '120px']);
    assert.equal(await page.evaluate(() => document.getElementById('bounds').className), 'is-hidden');
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});

test('a blur puts the widget back; a move with no button commits; the stage clamps it', async () => {
  const { page } = await open();
  try {
    await page.mouse.move(110, 110);
    await page.mouse.down();
    await page.mouse.move(140, 140);
    await page.evaluate(() => window.dispatchEvent(new Event('blur')));
    assert.deepEqual(await log(page), [['pressed', true], ['start', 'star'], ['pressed', false], ['cancel', 'star']]);
    assert.deepEqual(await badgeBox(page), ['100px', '100px'], 'back at the start');
    await page.mouse.up();

    await page.mouse.move(110, 110);
    await page.mouse.down();
    await page.mouse.move(900, 900);
    // The visible stage ends 40 px before the right edge, then the 6 px pad: 420 - 40 - 6 - 58 = 316.
    assert.deepEqual(await badgeBox(page), ['316px', '294px'], 'held inside the visible stage');
    await page.evaluate(() => window.dispatchEvent(new PointerEvent('pointermove', { pointerId: 1, buttons: 0, clientX: 300, clientY: 300 })));
    const entries = await log(page);
    assert.deepEqual(entries.map((e) => e[0]), ['pressed', 'start', 'pressed', 'end'], 'a button-less move ends the drag');
    await page.mouse.up();
  } finally {
    await page.close();
  }
});

test('a right click resets only a moved widget; otherwise the page gets it', async () => {
  const { page } = await open();
  try {
    await page.mouse.click(110, 110, { button: 'right' });
    assert.deepEqual((await log(page)).filter((e) => e[0] !== 'pressed'), [['page-menu']], 'never moved');
    await page.evaluate(() => { window.__custom = true; });
    await page.mouse.click(110, 110, { button: 'right' });
    assert.deepEqual((await log(page)).filter((e) => e[0] !== 'pressed'), [['reset', 'star']], 'moved before');
  } finally {
    await page.close();
  }
});
