// The settings console in Chromium against a scripted shell that stands in for the pet page:
// start-up order, the patches controls send, bad values, hidden rendering, backup files and screenshots.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { tmpdir } from 'node:os';
import { useFixtureBrowser } from '../lib/fixture-browser.mjs';

const env = useFixtureBrowser({ pagesFirst: true });
const shots = process.env.PAWVELLA_SCREENSHOT_DIR || join(tmpdir(), 'pawvella-settings');
mkdirSync(shots, { recursive: true });

// Commands answer from window.__answers (a value, {reject}), else fail like a build without them.
function installFakeShell() {
  window.__log = [];
  window.__answers = {};
  window.__handlers = {};
  window.__PAWVELLA_SHELL__ = {
    invoke(cmd, args) {
      window.__log.push({ cmd, args: args ?? null });
      const answer = window.__answers[cmd];
      if (answer === undefined) return Promise.reject(new Error(`command ${cmd} is not available in this build`));
      if (answer && answer.reject !== undefined) return Promise.reject(answer.reject);
      return Promise.resolve(answer);
    },
    listen(event, handler) {
      window.__log.push({ listen: event });
      (window.__handlers[event] ||= []).push(handler);
      return Promise.resolve(() => {});
    },
    emit(event, payload) {
      window.__log.push({ emit: event, payload: payload === undefined ? null : JSON.parse(JSON.stringify(payload)), at: performance.now() });
      return Promise.resolve();
    },
    emitTo: () => Promise.resolve(),
    getCurrentWindow: () => ({ label: 'settings' }),
  };
  window.__fire = (event, payload) => (window.__handlers[event] || []).forEach((fn) => fn({ event, payload }));
}

async function openConsole({ query = '', before = null } = {}) {
  const page = await env.browser.newPage({ viewport: { width: 600, height: 620 } });
  const errors = [];
  page.on('pageerror', (err) => errors.push(err.message));
  page.on('console', (m) => { if (m.type() === 'error' && !/favicon|404/.test(m.text())) errors.push(m.text()); });
  await page.addInitScript(installFakeShell);
  if (before) await page.addInitScript(before);
  await page.goto(`${env.server.url}/settings.html${query}`);
  await page.waitForFunction(() => window.pawvellaSettings && window.__log.some((e) => e.emit === 'pet-action'));
  await page.evaluate(() => window.pawvellaSettings.ready);
  return { page, errors };
}

const emits = (page, name) => page.evaluate((n) => window.__log.filter((e) => e.emit === n).map((e) => e.payload), name);
const clearLog = (page) => page.evaluate(() => { window.__log.length = 0; });
const lastPatch = async (page) => (await emits(page, 'apply-config')).at(-1);

test('start-up asks for the state only once its listener is on, and restores a known tab only', async () => {
  const { page, errors } = await openConsole({ before: () => sessionStorage.setItem('pawvella_settings_active_tab', 'no-such-tab') });
  try {
    const log = await page.evaluate(() => window.__log);
    const listenAt = log.findIndex((e) => e.listen === 'pet-state-update');
    const requestAt = log.findIndex((e) => e.emit === 'pet-action' && e.payload.action === 'request_state');
    assert.ok(listenAt >= 0 && requestAt > listenAt, 'request_state follows the listener');
    const cmds = log.filter((e) => e.cmd).map((e) => e.cmd);
    for (const c of ['load_shop_state', 'get_input_privilege_status', 'get_autostart_status', 'get_game_passthrough_state', 'list_custom_skins', 'list_custom_keyboards']) {
      assert.ok(cmds.includes(c), c);
    }
    assert.equal(await page.getAttribute('.s-tab[data-tab="appearance"]', 'aria-selected'), 'true');
    assert.equal(await page.isVisible('#s-hint-top'), false, 'first tab: no top hint');
    assert.equal(await page.textContent('#s-hint-bottom .s-hint-text'), '继续下滑 · 鼠标指针');
    assert.equal(await page.textContent('#s-tele-progress'), '0/100', 'start values survive failed status reads');
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});

test('each kind of control sends its patch to the pet page', async () => {
  const { page, errors } = await openConsole();
  try {
    const cases = [
      { tab: 'appearance', act: (p) => p.click('.switch-btn[data-key="petOutline"]'), want: { petOutline: false } },
      { tab: 'appearance', act: (p) => p.click('.series-btn[data-series="frog"]'), want: { skin: 'moss_mochi' } },
      { tab: 'appearance', act: (p) => p.fill('input[data-key="petOpacity"]', '50'), want: { petOpacity: 0.5 } },
      { tab: 'appearance', act: (p) => p.click('#temperament-pills .pill[data-value="feisty"]'), want: { petTemperaments: { cat: 'standard', spider: 'standard', frog: 'feisty', corgi: 'gentle', capybara: 'zen', hamster: 'gentle', chinchilla: 'gentle', sheep: 'gentle' }, catTemperament: 'standard' } },
      { tab: 'appearance', act: (p) => p.selectOption('select[data-key="deskThemePreset"]', 'noir_stealth'), want: { deskThemePreset: 'noir_stealth', deskBaseColor: '#141518', deskKeyColor: '#2b2d33', deskAccentColor: '#ff7a45', deskMouseColor: '#25272c' } },
      { tab: 'appearance', act: (p) => p.selectOption('select[data-key="deskThemePreset"]', 'auto'), want: { deskThemePreset: 'auto' } },
      { tab: 'companion', sub: 'focus', act: (p) => p.fill('input[data-key="pomoFocusMin"]', '0').then(() => p.press('input[data-key="pomoFocusMin"]', 'Tab')), want: { pomoFocusMin: 25 } },
      { tab: 'companion', sub: 'focus', act: (p) => p.fill('input[data-key="pomoFocusMin"]', '500').then(() => p.press('input[data-key="pomoFocusMin"]', 'Tab')), want: { pomoFocusMin: 120 }, shows: ['input[data-key="pomoFocusMin"]', '120'] },
      { tab: 'companion', sub: 'focus', act: (p) => p.selectOption('select[data-key="waterIntervalMin"]', '90'), want: { waterIntervalMin: 90 } },
      { tab: 'companion', sub: 'focus', act: (p) => p.click('[data-preset="45-10"]'), want: { pomoFocusMin: 45, pomoBreakMin: 10 } },
      { tab: 'companion', sub: 'focus', act: (p) => p.uncheck('input[data-key="pomoAutoCycle"]'), want: { pomoAutoCycle: false } },
      { tab: 'companion', sub: 'ambiance', act: (p) => p.click('[data-key="snowMode"] .pill[data-value="auto"]'), want: { snowMode: 'auto' } },
      { tab: 'companion', sub: 'ambiance', act: (p) => p.click('.switch-btn[data-key="offWorkEnabled"]'), want: { offWorkEnabled: true } },
      { tab: 'companion', sub: 'ambiance', act: (p) => p.fill('input[data-key="weatherCityOverride"]', '  杭州 ').then(() => p.click('#card-weather .text-line .btn-sm')), want: { weatherCityOverride: '杭州' } },
      { tab: 'audio', act: (p) => p.click('.toggle-btn[data-sound="key"]'), want: { keySoundEnabled: false, soundEnabled: true } },
      { tab: 'interact', sub: 'display', act: (p) => p.click('.toggle-btn[data-key="showKeyChips"]'), want: { showKeyChips: false } },
      { tab: 'interact', sub: 'display', act: (p) => p.click('[data-key="notesPropStyle"] .pill[data-value="spiral"]'), want: { notesPropStyle: 'spiral', notesBadgeEnabled: true } },
      { tab: 'interact', sub: 'behavior', act: (p) => p.click('.toggle-btn[data-key="reduceMotion"]'), want: { reduceMotion: true } },
      { tab: 'window', act: (p) => p.click('[data-key="streamBgPreset"] .pill[data-value="blue"]'), want: { streamBgPreset: 'blue', streamCaptureMode: true } },
      { tab: 'cursor', act: (p) => p.click('[data-key="cursorSkinSize"] .pill[data-value="64"]'), want: { cursorSkinSize: 64 } },
    ];
    for (const c of cases) {
      await page.click(`.s-tab[data-tab="${c.tab}"]`);
      if (c.sub) await page.click(`#panel-${c.tab} .panel-subtab-btn[data-subtab="${c.sub}"]`);
      await clearLog(page);
      await c.act(page);
      assert.deepEqual(await lastPatch(page), c.want, JSON.stringify(c.want));
      if (c.shows) assert.equal(await page.inputValue(c.shows[0]), c.shows[1], 'the field shows the clamped value');
    }
    await page.click('.s-tab[data-tab="appearance"]');
    await page.click('.series-btn[data-series="capybara"]');
    await clearLog(page);
    assert.equal(await page.isVisible('#temperament-pills'), false, 'capybara: locked');
    assert.equal(await page.textContent('#mood-summary'), '佛系淡定');
    await page.$eval('#temperament-pills .pill[data-value="feisty"]', (b) => b.click());
    assert.deepEqual(await emits(page, 'apply-config'), [], 'a locked species patches nothing');
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});

test('a state update renders unless hidden, and never into a focused or pressed input', async () => {
  const { page } = await openConsole();
  try {
    const cfg = await page.evaluate(() => ({ ...window.pawvellaSettings.state.config }));
    const push = (patch, extra = {}) => page.evaluate(([c, x]) => window.__fire('pet-state-update', { ...x, config: c }), [{ ...cfg, ...patch }, extra]);
    await push({ petOpacity: 0.4 }, { todayKeystrokes: 12345, pomoPhase: 'focus', focusRemainingSec: 754 });
    assert.equal(await page.inputValue('input[data-key="petOpacity"]'), '40');
    assert.equal(await page.textContent('#s-tele-keys'), '12,345');

    await page.evaluate(() => Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true }));
    await push({ petOpacity: 0.8 }, { todayKeystrokes: 7 });
    assert.equal(await page.textContent('#s-tele-keys'), '12,345', 'hidden: no render');
    assert.equal(await page.evaluate(() => window.pawvellaSettings.state.stale), true);
    await page.evaluate(() => {
      Object.defineProperty(document, 'visibilityState', { value: 'visible', configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    });
    assert.equal(await page.textContent('#s-tele-keys'), '7');
    assert.equal(await page.inputValue('input[data-key="petOpacity"]'), '80');

    await page.dispatchEvent('input[data-key="petScale"]', 'pointerdown');
    await push({ petScale: 1.5 });
    assert.equal(await page.inputValue('input[data-key="petScale"]'), '100', 'pressed slider keeps its knob');
    await page.dispatchEvent('input[data-key="petScale"]', 'pointerup');
    await push({ petScale: 1.5 });
    assert.equal(await page.inputValue('input[data-key="petScale"]'), '150');

    await page.click('.s-tab[data-tab="companion"]');
    await page.click('#panel-companion .panel-subtab-btn[data-subtab="focus"]');
    await page.focus('input[data-key="pomoFocusMin"]');
    await page.fill('input[data-key="pomoFocusMin"]', '33');
    await push({ pomoFocusMin: 50 });
    assert.equal(await page.inputValue('input[data-key="pomoFocusMin"]'), '33', 'focused field untouched');
    assert.equal(await page.textContent('#pomo-clock'), '12:34');
    assert.equal(await page.textContent('#pomo-badge'), '专注中');
  } finally {
    await page.close();
  }
});

test('actions show the shell error in their line and never leave a busy control', async () => {
  const { page, errors } = await openConsole();
  try {
    await page.click('#card-quick .pill:has-text("重置位置")');
    await page.waitForSelector('#card-quick .set-msg.error');
    assert.equal(await page.textContent('#card-quick .set-msg'), 'command reset_pet_position is not available in this build');

    await page.evaluate(() => { window.__answers.get_autostart_status = { enabled: false, supported: true, mode: 'xdg', detail: null }; });
    await page.evaluate(() => window.dispatchEvent(new Event('focus')));
    await page.click('.s-tab[data-tab="window"]');
    await page.waitForSelector('#btn-autostart:not([hidden])');
    await page.click('#btn-autostart');
    await page.waitForSelector('#card-autostart .set-msg.error');
    assert.equal(await page.textContent('#card-autostart .set-msg'), 'command set_autostart_enabled is not available in this build');
    assert.equal(await page.isDisabled('#btn-autostart'), false);
    assert.equal(await page.textContent('#btn-autostart'), '开机自启');
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});

test('the wheel steps between tabs past the edge, never over a slider', async () => {
  const { page } = await openConsole();
  try {
    await page.click('.s-tab[data-tab="system"]');
    await page.waitForTimeout(200);
    const wheel = (selector) => page.evaluate((sel) => {
      const target = document.querySelector(sel);
      let prevented = 0;
      for (let i = 0; i < 4; i++) {
        const ev = new WheelEvent('wheel', { deltaY: 52, bubbles: true, cancelable: true });
        target.dispatchEvent(ev);
        if (ev.defaultPrevented) prevented++;
      }
      return prevented;
    }, selector);
    assert.equal(await wheel('input[data-key="hotkeysEnabled"]'), 4, 'pull, pull, step, then the inertia is swallowed');
    assert.equal(await page.getAttribute('.s-tab[data-tab="sync"]', 'aria-selected'), 'true');
    await page.click('.s-tab[data-tab="appearance"]');
    await page.waitForTimeout(250);
    await page.evaluate(() => { document.getElementById('s-content').scrollTop = 1e6; });
    assert.equal(await wheel('input[data-key="petScale"]'), 0);
    assert.equal(await page.getAttribute('.s-tab[data-tab="appearance"]', 'aria-selected'), 'true');
  } finally {
    await page.close();
  }
});

test('off-work chips: a valid edit commits once after 350 ms and keeps the focus; an invalid one is put back', async () => {
  const { page } = await openConsole();
  try {
    await page.click('.s-tab[data-tab="companion"]');
    await page.click('#panel-companion .panel-subtab-btn[data-subtab="ambiance"]');
    await clearLog(page);
    const input = '#offwork-chips input.comp-time-input';
    await page.focus(input);
    const typedAt = await page.evaluate((sel) => {
      const el = document.querySelector(sel);
      for (const v of ['18:10', '18:20', '18:45']) { el.value = v; el.dispatchEvent(new Event('input')); }
      return performance.now();
    }, input);
    // Timed inside the page, so a loaded machine cannot move the commit across the line.
    await page.waitForFunction(() => window.__log.some((e) => e.emit === 'apply-config'));
    await page.waitForTimeout(200);
    const configs = await page.evaluate(() => window.__log.filter((e) => e.emit === 'apply-config'));
    assert.ok(configs[0].at - typedAt >= 345, `committed ${Math.round(configs[0].at - typedAt)} ms after the last edit`);
    assert.deepEqual(configs.map((e) => e.payload), [{ offWorkTimes: ['18:45'], offWorkTime: '18:45', offWorkEnabled: true }]);
    assert.equal(await page.evaluate((sel) => document.activeElement === document.querySelector(sel), input), true, 'focus kept');
    assert.equal(await page.textContent('#card-offwork .switch-state'), '已开启');

    await page.evaluate((sel) => { const el = document.querySelector(sel); el.value = ''; el.dispatchEvent(new Event('input')); }, input);
    await clearLog(page);
    await page.evaluate((sel) => document.querySelector(sel).blur(), input);
    assert.equal(await page.inputValue(input), '18:45', 'the list is put back');
    assert.deepEqual(await emits(page, 'apply-config'), [], 'nothing sent');

    await page.click('#offwork-add');
    assert.deepEqual((await emits(page, 'apply-config')).at(-1), { offWorkTimes: ['18:00', '18:45'], offWorkTime: '18:00' });
    assert.equal(await page.$$eval(input, (els) => els.length), 2);
  } finally {
    await page.close();
  }
});

test('the gear sub-tabs show the pet a preview and take it back', async () => {
  const { page } = await openConsole();
  try {
    await clearLog(page);
    await page.click('#card-gear .panel-subtab-btn[data-subtab="gamepad"]');
    await page.click('.s-tab[data-tab="audio"]');
    assert.deepEqual(await emits(page, 'desk-gear-preview'), [{ gear: 'gamepad' }, { gear: null }]);
    assert.equal(await page.textContent('#gear-summary'), '跟随键鼠');
  } finally {
    await page.close();
  }
});

test('backup files: export in order without showcaseMode, refuse what is not a backup', async () => {
  const { page, errors } = await openConsole();
  try {
    await page.evaluate(() => { window.__answers.export_user_backup = '/home/u/Pawvella-Backup.json'; window.__answers.load_fishing_state = ''; });
    await page.evaluate(() => window.pawvellaSettings.applySettingsPatch({ showcaseMode: true }));
    await page.click('.s-tab[data-tab="sync"]');
    await page.click('#btn-export-backup');
    await page.waitForSelector('#backup-msg:not([hidden])');
    assert.equal(await page.textContent('#backup-msg'), '备份已保存至：/home/u/Pawvella-Backup.json');
    const text = await page.evaluate(() => window.__log.find((e) => e.cmd === 'export_user_backup').args.payload);
    const doc = JSON.parse(text);
    assert.deepEqual(Object.keys(doc), ['version', 'appVersion', 'exportedAt', 'config', 'shop', 'fishing', 'restaurant', 'rhythm']);
    assert.equal(doc.version, 3);
    assert.equal('showcaseMode' in doc.config, false);
    assert.equal(text, JSON.stringify(doc, null, 2));

    const choose = async (name, content) => {
      await clearLog(page);
      await page.setInputFiles('#backup-file-input', { name, mimeType: 'application/json', buffer: Buffer.from(content) });
      await page.waitForFunction(() => !document.getElementById('backup-msg').hidden && document.getElementById('backup-msg').textContent);
      return { text: await page.textContent('#backup-msg'), sent: await emits(page, 'import-user-backup') };
    };
    await page.evaluate(() => { document.getElementById('backup-msg').hidden = true; });
    const wrongShape = await choose('x.json', '{"hello": 1}');
    assert.deepEqual(wrongShape, { text: '备份文件格式不正确，请选择 Pawvella 导出的 JSON 文件。', sent: [] });
    await page.evaluate(() => { document.getElementById('backup-msg').textContent = ''; });
    const big = await choose('big.json', `{"config":{"a":"${'x'.repeat(1048600)}"}}`);
    assert.deepEqual(big, { text: '备份文件格式不正确，请选择 Pawvella 导出的 JSON 文件。', sent: [] });
    await page.evaluate(() => { document.getElementById('backup-msg').textContent = ''; });
    const broken = await choose('b.json', '{"config": ');
    assert.equal(broken.text, '读取或解析备份文件失败，请确认文件未损坏。');
    await page.evaluate(() => { document.getElementById('backup-msg').textContent = ''; });
    const hostile = await choose('h.json', '{"__proto__": {"polluted": 1}, "config": {"constructor": {"prototype": {"p": 1}}, "petScale": 1.2}}');
    assert.equal(hostile.text, '正在导入备份并同步至本地双份存储…');
    assert.deepEqual(hostile.sent, [{ config: { petScale: 1.2 } }]);
    assert.equal(await page.evaluate(() => ({}).polluted), undefined);

    await page.evaluate(() => window.__fire('import-user-backup-result', { ok: false, message: '' }));
    assert.equal(await page.textContent('#backup-msg'), '导入失败');
    assert.equal(await page.getAttribute('#backup-msg', 'class'), 'set-msg is-err');
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});

test('the sheets: an update address without a cached update checks, the changelog lists, Escape closes', async () => {
  const { page, errors } = await openConsole({ query: '?sheet=update' });
  try {
    await page.waitForFunction(() => window.__log.some((e) => e.cmd === 'check_app_update'));
    const cmds = await page.evaluate(() => window.__log.filter((e) => e.cmd).map((e) => e.cmd));
    assert.ok(cmds.indexOf('get_cached_update') < cmds.indexOf('check_app_update'));
    await page.click('#s-btn-changelog');
    assert.equal(await page.isVisible('#s-changelog-modal'), true);
    assert.equal(await page.textContent('#s-changelog-list .cl-release.is-latest .cl-ver-pill'), 'v2.0.0');
    assert.equal(await page.textContent('#s-changelog-list .cl-latest-tag'), '当前版本');
    await page.screenshot({ path: join(shots, 'sheet-changelog.png') });
    await page.keyboard.press('Escape');
    assert.equal(await page.isVisible('#s-changelog-modal'), false);
    await page.click('#s-btn-community-group');
    await page.screenshot({ path: join(shots, 'sheet-community.png') });
    await page.click('#s-community-modal', { position: { x: 5, y: 5 } });
    assert.equal(await page.isVisible('#s-community-modal'), false);
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});

test('screenshots of every tab and sub-tab at 600 × 620', async () => {
  const { page, errors } = await openConsole();
  try {
    const shoot = async (name) => {
      await page.waitForTimeout(320);
      await page.screenshot({ path: join(shots, `${name}.png`) });
    };
    for (const tab of ['appearance', 'cursor', 'companion', 'audio', 'interact', 'window', 'system', 'sync']) {
      await page.click(`.s-tab[data-tab="${tab}"]`);
      const subs = await page.$$eval(`#panel-${tab} > .panel-subtabs .panel-subtab-btn`, (b) => b.map((x) => x.dataset.subtab));
      if (!subs.length) await shoot(tab);
      for (const sub of subs) {
        await page.click(`#panel-${tab} .panel-subtab-btn[data-subtab="${sub}"]`);
        await shoot(`${tab}-${sub}`);
      }
    }
    for (const gear of ['gamepad', 'tablet']) {
      await page.click('.s-tab[data-tab="appearance"]');
      await page.click(`#card-gear .panel-subtab-btn[data-subtab="${gear}"]`);
      await page.$eval('#card-gear', (el) => el.scrollIntoView());
      await shoot(`appearance-gear-${gear}`);
    }
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});
