// The update sheet, the changelog and community card, the weather card and the icons in Chromium,
// driven through a scripted shell; screenshots are written for review.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { tmpdir } from 'node:os';
import { useFixtureBrowser } from '../lib/fixture-browser.mjs';

const env = useFixtureBrowser();
const shots = process.env.PAWVELLA_SCREENSHOT_DIR || join(tmpdir(), 'pawvella-system-sheets');
mkdirSync(shots, { recursive: true });

// A shell whose commands answer from window.__answers and that records every call and event.
function installFakeShell() {
  window.__calls = [];
  window.__answers = {};
  window.__PAWVELLA_SHELL__ = {
    invoke(cmd, args) {
      window.__calls.push({ cmd, args: args ?? null });
      const answer = window.__answers[cmd];
      if (answer && answer.reject !== undefined) return Promise.reject(answer.reject);
      if (answer === 'hold') return new Promise(() => {});
      return Promise.resolve(answer === undefined ? null : answer);
    },
    listen: () => Promise.resolve(() => {}),
    emit: (event, payload) => { window.__calls.push({ emit: event, payload }); return Promise.resolve(); },
    emitTo: (label, event, payload) => { window.__calls.push({ emitTo: label, event, payload }); return Promise.resolve(); },
    getCurrentWindow: () => ({ label: 'settings' }),
  };
}

async function openHost(shell = true) {
  const page = await env.browser.newPage({ viewport: { width: 1100, height: 760 } });
  const errors = [];
  page.on('pageerror', (err) => errors.push(err.message));
  if (shell) await page.addInitScript(installFakeShell);
  await page.goto(`${env.server.url}/system-sheets.html`);
  await page.waitForFunction(() => window.systemSheetsReady === true);
  return { page, errors };
}

const record = { hasUpdate: true, currentVersion: '2.0.0', latestVersion: '2.0.1', notes: '<img src=x onerror=alert(1)> 修复与优化', pubDate: null, canAutoInstall: true, fallbackUrl: 'https://pawvella.app/download' };

test('the update sheet shows the release, its progress and its errors', async () => {
  const { page, errors } = await openHost();
  try {
    await page.evaluate((r) => { window.__answers.check_app_update = r; window.__answers.install_app_update = 'hold'; }, record);
    await page.click('#s-btn-check-update');
    await page.waitForSelector('#s-update-modal:not(.is-hidden)');
    assert.equal(await page.textContent('#s-update-badge'), '发现 v2.0.1 · 立即更新');
    assert.equal(await page.textContent('#s-upd-next-ver'), 'v2.0.1');
    assert.equal(await page.textContent('#s-upd-notes'), '<img src=x onerror=alert(1)> 修复与优化', 'notes are text');
    assert.equal(await page.$('#s-upd-notes img'), null);

    await page.click('#s-btn-install-update');
    await page.waitForFunction(() => window.__calls.some((c) => c.cmd === 'install_app_update'));
    const order = await page.evaluate(() => window.__calls.filter((c) => c.emitTo || c.cmd === 'install_app_update'));
    assert.deepEqual(order[0], { emitTo: 'pet', event: 'pet-action', payload: { action: 'flush_shop_state' } });
    assert.equal(order[1].cmd, 'install_app_update');
    assert.equal(await page.isDisabled('#s-update-modal-close'), true);

    const show = (p) => page.evaluate((x) => window.systemSheets.update.applyUpdateProgress(x), p);
    await show({ stage: 'downloading', downloaded: 5242880, total: 10485760, percent: 50, message: null });
    assert.equal(await page.textContent('#s-upd-progress-label'), '正在下载 (5.0 MB / 10.0 MB)');
    assert.equal(await page.textContent('#s-btn-install-update'), '下载中 50%…');
    await page.screenshot({ path: join(shots, 'update-sheet-downloading.png') });
    await show({ stage: 'downloading', downloaded: 3145728, total: null, percent: null, message: null });
    assert.equal(await page.textContent('#s-upd-progress-label'), '已下载 3.0 MB');
    assert.equal(await page.textContent('#s-upd-progress-pct'), '…');
    await show({ stage: 'downloading', downloaded: 1, total: 1, percent: 150, message: null });
    assert.equal(await page.textContent('#s-upd-progress-pct'), '100%');
    assert.equal(await page.evaluate(() => document.getElementById('s-upd-progress-fill').style.width), '100%');

    await page.click('#s-update-modal', { position: { x: 5, y: 5 } });
    assert.equal(await page.isVisible('#s-update-modal'), true, 'busy: the backdrop does not close it');
    await page.evaluate(() => window.systemSheets.update.openUpdateModal());
    assert.equal(await page.isDisabled('#s-btn-install-update'), true, 'reopening while busy keeps the state');

    await show({ stage: 'error', downloaded: 0, total: null, percent: null, message: '更新安装失败：the update was signed with another key' });
    assert.equal(await page.textContent('#s-upd-msg'), '更新安装失败：the update was signed with another key');
    assert.equal(await page.textContent('#s-btn-install-update'), '重试下载并安装');
    await page.screenshot({ path: join(shots, 'update-sheet-error.png') });
    await page.click('#s-update-modal .card');
    assert.equal(await page.isVisible('#s-update-modal'), true, 'a click on the card keeps it open');
    await page.click('#s-update-modal', { position: { x: 5, y: 5 } });
    assert.equal(await page.isVisible('#s-update-modal'), false);

    await page.evaluate(() => { window.__answers.check_app_update = { ...window.__answers.check_app_update, hasUpdate: false }; });
    await page.click('#s-btn-check-update');
    await page.waitForFunction(() => document.getElementById('s-btn-check-update').textContent === '已最新');
    assert.equal(await page.isVisible('#s-update-badge'), false, 'no update hides the badge');
    await page.evaluate(() => { window.__answers.check_app_update = { reject: '检查更新失败：x' }; });
    await page.click('#s-btn-check-update');
    await page.waitForFunction(() => document.getElementById('s-update-badge').textContent === '检查失败 · 官网下载');
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});

test('the changelog renders once, its dot remembers the version, and the group number copies', async () => {
  const { page, errors } = await openHost();
  try {
    await page.evaluate(() => localStorage.clear());
    await page.reload();
    await page.waitForFunction(() => window.systemSheetsReady === true);
    assert.equal(await page.isVisible('#s-ver-dot'), true, 'a fresh profile shows the dot');
    await page.click('#s-btn-changelog');
    assert.equal(await page.isVisible('#s-ver-dot'), false);
    assert.equal(await page.locator('#s-changelog-list .cl-release').count(), 27);
    await page.screenshot({ path: join(shots, 'changelog-sheet.png') });
    await page.click('#s-changelog-list');
    assert.equal(await page.isVisible('#s-changelog-modal'), true);
    await page.click('#s-changelog-modal', { position: { x: 5, y: 5 } });
    await page.click('#s-btn-changelog');
    assert.equal(await page.evaluate(() => window.systemSheets.record.renders), 1, 'rendered once');
    await page.click('#s-btn-changelog-guide');
    assert.deepEqual(await page.evaluate(() => window.systemSheets.record.opened.at(-1)), ['https://pawvella.app/guide.html', './guide.html']);
    await page.click('#s-changelog-close');
    await page.reload();
    await page.waitForFunction(() => window.systemSheetsReady === true);
    assert.equal(await page.isVisible('#s-ver-dot'), false, 'still seen after a reload');

    assert.equal(await page.isVisible('#s-community-dot'), true);
    await page.click('#s-btn-community-group');
    assert.equal(await page.isVisible('#s-community-dot'), false);
    const group = await page.textContent('#s-community-qq-code');
    assert.match(group, /^\d+$/);
    await page.evaluate(() => {
      // The clipboard is refused: the hidden text area's copy must still be tried.
      navigator.clipboard.writeText = () => Promise.reject(new Error('denied'));
      window.__copies = 0;
      const real = document.execCommand.bind(document);
      document.execCommand = (cmd) => { if (cmd === 'copy') { window.__copies += 1; return true; } return real(cmd); };
    });
    await page.click('#s-btn-copy-community-qq');
    await page.click('#s-btn-copy-community-qq');
    assert.equal(await page.evaluate(() => window.__copies), 2);
    assert.equal(await page.textContent('#s-btn-copy-community-qq'), `已复制群号 ${group} ✓`);
    assert.equal(await page.evaluate(() => window.systemSheets.record.toasts.at(-1)[1]), 3000);
    await page.screenshot({ path: join(shots, 'community-card.png') });
    await page.click('#s-community-modal-close');
    assert.equal(await page.textContent('#s-btn-copy-community-qq'), `复制群号 ${group}`, 'closing restores the label at once');
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});

test('the weather card and every icon', async () => {
  const { page, errors } = await openHost(false);
  try {
    await page.evaluate(() => window.systemSheets.showWeather({ loading: false, error: '超时', data: { source: 'city', city: '<b>哈尔滨</b>', tempC: -18, feelsLikeC: -25, humidity: 62, condition: '大雪', icon: 'snow' } }, { weatherEnabled: true, showWeatherBadge: true }));
    assert.equal(await page.textContent('#w-main'), '<b>哈尔滨</b> · -18°C 大雪');
    assert.equal(await page.textContent('#w-sub'), '体感 -25° · 湿度 62% · 手动城市 · 刷新失败');
    assert.equal(await page.locator('#w-icon svg.weather-svg-icon').getAttribute('width'), '22');
    assert.equal(await page.locator('#icon-gallery svg').count(), 10);
    await page.screenshot({ path: join(shots, 'weather-card-and-icons.png'), clip: { x: 0, y: 40, width: 1100, height: 320 } });
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});
