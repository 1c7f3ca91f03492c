// The settings page's hotkey recorder in Chromium: real clicks and key presses on the list.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useFixtureBrowser } from '../lib/fixture-browser.mjs';

const env = useFixtureBrowser();

// A shell stand-in that records what the page emits.
function recordEmits() {
  window.__emitted = [];
  window.__PAWVELLA_SHELL__ = {
    invoke: () => Promise.resolve(null),
    listen: () => Promise.resolve(() => {}),
    emit: (event, payload) => { window.__emitted.push([event, payload]); return Promise.resolve(); },
    getCurrentWindow: () => ({ label: 'settings' }),
  };
}

async function openFragment(t) {
  const page = await env.browser.newPage();
  t.after(() => page.close());
  const errors = [];
  page.on('pageerror', (err) => errors.push(err.message));
  t.after(() => assert.deepEqual(errors, [], 'page errors'));
  await page.addInitScript(recordEmits);
  await page.goto(`${env.server.url}/hotkeys-fragment.html`);
  await page.waitForFunction(() => window.__ready === true);
  return page;
}

const button = (page, id) => page.locator(`[data-hotkey-action="${id}"]`);
const rowOf = (page, id) => page.locator('.hotkey-row', { has: button(page, id) });

test('the list shows every action with its combination', async (t) => {
  const page = await openFragment(t);
  assert.equal(await page.locator('.hotkey-row').count(), 13);
  assert.equal(await button(page, 'toggleSettings').textContent(), 'Ctrl+Alt+S');
  assert.equal(await button(page, 'toggleSettings').getAttribute('title'), '点击重新录制快捷键');
  assert.equal(await button(page, 'toggleRecap').textContent(), 'Ctrl+Alt+Q');
  assert.equal(await rowOf(page, 'muteSound').locator('.hotkey-clear').getAttribute('title'), '清空「一键静音」快捷键');
  assert.equal(await rowOf(page, 'muteSound').locator('.hotkey-clear').getAttribute('aria-label'), '清空一键静音快捷键');
  assert.equal(await page.locator('#meta').textContent(), '已开启 · 13 项');
  assert.equal(await page.locator('#enabled').isChecked(), true);
});

test('recording a combination clears the older binding of the same keys', async (t) => {
  const page = await openFragment(t);
  await button(page, 'alwaysOnTop').click();
  assert.equal(await button(page, 'alwaysOnTop').textContent(), '按下组合键…');
  assert.match(await button(page, 'alwaysOnTop').getAttribute('class'), /is-recording/);
  assert.equal(await page.locator('#hint').textContent(), '正在录制「窗口置顶」：请按下组合键（需含 Ctrl/⌘ 或 Alt/⌥），Esc 取消。');

  await page.keyboard.press('Shift+KeyA');
  assert.equal(await page.locator('#hint').textContent(), '快捷键需包含 Ctrl 或 Alt 与主按键（不支持 Win 键、单键或仅 Shift 组合）。');
  assert.match(await page.locator('#hint').getAttribute('class'), /is-err/);
  await page.keyboard.down('Control');  // a modifier alone is ignored
  assert.equal(await page.evaluate(() => window.__controller.isRecording()), true);
  await page.keyboard.press('Alt+KeyQ');
  await page.keyboard.up('Control');

  assert.equal(await page.locator('#hint').textContent(), '已设置「窗口置顶」为 Ctrl+Alt+Q（已自动清空原「今日复盘」冲突绑定）。');
  const pushes = await page.evaluate(() => window.__pushes);
  assert.equal(pushes.length, 1);
  assert.equal(pushes[0].hotkeysEnabled, true);
  assert.equal(pushes[0].hotkeys.alwaysOnTop, 'Mod+Alt+KeyQ');
  assert.equal(pushes[0].hotkeys.toggleRecap, '');
  assert.equal(await button(page, 'toggleRecap').textContent(), '未设置');
  assert.match(await button(page, 'toggleRecap').getAttribute('class'), /is-empty/);
  assert.equal(await rowOf(page, 'toggleRecap').locator('.hotkey-clear').isHidden(), true);
  assert.equal(await page.locator('#meta').textContent(), '已开启 · 12 项');
  assert.deepEqual(await page.evaluate(() => window.__emitted),
    [['hotkey-recording', { active: true }], ['hotkey-recording', { active: false }]]);
});

test('Escape, a click elsewhere and losing the window stop recording without a change', async (t) => {
  const page = await openFragment(t);
  const stops = [
    ['Escape', () => page.keyboard.press('Escape')],
    ['click elsewhere', () => page.locator('#elsewhere').click()],
    ['window blur', () => page.evaluate(() => window.dispatchEvent(new Event('blur')))],
  ];
  for (const [name, stop] of stops) {
    await button(page, 'muteSound').click();
    assert.equal(await page.evaluate(() => window.__controller.isRecording()), true, name);
    await stop();
    assert.equal(await page.evaluate(() => window.__controller.isRecording()), false, name);
    assert.equal(await button(page, 'muteSound').textContent(), 'Ctrl+Alt+M', name);
  }
  assert.deepEqual(await page.evaluate(() => window.__pushes), []);
  assert.equal((await page.evaluate(() => window.__emitted)).length, 6);
});

test('clear, switch off and reset', async (t) => {
  const page = await openFragment(t);
  await rowOf(page, 'toggleNotes').locator('.hotkey-clear').click();
  assert.equal(await page.locator('#hint').textContent(), '已清空「动物便签」快捷键。');
  assert.equal(await page.evaluate(() => window.__config.hotkeys.toggleNotes), '');

  await button(page, 'toggleNotes').click();
  await page.locator('#enabled').uncheck();
  assert.equal(await page.evaluate(() => window.__controller.isRecording()), false, 'unchecking stops recording');
  assert.equal(await page.locator('#meta').textContent(), '已关闭');
  assert.match(await page.locator('#list').getAttribute('class'), /is-disabled/);

  await page.locator('#reset').click();
  assert.equal(await page.locator('#hint').textContent(), '已恢复全部 13 项默认全局快捷键。');
  const last = await page.evaluate(() => window.__pushes.at(-1));
  assert.equal(last.hotkeysEnabled, true);
  assert.equal(last.hotkeys.toggleNotes, 'Mod+Alt+KeyN');
  assert.equal(last.hotkeys.toggleRecap, 'Mod+Alt+KeyJ');
  assert.equal(await page.locator('#meta').textContent(), '已开启 · 13 项');
});
