// The settings console in Chromium against a scripted shell that stands in for the pet page:
// start-up order, the patches controls send, bad values, hidden rendering, backup files and screenshots.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { tmpdir } from 'node:os';
import { useFixtureBrowser } from '../lib/fixture-browser.mjs';
import { clearLog, emits, installFakeShell, lastPatch, openConsole as openShellConsole } from '../lib/settingsConsole.mjs';

const env = useFixtureBrowser({ pagesFirst: true });
const shots = process.env.PAWVELLA_SCREENSHOT_DIR || join(tmpdir(), 'pawvella-settings');
mkdirSync(shots, { recursive: true });

const openConsole = (options) => openShellConsole(env, options);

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

// The opening tab is drawn from the modules it needs; the other tabs' modules come after its first frame.
test('a tab whose modules have not arrived is built once they do; a stored tab loads its own first', async () => {
  const page = await env.browser.newPage({ viewport: { width: 600, height: 620 } });
  const errors = [];
  page.on('pageerror', (err) => errors.push(err.message));
  try {
    await page.addInitScript(installFakeShell);
    let release;
    const held = new Promise((resolve) => { release = resolve; });
    await page.route('**/src/settings/hotkeysController.js*', async (route) => { await held; await route.continue(); });
    await page.goto(`${env.server.url}/settings.html`);
    await page.waitForSelector('#panel-appearance.active .set-card');
    await page.click('.s-tab[data-tab="system"]');
    assert.equal(await page.getAttribute('.s-tab[data-tab="system"]', 'aria-selected'), 'true');
    assert.equal(await page.$('#panel-system'), null, 'nothing is built without its module');
    release();
    await page.waitForFunction(() => window.pawvellaSettings);
    await page.evaluate(() => window.pawvellaSettings.ready);
    assert.ok(await page.$$eval('#panel-system.active #s-hotkey-list > *', (rows) => rows.length) > 0, 'the hotkey rows are there');
    await page.evaluate(() => sessionStorage.setItem('pawvella_settings_active_tab', 'companion'));
    await page.unroute('**/src/settings/hotkeysController.js*');
    await page.reload();
    await page.waitForSelector('#panel-companion.active #card-pomo');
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
      { tab: 'companion', sub: 'focus', act: (p) => p.fill('input[data-key="pomoFocusMin"]', '0').then(() => p.press('input[data-key="pomoFocusMin"]', 'Tab')), want: { pomoFocusMin: 1 } },
      { tab: 'companion', sub: 'focus', act: (p) => p.fill('input[data-key="pomoFocusMin"]', '500').then(() => p.press('input[data-key="pomoFocusMin"]', 'Tab')), want: { pomoFocusMin: 120 }, shows: ['input[data-key="pomoFocusMin"]', '120'] },
      { tab: 'companion', sub: 'focus', act: (p) => p.fill('input[data-key="pomoBreakMin"]', '0').then(() => p.press('input[data-key="pomoBreakMin"]', 'Tab')), want: { pomoBreakMin: 1 }, shows: ['input[data-key="pomoBreakMin"]', '1'] },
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
      { tab: 'window', act: (p) => p.click('.toggle-btn[data-key="streamCaptureMode"]').then(() => p.click('[data-key="streamBgPreset"] .pill[data-value="blue"]')), want: { streamBgPreset: 'blue', streamCaptureMode: true } },
      { tab: 'cursor', act: (p) => p.click('[data-cursor-size="64"]'), want: { cursorSkinSize: 64 } },
      { tab: 'cursor', act: (p) => p.click('[data-cursor-outline="dark"]'), want: { cursorSkinOutline: 'dark' } },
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

test('turning the pomodoro sound on previews the profile it will play, an unknown one as the chime', async () => {
  const { page, errors } = await openConsole();
  try {
    const cfg = await page.evaluate(() => ({ ...window.pawvellaSettings.state.config }));
    await page.evaluate((c) => window.__fire('pet-state-update', { config: c }),
      { ...cfg, pomoSoundEnabled: false, pomoSoundProfile: 'bogus', pomoSoundVolume: 0.4 });
    await page.click('.s-tab[data-tab="companion"]');
    await page.click('#panel-companion .panel-subtab-btn[data-subtab="focus"]');
    await clearLog(page);
    await page.click('.switch-btn[data-key="pomoSoundEnabled"]');
    assert.deepEqual(await lastPatch(page), { pomoSoundEnabled: true });
    assert.deepEqual((await emits(page, 'pet-action')).at(-1), { action: 'preview_pomo_sound', profile: 'chime', volume: 0.4, force: true });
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
    await page.evaluate(() => { document.getElementById('s-content').scrollTop = 1e6; });
    await page.waitForTimeout(200);
    assert.equal(await wheel('#s-hotkeys-enabled'), 4, 'pull, pull, step, then the inertia is swallowed');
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
    assert.deepEqual([await page.textContent('#s-btn-check-update'), await page.getAttribute('#s-btn-check-update', 'title')], ['更新', '检查新版本']);
    await page.waitForFunction(() => window.__log.some((e) => e.cmd === 'check_app_update'));
    const cmds = await page.evaluate(() => window.__log.filter((e) => e.cmd).map((e) => e.cmd));
    assert.ok(cmds.indexOf('get_cached_update') < cmds.indexOf('check_app_update'));
    await page.click('#s-btn-changelog');
    assert.equal(await page.isVisible('#s-changelog-modal'), true);
    assert.equal(await page.textContent('#s-changelog-list .cl-release.is-latest .cl-ver-pill'), 'v2.0.0');
    assert.equal(await page.textContent('#s-changelog-list .cl-latest-tag'), '当前版本');
    // A release record with its values missing renders them as empty text, through the page's own module.
    const sparse = await page.evaluate(async () => {
      const { renderChangelogReleases } = await import('./src/ui/controlRenderers.js?v=23');
      const list = document.createElement('div');
      renderChangelogReleases(list, [{ highlights: [{ tag: 'x' }, null] }, { version: null, date: 7, title: undefined }]);
      renderChangelogReleases(null, [{ version: '1' }]);
      const text = (s, sel) => [...s.querySelectorAll(sel)].map((e) => e.textContent);
      const named = document.createElement('div');
      renderChangelogReleases(named, [{ version: '3.1', isLatest: true }], { versionClass: 'pill', latestClass: 'now', latestLabel: '最新' });
      return {
        rows: [...list.querySelectorAll('section')].map((s) => [text(s, '.cl-ver-pill, .cl-date, .cl-rel-title'), text(s, 'li')]),
        named: [named.firstChild.className, text(named, '.pill, .now')],
      };
    });
    assert.deepEqual(sparse.rows, [[['v', '', ''], ['x', '']], [['v', '7', ''], []]]);
    assert.deepEqual(sparse.named, ['cl-release is-latest', ['v3.1', '最新']], 'the options by their names');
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

test('the shared stylesheet: page colours, is-hidden over any rule, tick marks over the thumb, the sparkles', async () => {
  const { page, errors } = await openConsole();
  try {
    const got = await page.evaluate(() => {
      const cs = (el) => getComputedStyle(el);
      const row = document.querySelector('#panel-appearance .tick-row');
      const box = row.getBoundingClientRect();
      const ticks = [...row.querySelectorAll('.tick-mark:not(.is-start):not(.is-end)')].map((t) => {
        const r = t.getBoundingClientRect();
        return { centre: r.left + r.width / 2 - box.left, want: 8 + (box.width - 16) * Number(t.style.getPropertyValue('--pos')) };
      });
      const tab = document.querySelector('.s-tablist');
      tab.classList.add('is-hidden');
      const hidden = cs(tab).display;
      tab.classList.remove('is-hidden');
      const spark = document.createElement('div');
      spark.className = 'pet-sparkle-float';
      const heart = document.createElement('div');
      heart.className = 'pet-sparkle-float is-heart';
      document.body.append(spark, heart);
      const sparkle = [spark, heart].map((el) => [cs(el).fontSize, cs(el).color, cs(el).animationName, cs(el).animationDuration]);
      spark.remove(); heart.remove();
      return { body: [cs(document.body).backgroundColor, cs(document.body).color], ticks, hidden, sparkle };
    });
    assert.deepEqual(got.body, ['rgb(252, 248, 238)', 'rgb(20, 19, 18)']);
    assert.equal(got.hidden, 'none', '.is-hidden beats the list\'s own flex');
    assert.ok(got.ticks.length >= 3);
    for (const t of got.ticks) assert.ok(Math.abs(t.centre - t.want) < 0.6, JSON.stringify(t));
    assert.deepEqual(got.sparkle, [['13px', 'rgb(244, 162, 54)', 'pet-sparkle-pop', '0.72s'], ['14px', 'rgb(232, 103, 120)', 'pet-sparkle-pop', '0.72s']]);
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});

const trigger = (id) => `.cselect-trigger[data-for-select="${id}"]`;
// The page's scroll closes an open menu: a click waits until no scroll has come for 200 ms (a tab switch
// scrolls by animation, which a busy machine stretches).
const scrollQuiet = (page) => page.evaluate(() => new Promise((resolve) => {
  let last = performance.now();
  const seen = () => { last = performance.now(); };
  document.addEventListener('scroll', seen, { capture: true, passive: true });
  const tick = () => {
    if (performance.now() - last < 200) return requestAnimationFrame(tick);
    document.removeEventListener('scroll', seen, { capture: true });
    return resolve();
  };
  requestAnimationFrame(tick);
}));
// Clicks where the element stands once the page's scroll has settled: a scroll of the pointer's own (as the
// driver makes for an element it finds out of view) would close a menu the click opens.
async function clickUnscrolled(page, selector) {
  await page.$eval(selector, (el) => el.scrollIntoView({ block: 'center' }));
  await scrollQuiet(page);
  const box = await page.locator(selector).boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
}
async function chooseOption(page, selectId, text) {
  await clickUnscrolled(page, trigger(selectId));
  await page.click(`.cselect-menu .cselect-option:has-text("${text}")`);
}
const pickerOpen = (page) => page.isVisible('.cp-popover');
async function shootSettled(page, name) {
  await page.waitForSelector('.cp-popover.is-visible, .cselect-menu');
  await page.waitForTimeout(250);
  await page.screenshot({ path: join(shots, `${name}.png`) });
}

test('the colour picker edits a gear card live, commits on leaving the field, and remembers the colour', async () => {
  const { page, errors } = await openConsole();
  try {
    await chooseOption(page, 's-desk-preset-sel', '自定义配色…');
    const preset = await lastPatch(page);
    assert.equal(preset.deskThemePreset, 'custom');
    assert.deepEqual(Object.keys(preset), ['deskThemePreset', 'deskBaseColor', 'deskKeyColor', 'deskAccentColor', 'deskMouseColor']);
    assert.equal(await page.isVisible('.gear-custom-drawer[data-gear="kbm"]'), true);
    await page.$eval('#card-gear', (el) => el.scrollIntoView());
    await scrollQuiet(page);
    await page.click('[data-desk-field="deskKeyColor"] .gear-color-label');
    assert.equal(await pickerOpen(page), true);
    assert.equal(await page.textContent('.cp-title'), '键鼠 · 键帽');
    assert.equal(await page.getAttribute('[data-desk-field="deskKeyColor"]', 'class'), 'gear-color-card is-target');
    await shootSettled(page, 'picker-gear');
    await clearLog(page);
    await page.fill('.cp-hex', '#abc');
    assert.deepEqual(await lastPatch(page), { deskThemePreset: 'custom', deskKeyColor: '#aabbcc' }, 'typing applies live');
    assert.equal(await page.evaluate(() => localStorage.getItem('pawvella_recent_desk_colors_v1')), null, 'not recorded before commit');
    await page.press('.cp-hex', 'Tab');
    assert.equal(await page.inputValue('.cp-hex'), '#AABBCC');
    assert.equal(await page.evaluate(() => localStorage.getItem('pawvella_recent_desk_colors_v1')), '["#aabbcc"]');
    assert.equal(await page.textContent('[data-desk-field="deskKeyColor"] .gear-color-hex'), '#AABBCC');
    assert.equal(await page.textContent('.cp-recent-row .cp-swatches-label'), '最近');
    assert.equal(await page.textContent('.gear-drawer-label, .gear-recent .cp-recent-label'), '最近自定义（套用到键帽）');
    // invalid text is marked, never applied, and put back
    await clearLog(page);
    await page.fill('.cp-hex', 'zz');
    assert.match(await page.getAttribute('.cp-hex', 'class'), /is-invalid/);
    await page.press('.cp-hex', 'Tab');
    assert.equal(await page.inputValue('.cp-hex'), '#AABBCC');
    assert.deepEqual(await emits(page, 'apply-config'), []);
    // Escape closes without reaching the page's own handlers
    await page.evaluate(() => { window.__pageEscapes = 0; window.addEventListener('keydown', (e) => { if (e.key === 'Escape') window.__pageEscapes += 1; }); });
    await page.keyboard.press('Escape');
    assert.equal(await pickerOpen(page), false);
    assert.equal(await page.evaluate(() => window.__pageEscapes), 0);
    // the gear's recent row applies to the target card
    await page.click('[data-desk-field="deskBaseColor"] .gear-color-label');
    await page.keyboard.press('Escape');
    await clearLog(page);
    await page.click('.gear-recent .cp-recent-swatch');
    assert.deepEqual(await lastPatch(page), { deskThemePreset: 'custom', deskBaseColor: '#aabbcc' });
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});

test('the picker: greys keep the hue, the far right of the hue is 359.5°, drags commit, outside presses and scrolling close', async () => {
  const { page, errors } = await openConsole();
  try {
    await page.click('.outline-custom');
    assert.equal(await page.textContent('.cp-title'), '动物描边颜色');
    assert.equal(await page.inputValue('.cp-hex'), '#E8A848', 'the custom button starts at its remembered colour');
    const box = await page.locator('.cp-hue-track').boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width + 40, box.y + box.height / 2);
    assert.equal(await page.$eval('.cp-sv-plane', (el) => el.style.background), 'rgb(255, 0, 2)', 'h = 359.5');
    await page.mouse.up();
    const plane = await page.locator('.cp-sv-plane').boundingBox();
    await page.mouse.click(plane.x + plane.width - 1, plane.y + 1);
    await page.fill('.cp-hex', '#808080');
    assert.equal(await page.$eval('.cp-sv-plane', (el) => el.style.background), 'rgb(255, 0, 2)', 'a grey keeps the hue');
    await page.press('.cp-hex', 'Tab');
    const recent = JSON.parse(await page.evaluate(() => localStorage.getItem('pawvella_recent_outline_colors_v1')));
    assert.equal(recent[0], '#808080', 'the commit is recorded in the outline store');
    // a drag that ends where it began still commits
    await page.evaluate(() => localStorage.removeItem('pawvella_recent_outline_colors_v1'));
    await clearLog(page);
    await page.mouse.click(plane.x + plane.width / 2, plane.y + plane.height / 2);
    await page.mouse.click(plane.x + plane.width / 2, plane.y + plane.height / 2);
    assert.ok(await page.evaluate(() => localStorage.getItem('pawvella_recent_outline_colors_v1')), 'second drag committed without a change');
    // a press on the anchor's label or in the popover keeps it; outside closes with commit, and that press opens nothing
    await page.click('.cp-popover .cp-title');
    assert.equal(await pickerOpen(page), true);
    await page.mouse.click(5, 300);
    assert.equal(await pickerOpen(page), false);
    await page.click('.outline-custom');
    await page.click('.outline-auto');
    assert.equal(await pickerOpen(page), false, 'a press on another control closes the picker');
    assert.deepEqual(await lastPatch(page), { petOutline: true, petOutlineColor: 'auto' }, 'and still reaches that control');
    // scrolling the anchor out of the viewport closes the picker
    await chooseOption(page, 's-desk-preset-sel', '自定义配色…');
    await page.$eval('#card-gear', (el) => el.scrollIntoView());
    await scrollQuiet(page);
    await page.click('[data-desk-field="deskBaseColor"] .gear-color-label');
    await page.evaluate(() => { // one press: its pointerdown closes the picker, its click follows at once
      const label = document.querySelector('[data-desk-field="deskKeyColor"] .gear-color-label');
      label.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true, composed: true }));
      label.click();
    });
    assert.equal(await pickerOpen(page), false, 'the press that closed the picker on another card opens nothing');
    await page.waitForTimeout(300);
    await page.click('[data-desk-field="deskKeyColor"] .gear-color-label');
    assert.equal(await page.textContent('.cp-title'), '键鼠 · 键帽');
    await page.$eval('#s-content', (el) => { el.scrollTop = 0; });
    await page.waitForFunction(() => document.querySelector('.cp-popover').hidden);
    await page.waitForTimeout(300);
    // preset colours are not recorded
    await page.evaluate(() => localStorage.removeItem('pawvella_recent_outline_colors_v1'));
    await page.click('.outline-custom');
    await page.fill('.cp-hex', '#efe9dc');
    await page.press('.cp-hex', 'Tab');
    assert.equal(await page.evaluate(() => localStorage.getItem('pawvella_recent_outline_colors_v1')), null, 'a preset colour is excluded');
    assert.deepEqual(await lastPatch(page), { petOutline: true, petOutlineColor: '#efe9dc' });
    await page.keyboard.press('Escape');
    assert.match(await page.getAttribute('.outline-swatch[data-hex="#efe9dc"]', 'class'), /active/);
    // the window hiding, or its page going away, closes the picker at once
    const setVisibility = (value) => page.evaluate((v) => {
      Object.defineProperty(document, 'visibilityState', { value: v, configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    }, value);
    for (const leave of [() => setVisibility('hidden'), () => page.evaluate(() => window.dispatchEvent(new Event('pagehide')))]) {
      await page.waitForTimeout(300);
      await page.click('.outline-custom');
      assert.equal(await pickerOpen(page), true);
      await leave();
      assert.equal(await page.$eval('.cp-popover', (el) => el.hidden), true, 'closed without waiting');
      await setVisibility('visible');
    }
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});

test('the eye editor: custom from white eyes, heterochromia and its right swatch, the style list per species', async () => {
  const { page, errors } = await openConsole();
  try {
    await page.$eval('#s-eye-editor', (el) => el.scrollIntoView());
    await chooseOption(page, 's-eye-preset-sel', '自定义瞳色…');
    assert.deepEqual(await lastPatch(page), { catEyePreset: 'custom', catEyeColorLeft: '#dfbe55', catEyeColorRight: '#6eb8e8', catHeterochromia: false });
    assert.equal(await page.isVisible('.eye-custom-drawer'), true);
    assert.equal(await page.isVisible('.eye-custom-drawer .eye-swatch:nth-child(2)'), false, 'no right swatch without heterochromia');
    await page.check('#s-eye-hetero');
    assert.deepEqual(await lastPatch(page), { catEyePreset: 'custom', catHeterochromia: true, catEyeColorLeft: '#dfbe55', catEyeColorRight: '#6eb8e8' });
    assert.equal(await page.textContent('.eye-custom-drawer .eye-swatch:first-child .eye-swatch-label'), '左眼');
    await page.click('.eye-custom-drawer .eye-swatch:nth-child(2) .cp-swatch-trigger');
    assert.equal(await page.textContent('.cp-title'), '右眼瞳色');
    await clearLog(page);
    await page.click('.cp-mini-swatch[data-hex="#9c82f2"]');
    assert.deepEqual(await lastPatch(page), { catEyePreset: 'custom', catHeterochromia: true, catEyeColorRight: '#9c82f2' });
    await shootSettled(page, 'picker-eye');
    await page.click('.cp-done-btn');
    const badge = await page.$$eval(`${trigger('s-eye-preset-sel')} .cselect-palette i`, (els) => els.map((e) => e.style.background));
    assert.deepEqual(badge, ['rgb(223, 190, 85)', 'rgb(156, 130, 242)'], 'the trigger badge shows both eyes');
    await chooseOption(page, 's-eye-style-sel', '星星眼');
    assert.equal((await lastPatch(page)).catEyeStyle, 'starry');
    await page.click('.series-btn[data-series="frog"]');
    assert.equal(await page.isVisible('#s-eye-editor .set-sub-title'), false, 'the cat title hides for other species');
    assert.equal(await page.isVisible(trigger('s-eye-preset-sel')), false);
    await page.click(trigger('s-eye-style-sel'));
    assert.deepEqual(await page.$$eval('.cselect-menu .cselect-option-label', (els) => els.map((e) => e.textContent)),
      ['默认眼型', '圆溜大眼', '慵懒半眯眼', '星星眼']);
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});

test('custom dropdowns: keys open once and choose, the same option sends nothing, a new option list closes the menu', async () => {
  const { page, errors } = await openConsole();
  try {
    await page.click('.s-tab[data-tab="companion"]');
    await page.click('#panel-companion .panel-subtab-btn[data-subtab="focus"]');
    await scrollQuiet(page);
    const water = await page.$eval('select[data-key="waterIntervalMin"]', (s) => s.parentElement.querySelector('.cselect-trigger').textContent);
    assert.equal(water, '45 分钟');
    await page.$eval('select[data-key="waterIntervalMin"]', (s) => s.parentElement.querySelector('.cselect-trigger').focus());
    await clearLog(page);
    await page.keyboard.press('Enter');
    await page.waitForSelector('.cselect-menu');  // a loaded machine may open it late
    await page.waitForTimeout(50);
    assert.equal(await page.locator('.cselect-menu').count(), 1, 'Enter opens the menu and the synthesised click does not close it');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    assert.deepEqual(await lastPatch(page), { waterIntervalMin: 60 });
    assert.equal(await page.locator('.cselect-menu').count(), 0);
    assert.equal(await page.evaluate(() => document.activeElement.classList.contains('cselect-trigger')), true, 'focus back on the trigger');
    await clearLog(page);
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Escape');
    assert.equal(await page.locator('.cselect-menu').count(), 0);
    await page.keyboard.press('Space');
    await page.keyboard.press('Enter');
    assert.deepEqual(await emits(page, 'apply-config'), [], 'the selected option again sends nothing');
    await page.click('.s-tab[data-tab="appearance"]');
    await clickUnscrolled(page, trigger('s-eye-style-sel'));
    assert.equal(await page.locator('.cselect-menu').count(), 1);
    await shootSettled(page, 'dropdown-eye-style');
    await page.evaluate(() => document.getElementById('s-content').dispatchEvent(new Event('scroll')));
    assert.equal(await page.locator('.cselect-menu').count(), 1, 'a scroll that leaves the trigger in place keeps the menu');
    await page.evaluate(() => { const c = document.getElementById('s-content'); c.scrollTop += 40; c.dispatchEvent(new Event('scroll')); });
    assert.equal(await page.locator('.cselect-menu').count(), 0, 'a scroll that carries the trigger away closes the menu');
    await clickUnscrolled(page, trigger('s-eye-style-sel'));
    assert.equal(await page.locator('.cselect-menu').count(), 1);
    await page.evaluate(() => window.__fire('pet-state-update', { config: { skin: 'moss_mochi' } }));
    assert.equal(await page.locator('.cselect-menu').count(), 0, 'the rebuilt list closed the menu');
    const desk = await page.$$eval(`${trigger('s-desk-preset-sel')} .cselect-palette i`, (els) => els.length);
    assert.equal(desk, 3, 'the desk preset trigger shows three colours');
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});

test('the screen sampler: its colour is applied and committed, Escape waits for it, a late answer after closing is dropped', async () => {
  const { page, errors } = await openConsole();
  try {
    await page.evaluate(() => {
      const shell = window.__PAWVELLA_SHELL__;
      const base = shell.invoke.bind(shell);
      window.__picks = [];
      shell.invoke = (cmd, args) => (cmd === 'pick_screen_color' ? new Promise((resolve) => window.__picks.push(resolve)) : base(cmd, args));
    });
    await page.click('.outline-custom');
    assert.equal(await page.isVisible('.cp-eyedropper-btn'), true, 'offered inside the shell');
    await clearLog(page);
    await page.click('.cp-eyedropper-btn');
    assert.match(await page.getAttribute('.cp-eyedropper-btn', 'class'), /is-picking/);
    await page.keyboard.press('Escape');
    await page.mouse.click(5, 300);
    assert.equal(await pickerOpen(page), true, 'neither Escape nor an outside press closes it during a pick');
    await page.evaluate(() => window.__picks.shift()('#3A7BD5'));
    await page.waitForFunction(() => !document.querySelector('.cp-eyedropper-btn').classList.contains('is-picking'));
    assert.deepEqual(await lastPatch(page), { petOutline: true, petOutlineColor: '#3a7bd5' });
    assert.equal(JSON.parse(await page.evaluate(() => localStorage.getItem('pawvella_recent_outline_colors_v1')))[0], '#3a7bd5', 'committed');
    await page.click('.cp-eyedropper-btn');
    await page.click('.cp-done-btn');
    await clearLog(page);
    await page.evaluate(() => window.__picks.shift()('#00ff00'));
    await page.waitForFunction(() => !document.querySelector('.cp-eyedropper-btn').classList.contains('is-picking'));
    assert.deepEqual(await emits(page, 'apply-config'), [], 'the late colour is dropped');
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});

test('snow companions: presets, tiles at the budget, the switch', async () => {
  const { page, errors } = await openConsole();
  try {
    await page.click('.s-tab[data-tab="companion"]');
    await page.click('#panel-companion .panel-subtab-btn[data-subtab="ambiance"]');
    assert.equal(await page.textContent('#snow-comp-count'), '1/8 只');
    await page.click('#snow-comp-presets .pill[data-value="all_eight"]');
    assert.deepEqual(await lastPatch(page), { snowCompanionsEnabled: true, snowCompanionPreset: 'all_eight' });
    assert.equal(await page.textContent('#snow-comp-count'), '8/8 只');
    assert.deepEqual(await page.$$eval('.snow-comp-tile .snow-comp-step:last-child', (els) => els.map((e) => e.disabled)), Array(8).fill(true), 'every + is off at 8');
    await page.click('.snow-comp-tile[data-species="corgi"] .snow-comp-step:first-child');
    const p = await lastPatch(page);
    assert.equal(p.snowCompanionPreset, 'custom');
    assert.equal(p.snowCompanionCounts.corgi, 0);
    assert.equal(await page.textContent('#snow-comp-count'), '7/8 只');
    await page.$eval('#card-snow-companions', (el) => el.scrollIntoView());
    await page.screenshot({ path: join(shots, 'companion-snow-companions.png') });
    await page.click('#snow-comp-switch');
    assert.deepEqual(await lastPatch(page), { snowCompanionsEnabled: false });
    assert.equal(await page.textContent('#snow-comp-count'), '已关闭');
    assert.equal(await page.isVisible('.snow-comp-body'), false);
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});

test('the cursor card: status, switching off disables the native skin first, restore, pinned looks, preview and its bounce', async () => {
  const { page, errors } = await openConsole();
  try {
    await page.click('.s-tab[data-tab="cursor"]');
    await page.waitForSelector('#s-cursor-role-grid .cursor-role-tile');  // the panel loads with the tab's first showing
    assert.equal(await page.textContent('#s-cursor-status-pill'), '未开启');
    assert.equal(await page.locator('#s-cursor-role-grid .cursor-role-tile').count(), 15);
    assert.equal(await page.getAttribute('#s-cursor-role-grid .cursor-role-tile[data-role-id="busy"]', 'title'), '忙碌等待（7 帧动画）');
    await clearLog(page);
    await page.click('#s-cursor-enabled-btn');
    assert.deepEqual(await lastPatch(page), { cursorSkinEnabled: true });
    assert.equal(await page.textContent('#s-cursor-status-pill'), '生效中 · 液态黑猫');
    assert.equal(await page.textContent('#s-portal-toast'), '已开启桌宠鼠标指针皮肤');
    await clearLog(page);
    await page.click('#s-cursor-enabled-btn');
    const log = await page.evaluate(() => window.__log.map((e) => e.cmd || e.emit).filter(Boolean));
    assert.deepEqual(log.slice(0, 2), ['disable_cursor_skin', 'apply-config'], 'the native skin goes before the patch');
    await clearLog(page);
    await page.click('#s-cursor-restore-btn');
    assert.deepEqual(await emits(page, 'pet-action'), [{ action: 'restore_system_cursors' }], 'restore works while switched off');
    assert.equal(await page.textContent('#s-portal-toast'), '已立即恢复系统默认鼠标指针');
    // a custom skin cannot be followed
    await page.evaluate(() => window.__fire('pet-state-update', { config: { skin: 'custom:abc', cursorSkinEnabled: true, cursorSkinSource: 'follow_pet' } }));
    assert.equal(await page.textContent('#s-cursor-status-pill'), '已暂停 · 自定义暂不支持');
    assert.equal(await page.isVisible('#s-cursor-custom-note'), true);
    await page.click('#s-cursor-switch-pinned-btn');
    assert.deepEqual(await lastPatch(page), { cursorSkinSource: 'pinned_skin' });
    assert.equal(await page.isVisible('#s-cursor-pinned-row'), true);
    await chooseOption(page, 's-cursor-pinned-sel', '吐司柯基');
    assert.deepEqual(await lastPatch(page), { cursorSkinPinnedId: 'golden_corgi', cursorSkinSource: 'pinned_skin' });
    assert.equal(await page.textContent('#s-cursor-status-pill'), '生效中 · 吐司柯基');
    // the preview: zoom for small sizes, the bounce on a press
    await page.click('[data-cursor-size="32"]');
    await page.click('#s-cursor-zoom-btn');
    assert.equal(await page.textContent('#s-cursor-stage-size-badge'), '32px↑');
    assert.equal(await page.$eval('#s-cursor-stage-canvas', (c) => c.style.width), '96px');
    await page.click('[data-cursor-size="96"]');
    assert.equal(await page.getAttribute('#s-cursor-stage-wrap', 'data-preview-zoom'), 'actual');
    assert.equal(await page.isDisabled('#s-cursor-zoom-btn'), true);
    // Animation frames driven by hand, so a loaded machine cannot skip the 140 ms demonstration.
    const bounce = await page.evaluate(async () => {
      const queue = [];
      window.requestAnimationFrame = (cb) => queue.push(cb);
      window.cancelAnimationFrame = () => {};
      const c = document.getElementById('s-cursor-stage-canvas');
      const run = (t) => { for (const cb of queue.splice(0)) cb(t); return c.style.transform; };
      const wrap = document.getElementById('s-cursor-stage-wrap');
      while (!queue.length) await new Promise((r) => setTimeout(r, 10)); // the running loop's next frame lands here
      run(performance.now());
      wrap.dispatchEvent(new MouseEvent('mousedown', { button: 0, bubbles: true }));
      const start = performance.now();
      return [run(start + 70), run(start + 400)];
    });
    assert.match(bounce[0], /^scale\(1\.1[34]\d*, 0\.88\d*\)$/, 'squashed in the middle');
    assert.equal(bounce[1], '', 'over after 140 ms');
    await page.hover('#s-cursor-role-grid .cursor-role-tile[data-role-id="text"]');
    assert.equal(await page.textContent('#s-cursor-stage-role'), '文本选择');
    await page.waitForFunction(() => {
      const c = document.querySelector('.cursor-role-tile[data-role-id="pointer"] canvas');
      return c.getContext('2d').getImageData(0, 0, 40, 40).data.some((v, i) => i % 4 === 3 && v > 0);
    });
    await page.screenshot({ path: join(shots, 'cursor-panel.png') });
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});

test('the hotkey editor on the system tab records a combination and sends it as a patch; the tab\'s subtitle sums it up', async () => {
  const { page, errors } = await openConsole();
  try {
    await page.click('.s-tab[data-tab="system"]');
    assert.equal(await page.locator('#s-hotkey-list .hotkey-row').count(), 13);
    const subtitle = () => page.textContent('#panel-system > .panel-subtitle');
    assert.equal(await subtitle(), '已开启 · 13 项');
    await page.click('.hotkey-row:has([data-hotkey-action="toggleFishing"]) .hotkey-clear');
    assert.equal(await subtitle(), '已开启 · 12 项', 'a cleared row is no longer counted');
    assert.equal(await page.textContent('[data-hotkey-action="toggleSettings"]'), 'Ctrl+Alt+S');
    await clearLog(page);
    await page.click('[data-hotkey-action="toggleSettings"]');
    assert.equal(await page.textContent('[data-hotkey-action="toggleSettings"]'), '按下组合键…');
    await page.keyboard.press('Control+Alt+KeyK');
    const p = await lastPatch(page);
    assert.equal(p.hotkeysEnabled, true);
    assert.equal(p.hotkeys.toggleSettings, 'Mod+Alt+KeyK');
    assert.equal(await page.textContent('[data-hotkey-action="toggleSettings"]'), 'Ctrl+Alt+K');
    assert.equal(await subtitle(), '已开启 · 11 项', 'Ctrl+Alt+K was the key chips\' combination, now cleared');
    await page.uncheck('#s-hotkeys-enabled');
    assert.deepEqual(await lastPatch(page), { hotkeysEnabled: false });
    assert.equal(await subtitle(), '已关闭');
    await page.screenshot({ path: join(shots, 'system-hotkeys.png') });
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});

// Records as the skin store lists them: a market skin and a frog skin of the user's own without a fur colour.
function storedSkin(fields) {
  return {
    skinVersion: 1, author: '', description: '', createdAt: 0, importedAt: 1, isOfficial: false, isMarketplace: false,
    marketplaceSkinId: null, allowRemix: false, appearance: {}, assets: {}, ...fields,
  };
}

test('stored custom skins: a market skin is shown as the market\'s, swatches and names come from the registry', async () => {
  const { page, errors } = await openConsole({
    before: (skins) => { window.__answers.list_custom_skins = skins; },
    beforeArg: [
      storedSkin({ id: 'custom:plaza_mint', rawId: 'plaza_mint', species: 'cat', name: '薄荷', isMarketplace: true, marketplaceSkinId: 'w1', appearance: { fur: '#88ccaa' } }),
      storedSkin({ id: 'custom:pond', rawId: 'pond', species: 'frog', name: `  ${'池'.repeat(40)}  ` }),
    ],
  });
  try {
    const swatch = (sel) => page.$eval(sel, (el) => getComputedStyle(el).backgroundColor);
    await page.click('.series-btn[data-series="frog"]');
    await page.waitForSelector('[data-skin="custom:pond"]');
    assert.equal(await page.textContent('[data-skin="custom:pond"] .skin-name'), '池'.repeat(32), 'the name trimmed and cut');
    assert.equal(await swatch('[data-skin="custom:pond"] .skin-swatch'), 'rgb(163, 214, 109)', 'a frog without fur has the frog\'s colour');
    await page.click('#s-btn-open-skins');
    const cards = '#s-custom-skins-list .custom-skin-card';
    const card = (i) => page.$$eval(cards, (els, n) => {
      const c = els[n];
      const tags = [...c.querySelectorAll('.skin-custom-tag')].map((t) => t.textContent);
      return { tags, del: c.querySelector('.custom-skin-del-btn').textContent, detail: c.querySelector('.custom-skin-detail').textContent };
    }, i);
    assert.deepEqual(await card(0), { tags: ['猫咪', '小猫广场', 'v1'], del: '移出槽位', detail: '小猫广场皮肤 · 版权只读' });
    assert.deepEqual(await card(1), { tags: ['青蛙', '自创', 'v1'], del: '删除', detail: '创作台自制 · 本地自用' });
    assert.equal(await swatch(`${cards}:nth-child(1) .skin-swatch`), 'rgb(136, 204, 170)');
    assert.equal(await swatch(`${cards}:nth-child(2) .skin-swatch`), 'rgb(163, 214, 109)');
    await page.click(`${cards}:nth-child(1) .custom-skin-del-btn`);
    assert.equal(await page.textContent(`${cards}:nth-child(1) .custom-skin-del-btn`), '确认移出槽位');
    await page.evaluate(() => { window.__answers.delete_custom_skin = null; });
    await page.click(`${cards}:nth-child(1) .custom-skin-del-btn`);
    await page.waitForFunction(() => document.getElementById('s-skins-modal-msg').textContent.startsWith('已从本机槽位移出「薄荷」'));
    assert.equal(await page.textContent('#s-skins-modal-msg'), '已从本机槽位移出「薄荷」，小猫广场云端皮肤库仍保留，可随时重新同步');
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});

test('skin packages: a dropped set inspects only .pavoskin files, 5 MiB is refused unread, import switches, library delete takes two clicks', async () => {
  const { page, errors } = await openConsole({
    before: () => {
      window.__answers.list_custom_skins = [];
      window.__answers.inspect_custom_skin = { skin: { name: '雪球', species: 'cat', skinVersion: 2, isOfficial: true, appearance: { swatch: '#f0e0d0' } }, canImport: true, willReplace: false, textureSlots: [] };
      window.__answers.import_custom_skin = { skin: { id: 'custom:snow', name: '雪球', species: 'cat', skinVersion: 2 } };
    },
  });
  try {
    const drop = (names, sizes = []) => page.evaluate(([n, z]) => {
      const dt = new DataTransfer();
      n.forEach((name, i) => dt.items.add(new File([new Uint8Array(z[i] || 4)], name)));
      window.dispatchEvent(new DragEvent('dragenter', { dataTransfer: dt, cancelable: true }));
      const shown = !document.getElementById('s-skin-drop-overlay').classList.contains('is-hidden');
      window.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, cancelable: true }));
      return shown;
    }, [names, sizes]);
    await clearLog(page);
    assert.equal(await drop(['a.json', 'b.pavoskin', 'c.png']), true, 'the overlay shows while files hover');
    await page.waitForSelector('#s-skin-confirm-modal:not(.is-hidden)');
    assert.equal(await page.isVisible('#s-skin-drop-overlay'), false);
    const inspected = await page.evaluate(() => window.__log.filter((e) => e.cmd === 'inspect_custom_skin').length);
    assert.equal(inspected, 1, 'only the .pavoskin file');
    assert.equal(await page.textContent('#s-btn-skin-confirm-ok'), '确认导入并换上');
    assert.match(await page.textContent('#s-skin-confirm-list .custom-skin-card'), /雪球.*猫咪.*v2.*纯参数外观 · 官方签名定制皮肤/);
    await page.click('#s-btn-skin-confirm-cancel');
    // too big: a failed card and no command
    await clearLog(page);
    await drop(['big.pavoskin'], [5 * 1024 * 1024]);
    await page.waitForSelector('#s-skin-confirm-modal:not(.is-hidden)');
    assert.equal(await page.textContent('#s-skin-confirm-list .custom-skin-card.is-error .custom-skin-err'), '皮肤包体积超过上限（最大 4 MB）');
    assert.equal(await page.textContent('#s-btn-skin-confirm-ok'), '无可导入的皮肤包');
    assert.equal(await page.isDisabled('#s-btn-skin-confirm-ok'), true);
    assert.deepEqual(await page.evaluate(() => window.__log.filter((e) => e.cmd).map((e) => e.cmd)), [], 'nothing sent');
    await page.keyboard.press('Escape');
    assert.equal(await page.isVisible('#s-skin-confirm-modal'), false, 'Escape closes the sheet');
    // the chooser: import, switch to the skin, the chooser emptied
    await page.evaluate(() => { window.__answers.list_custom_skins = [{ id: 'custom:snow', rawId: 'snow', name: '雪球', species: 'cat', skinVersion: 2, isOfficial: true, isMarketplace: false, appearance: { swatch: '#f0e0d0' } }]; });
    await page.setInputFiles('#s-skin-file-input', { name: 'snow.pavoskin', mimeType: 'application/octet-stream', buffer: Buffer.from('PK') });
    await page.waitForSelector('#s-skin-confirm-modal:not(.is-hidden)');
    await clearLog(page);
    await page.click('#s-btn-skin-confirm-ok');
    await page.waitForSelector('#s-skin-confirm-modal.is-hidden', { state: 'attached' });
    const patch = await lastPatch(page);
    assert.equal(patch.skin, 'custom:snow');
    assert.equal(typeof patch._skinRevision, 'number');
    assert.equal(await page.textContent('#s-skin-import-msg'), '已导入并换上定制皮肤「雪球」');
    assert.equal(await page.inputValue('#s-skin-file-input'), '', 'the same file can be picked again');
    assert.equal(await page.textContent('#s-btn-open-skins'), '皮肤库 (1)');
    await page.click('#s-btn-open-skins');
    assert.equal(await page.textContent('#s-custom-skins-list .mini-btn-dark'), '使用中');
    await page.waitForFunction(() => document.getElementById('s-skins-modal-msg').textContent === '云端皮肤库暂不可用，请检查网络连接。');
    await page.screenshot({ path: join(shots, 'sheet-skins.png') });
    await clearLog(page);
    await page.click('.custom-skin-del-btn');
    assert.equal(await page.textContent('.custom-skin-del-btn'), '确认删除');
    assert.deepEqual(await page.evaluate(() => window.__log.filter((e) => e.cmd === 'delete_custom_skin')), [], 'the first click deletes nothing');
    await page.evaluate(() => { window.__answers.delete_custom_skin = null; window.__answers.list_custom_skins = []; });
    await page.click('.custom-skin-del-btn');
    await page.waitForFunction(() => document.getElementById('s-skins-modal-msg').textContent === '已删除定制皮肤「雪球」');
    assert.match(await page.textContent('#s-custom-skins-list'), /还没有导入定制皮肤/);
    // the cloud block: quota, a card per work, installing one
    await page.evaluate(() => {
      window.__answers.account_sync_cloud_skins = { items: [{ skinId: 'm1', name: '小雪', skinVersion: 3, pinnedDesktop: false }], pinnedCount: 1, pinLimit: 3 };
      window.__answers.account_toggle_cloud_skin_pin = null;
    });
    await page.click('#s-btn-sync-cloud-skins');
    await page.waitForFunction(() => document.getElementById('s-cloud-skins-quota').textContent === '桌面槽位 1/3');
    assert.match(await page.textContent('#s-cloud-skins-list'), /小雪v3仅存云端装到桌面/);
    await page.screenshot({ path: join(shots, 'sheet-skins-cloud.png') });
    await clearLog(page);
    await page.click('#s-cloud-skins-list .mini-pill');
    await page.waitForFunction(() => document.getElementById('s-skins-modal-msg').textContent === '已同步安装皮肤「小雪」到桌面');
    assert.deepEqual((await page.evaluate(() => window.__log.filter((e) => e.cmd).map((e) => [e.cmd, e.args]))).slice(0, 2),
      [['account_toggle_cloud_skin_pin', { skinId: 'm1', pinnedDesktop: true }], ['list_custom_skins', null]]);
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});

test('the keyboard-theme banner: shop and creative keyboards, back to default through the shop logic only', async () => {
  const { page, errors } = await openConsole({
    before: () => {
      window.__answers.list_custom_keyboards = [{ id: 'custom_kb:abc', name: '我的键盘' }];
      window.__answers.open_shop_window = null;
    },
  });
  try {
    assert.equal(await page.isVisible('#s-kb-theme-banner'), false);
    await page.evaluate(() => window.__fire('pet-state-update', { config: { deskKeyboardTheme: 'kb_xmas_holiday' } }));
    assert.equal(await page.textContent('#s-kb-theme-banner .set-badge'), '商店主题');
    assert.equal(await page.textContent('#s-kb-theme-banner .kb-banner-text'), '当前正佩戴「圣诞雪夜键盘」，下方键盘配色暂被覆盖（鼠标颜色仍生效）');
    assert.match(await page.getAttribute('#card-gear .panel-subpane[data-subpane="kbm"]', 'class'), /is-kb-overridden/);
    // The overridden keyboard colours are dimmed; the mouse card and the banner are not.
    const opacity = (sel) => page.$eval(sel, (el) => getComputedStyle(el).opacity);
    const pane = '#card-gear .panel-subpane[data-subpane="kbm"]';
    assert.equal(await opacity(`${pane} [data-desk-field="deskBaseColor"]`), '0.56');
    assert.equal(await opacity(`${pane} [data-desk-field="deskMouseColor"]`), '1');
    assert.equal(await opacity(`${pane} > .set-row`), '0.56');
    assert.equal(await opacity('#s-kb-theme-banner'), '1');
    await page.$eval('#s-kb-theme-banner', (el) => el.scrollIntoView());
    await page.screenshot({ path: join(shots, 'appearance-kb-banner.png') });
    await clearLog(page);
    await page.click('#s-kb-theme-banner .btn-link');
    await page.waitForFunction(() => window.__log.some((e) => e.emit === 'shop-focus-item'));
    assert.deepEqual(await emits(page, 'shop-focus-item'), [{ keyboardId: 'kb_xmas_holiday' }]);
    await clearLog(page);
    await page.click('#s-kb-theme-reset');
    assert.deepEqual(await emits(page, 'shop-equip-keyboard'), [{ keyboardId: 'kb_default' }]);
    assert.deepEqual(await emits(page, 'apply-config'), [], 'no apply-config for this key');
    assert.equal(await page.isVisible('#s-kb-theme-banner'), false);
    assert.equal(await page.textContent('#s-portal-toast'), '已切回默认键盘，恢复设置页键鼠配色与材质');
    await page.evaluate(() => window.__fire('pet-state-update', { config: { deskKeyboardTheme: 'custom_kb:abc' } }));
    assert.equal(await page.textContent('#s-kb-theme-banner .set-badge'), '创意键盘');
    assert.match(await page.textContent('#s-kb-theme-banner .kb-banner-text'), /「我的键盘」/);
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});

// The pet page itself, its stored settings held back: patches the console sends meanwhile are kept and applied in order.
test('patches that reach the pet page while it starts are applied in order once it is up', async () => {
  const page = await env.browser.newPage({ viewport: { width: 420, height: 330 } });
  const errors = [];
  page.on('pageerror', (err) => errors.push(err.message));
  try {
    await page.addInitScript(installFakeShell);
    await page.addInitScript(() => {
      window.__PAWVELLA_SHELL__.getCurrentWindow = () => ({ label: 'pet' });
      window.__answers.load_user_settings = new Promise((resolve) => { window.__releaseSettings = resolve; });
      window.__answers.save_user_settings = null;
      window.__answers.set_privacy_mode = null;
    });
    await page.goto(`${env.server.url}/desktop.html`);
    await page.waitForFunction(() => window.__handlers['apply-config'] && window.__releaseSettings);
    await page.evaluate(() => {
      window.__fire('apply-config', { petOpacity: 0.5, privacyMode: true });
      window.__fire('apply-config', { petOpacity: 0.8 });
      window.__releaseSettings(JSON.stringify({ petOpacity: 1, privacyMode: false, updatedAt: 1 }));
    });
    await page.waitForFunction(() => window.__zorvDesktop && window.__zorvDesktop.renderer && window.__zorvDesktop.renderer.active, null, { timeout: 20000 });
    const saved = await page.waitForFunction(() => {
      const last = window.__log.filter((e) => e.cmd === 'save_user_settings').map((e) => JSON.parse(e.args.payload)).at(-1);
      return last && last.petOpacity === 0.8 && last;
    }, null, { timeout: 10000 }).then((h) => h.jsonValue());
    const live = await page.evaluate(() => ({ ...window.__zorvDesktop.settings }));
    assert.equal(live.petOpacity, 0.8, 'the later patch wins');
    assert.equal(live.privacyMode, true, 'the earlier patch holds where the later one is silent');
    assert.equal(saved.privacyMode, true);
    assert.ok(await page.evaluate(() => window.__log.some((e) => e.cmd === 'set_privacy_mode' && e.args.enabled === true)), 'the native flag follows');
    assert.equal(await page.evaluate(() => window.__handlers['apply-config'].length), 1, 'one listener, not two');
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});

test('the signed-in sync cards: automatic and manual cards with their scope rows; signing out disarms a pull', async () => {
  const status = {
    authenticated: true, user: { id: 'u1', email: 'mia@example.com', displayName: 'Mia' }, lastSyncAt: 0,
    cloudHasSettings: true, cloudSettingsUpdatedAt: Date.now() - 3600 * 1000, cloudHasCosmetics: false,
  };
  const { page, errors } = await openConsole({ before: `window.__answers.account_get_status = ${JSON.stringify(status)};` });
  try {
    await page.evaluate(() => window.pawvellaSettings.switchSettingsTab('sync', { animate: false }));
    await page.waitForSelector('#s-sync-authed-stack', { state: 'visible' });
    const cards = await page.$$eval('#s-sync-authed-stack > .set-card', (list) => list.map((c) => ({
      title: c.querySelector('.set-card-title').textContent,
      rows: [...c.querySelectorAll('.sync-scope-row')].map((r) => r.textContent),
    })));
    assert.deepEqual(cards.map((c) => c.title), ['自动同步', '手动同步 · 装扮与设置平时不自动同步']);
    assert.deepEqual(cards[1].rows.map((r) => r.replace(/云端.*$/, '')), [
      ' 装饰穿戴当前宠物皮肤、饰品穿戴、猫眼描边与外设配色（皮肤库自动同步）',
      ' 设置配置大小透明度、声音手感、快捷键、专注提醒与窗口行为',
    ]);
    assert.equal(await page.textContent('#s-sync-auto-time'), '等待首次同步');
    assert.equal(await page.isChecked('#s-pref-sync-settings'), true);
    await page.screenshot({ path: join(shots, 'sync-signed-in.png') });

    await page.click('#s-btn-pref-pull');
    assert.equal(await page.textContent('#s-btn-pref-pull'), '确认覆盖本机？');
    await page.evaluate((s) => {
      window.__fire('account-updated', { authenticated: false, user: null });
      window.__fire('account-updated', s);
    }, status);
    assert.equal(await page.textContent('#s-btn-pref-pull'), '从云端拉取', 'signing out disarmed the pull');
    await page.click('#s-btn-pref-upload');
    await page.waitForFunction(() => document.getElementById('s-pref-sync-msg').textContent === 'command account_upload_preferences is not available in this build');
    assert.equal(await page.getAttribute('#s-pref-sync-msg', 'class'), 's-msg is-err');
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});

test('preview mode plays the sound previews in the page, and key presses on the audio tab outside text fields', async () => {
  const page = await env.browser.newPage({ viewport: { width: 600, height: 620 } });
  const errors = [];
  page.on('pageerror', (err) => errors.push(err.message));
  try {
    await page.addInitScript(() => {
      window.__starts = 0;
      const start = AudioScheduledSourceNode.prototype.start;
      AudioScheduledSourceNode.prototype.start = function counted(...a) { window.__starts += 1; return start.apply(this, a); };
    });
    await page.goto(`${env.server.url}/settings.html`);
    await page.waitForFunction(() => window.pawvellaSettings);
    const starts = () => page.evaluate(() => window.__starts);
    // A sound shows as started nodes; silence is judged after a pause, once the sound modules have loaded.
    const soundAfter = async (act) => {
      const before = await starts();
      await act();
      const heard = await page.waitForFunction((n) => window.__starts > n, before, { timeout: 3000 }).then(() => true, () => false);
      return heard;
    };
    assert.equal(await soundAfter(() => page.evaluate(() => window.pawvellaSettings.sendPetAction('preview_pomo_sound', { profile: 'chime', volume: 0, force: true }))), true, 'a forced chime at volume 0 plays');
    assert.equal(await soundAfter(() => page.evaluate(() => window.pawvellaSettings.sendPetAction('preview_mouse_sound'))), true);
    assert.equal(await soundAfter(() => page.keyboard.press('KeyJ')), false, 'not on the appearance tab');
    await page.evaluate(() => window.pawvellaSettings.switchSettingsTab('audio', { animate: false }));
    assert.equal(await soundAfter(() => page.keyboard.press('KeyJ')), true, 'a click on the audio tab');
    assert.equal(await soundAfter(() => page.keyboard.press('Space')), true, 'the heavy thock');
    await page.evaluate(() => {
      const field = Object.assign(document.createElement('input'), { type: 'text', id: 'probe' });
      document.body.append(field);
      field.focus();
    });
    assert.equal(await soundAfter(() => page.keyboard.press('KeyJ')), false, 'not inside a text field');
    await page.evaluate(() => { document.getElementById('probe').remove(); window.pawvellaSettings.state.config.keySoundEnabled = false; });
    assert.equal(await soundAfter(() => page.keyboard.press('KeyJ')), false, 'not with key sound off');
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});
