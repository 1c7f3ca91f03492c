// The settings console's help tips, status displays and their actions in Chromium on a scripted shell: the
// tips and their popover, the start-up shop state in a backup, the clock preview, the notes display, the
// game card and the elevation controls, the install and recycle hints, the permission banner, the off-work
// editor's preview, the backup's local mirrors and a cloud pull with nothing to pull. Screenshots of every tab
// with a tip open are written for review.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { tmpdir } from 'node:os';
import { useFixtureBrowser } from '../lib/fixture-browser.mjs';
import { clearLog, emits, invoked, lastPatch, openConsole as openShellConsole } from '../lib/settingsConsole.mjs';

const env = useFixtureBrowser({ pagesFirst: true });
const shots = process.env.PAWVELLA_SCREENSHOT_DIR || join(tmpdir(), 'pawvella-settings');
mkdirSync(shots, { recursive: true });
const openConsole = (options) => openShellConsole(env, options);

const tab = (page, id, sub = null) => page.evaluate(([t, s]) => {
  window.pawvellaSettings.switchSettingsTab(t, { animate: false });
  if (s) document.querySelector(`#panel-${t} .panel-subtab-btn[data-subtab="${s}"]`).click();
}, [id, sub]);
const popover = (page) => page.evaluate(() => {
  const el = document.getElementById('s-tip-popover');
  const r = el.getBoundingClientRect();
  return { shown: el.classList.contains('show'), text: el.textContent, left: r.left, top: r.top, right: r.right, bottom: r.bottom };
});
const tipOf = (page, sel) => page.getAttribute(sel, 'data-tip');
const exportedDoc = async (page) => {
  await page.evaluate(() => { window.__answers.export_user_backup = '/tmp/b.json'; });
  await tab(page, 'sync');
  await clearLog(page);
  await page.click('#btn-export-backup');
  await page.waitForFunction(() => window.__log.some((e) => e.cmd === 'export_user_backup'));
  return JSON.parse((await invoked(page, 'export_user_backup'))[0].payload);
};

test('help tips: every tab has its "?", hover and focus show the popover inside the window, the text follows the state', async () => {
  const { page, errors } = await openConsole();
  try {
    const tips = [
      ['appearance', null, '#mood-tip'], ['cursor', null, '#tip-cursor'], ['companion', 'focus', '#tip-pomo'], ['audio', null, '#tip-keys'],
      ['interact', 'display', '#s-notes-tone-tip'], ['interact', 'peripherals', '#gamepad-tip'], ['window', null, '#s-game-tip'],
      ['system', null, '#tip-hotkeys'], ['sync', null, '#backup-tip'],
    ];
    for (const [id, sub, sel] of tips) {
      await tab(page, id, sub);
      await page.$eval(sel, (el) => el.scrollIntoView({ block: 'center' }));
      await page.waitForTimeout(80);
      await page.hover(sel);
      await page.waitForFunction(() => document.getElementById('s-tip-popover').classList.contains('show'));
      const p = await popover(page);
      assert.equal(p.text, await tipOf(page, sel), `${sel}: the popover shows the icon's tip`);
      assert.ok(p.text.length > 8, sel);
      assert.ok(p.left >= 10 && p.right <= 590 && p.top >= 10 && p.bottom <= 610, `${sel}: inside the 10 px margin ${JSON.stringify(p)}`);
      assert.equal(await page.getAttribute(sel, 'aria-describedby'), 's-tip-popover');
      await page.waitForTimeout(150);
      await page.screenshot({ path: join(shots, `tip-${id}${sub ? `-${sub}` : ''}.png`) });
      await page.mouse.move(2, 2);
      assert.equal((await popover(page)).shown, false, `${sel}: leaving hides it`);
    }

    // The tips the state writes, and a showing tip rewritten in place.
    await tab(page, 'interact', 'peripherals');
    await page.focus('#gamepad-tip');
    await page.waitForFunction(() => document.getElementById('s-tip-popover').classList.contains('show'));
    assert.match((await popover(page)).text, /^全平台原生支持 Xbox/);
    await page.evaluate(() => window.__fire('pet-state-update', { config: { gamepadMode: 'off' } }));
    assert.equal((await popover(page)).text, '已关闭手柄后台监听；开启「自动检测」后，动一下手柄即可自动切为 3D 手柄陪伴。', 'rewritten while showing');
    await page.keyboard.press('Enter');
    assert.equal((await popover(page)).shown, false, 'Enter toggles it off');
    await page.keyboard.press(' ');
    await page.waitForFunction(() => document.getElementById('s-tip-popover').classList.contains('show'));
    await page.keyboard.press('Escape');
    assert.equal((await popover(page)).shown, false, 'Escape closes it');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.getElementById('s-tip-popover').classList.contains('show'));
    await tab(page, 'window');
    assert.equal((await popover(page)).shown, false, 'a tab switch hides it');

    const states = [
      [{ skin: 'liquid_black', catTemperament: 'feisty', petTemperaments: { cat: 'feisty' } }, '#mood-tip', /（连戳尾巴也会生气）；点按头部可抚摸消气，长按拖拽挪位。$/],
      [{ tabletMode: 'force' }, '#tablet-tip', /^独立居中大画板（无键盘）：右手握 3D 压感笔/],
      [{ showStarBadge: true, starBadgePosition: 'auto', widgetPositions: { star: { x: 1, y: 2 } } }, '#star-pos-tip', /^当前为桌面自由拖拽摆放位置/],
      [{ streamCaptureMode: true, streamBgPreset: 'transparent' }, '#stream-tip', /^OBS \/ macOS 选「窗口采集 → 帕维」直接透明叠加/],
      [{ streamCaptureMode: true, streamBgPreset: 'magenta' }, '#stream-tip', /^品红抠图（避开绿蛙与蓝猫色系） · 与上方「窗口置顶」相互独立/],
    ];
    for (const [config, sel, want] of states) {
      await page.evaluate((c) => window.__fire('pet-state-update', { config: c }), config);
      assert.match(await tipOf(page, sel), want, sel);
    }
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});

test('the start-up shop state holds the whole shop, so a backup made before the pet speaks is complete', async () => {
  const stored = {
    version: 3, stars: 42, lifetimeStars: 50, actionProgress: 7, unlockedIds: ['round_glasses', 'kb_xmas_holiday', 'bubble_xmas_holiday'],
    equippedBySpecies: { cat: { head: null, face: 'round_glasses', body: null, wings: null, mouse: null } },
    equippedKeyboardId: 'kb_xmas_holiday', equippedBubbleId: 'bubble_xmas_holiday', bubbleScales: { bubble_xmas_holiday: 1.2 },
    accessoryColors: { 'cat:round_glasses': '#112233' }, accessoryScales: { 'cat:round_glasses': 1.1 }, accessoryMaterials: {},
  };
  const { page, errors } = await openConsole({ before: `window.__answers.load_shop_state = ${JSON.stringify(JSON.stringify(stored))};` });
  try {
    await page.waitForFunction(() => window.pawvellaSettings.state.runtime.shop);
    assert.equal(await page.textContent('#s-tele-balance'), '42');
    const { shop } = await exportedDoc(page);
    assert.deepEqual(Object.keys(shop), ['stars', 'lifetimeStars', 'actionProgress', 'unlockedIds', 'actionsPerStar', 'equippedBySpecies',
      'equippedKeyboardId', 'equippedBubbleId', 'bubbleScales', 'accessoryColors', 'accessoryScales', 'accessoryMaterials']);
    assert.equal(shop.equippedBySpecies.cat.face, 'round_glasses');
    assert.equal(shop.equippedKeyboardId, 'kb_xmas_holiday');
    assert.equal(shop.equippedBubbleId, 'bubble_xmas_holiday');
    assert.deepEqual(shop.bubbleScales, { bubble_xmas_holiday: 1.2 });
    assert.deepEqual([shop.accessoryColors['cat:round_glasses'], shop.accessoryScales['cat:round_glasses']], ['#112233', 1.1]);
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }

  // The pet's own shop, arriving while the stored one is read, is the one kept.
  const held = await openConsole({
    before: () => { window.__answers.load_shop_state = new Promise((resolve) => { window.__releaseShop = resolve; }); },
  });
  try {
    await held.page.evaluate((text) => {
      window.__fire('pet-state-update', { shop: { stars: 3, equippedKeyboardId: 'kb_default' } });
      window.__releaseShop(text);
    }, JSON.stringify(stored));
    await held.page.waitForTimeout(300);
    assert.deepEqual((await exportedDoc(held.page)).shop, { stars: 3, equippedKeyboardId: 'kb_default' });
  } finally {
    await held.page.close();
  }
});

test('leaving the system tab ends a hotkey recording, by the wheel as by an event', async () => {
  const { page, errors } = await openConsole();
  try {
    const record = async () => {
      await tab(page, 'system');
      await page.click('[data-hotkey-action="toggleSettings"]');
      assert.equal(await page.textContent('[data-hotkey-action="toggleSettings"]'), '按下组合键…');
      await clearLog(page);
    };
    await record();
    await page.waitForTimeout(250);
    await page.evaluate(async () => {
      const content = document.getElementById('s-content');
      content.scrollTop = 1e6;
      await new Promise((r) => setTimeout(r, 100));
      for (let i = 0; i < 3; i++) content.dispatchEvent(new WheelEvent('wheel', { deltaY: 52, bubbles: true, cancelable: true }));
    });
    assert.equal(await page.getAttribute('.s-tab[data-tab="sync"]', 'aria-selected'), 'true', 'the wheel stepped to the next tab');
    assert.deepEqual(await emits(page, 'hotkey-recording'), [{ active: false }]);
    await tab(page, 'system');
    assert.equal(await page.textContent('[data-hotkey-action="toggleSettings"]'), 'Ctrl+Alt+S', 'no longer recording');

    await record();
    await page.evaluate(() => window.__fire('open-file-drop-section'));
    assert.deepEqual(await emits(page, 'hotkey-recording'), [{ active: false }]);
    await page.keyboard.press('Control+Alt+KeyK');
    assert.deepEqual(await emits(page, 'apply-config'), [], 'a later key press records nothing');
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});

test('the dual-install badge follows the native answer and opens the apps page, whose refusal is ignored', async () => {
  const conflict = { channel: 'windows-nsis', dualChannelConflict: true, conflictMessage: '检测到系统同时安装了两个版本', canOpenAppsSettings: true };
  const { page, errors } = await openConsole({
    before: `window.__answers.get_install_diagnostics = ${JSON.stringify(conflict)}; window.__answers.open_windows_apps_settings = { reject: '打开系统链接失败（错误码：0）' };`,
  });
  try {
    await page.waitForSelector('#s-dual-install-badge:not(.is-hidden)');
    assert.equal(await page.textContent('#s-dual-install-badge'), '双版本冲突 · 点此清理');
    assert.equal(await page.getAttribute('#s-dual-install-badge', 'title'), '检测到系统同时安装了两个版本');
    await clearLog(page);
    await page.click('#s-dual-install-badge');
    assert.deepEqual(await invoked(page, 'open_windows_apps_settings'), [null]);
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
  const linux = await openConsole({
    before: () => { window.__answers.get_install_diagnostics = { channel: 'linux-zip', dualChannelConflict: false, conflictMessage: null, canOpenAppsSettings: false }; },
  });
  try {
    await linux.page.waitForFunction(() => window.__log.some((e) => e.cmd === 'get_install_diagnostics'));
    await linux.page.waitForTimeout(100);
    assert.equal(await linux.page.isVisible('#s-dual-install-badge'), false);
  } finally {
    await linux.page.close();
  }
});

test('the pomodoro card previews the clock in the chosen style, colour and phase', async () => {
  const { page, errors } = await openConsole();
  try {
    await tab(page, 'companion', 'focus');
    const svg = () => page.$eval('#pomo-clock-preview', (el) => el.innerHTML);
    const texts = () => page.$$eval('#pomo-clock-preview svg text', (els) => els.map((t) => t.textContent));
    assert.match(await svg(), /^<svg class="pomo-led-svg"/);
    assert.match(await svg(), /#54f09d/i, 'the focus palette of the automatic colour');
    await page.click('[data-key="pomoClockStyle"] .pill[data-value="flip"]');
    assert.deepEqual(await texts(), ['25', '00'], 'the flip cards show the time');
    await page.click('.color-dot[data-value="sakura"]');
    assert.match(await svg(), /#ff8bb3/i);
    assert.doesNotMatch(await svg(), /#54f09d/i);
    await page.click('.color-dot[data-value="auto"]');
    await page.evaluate(() => window.__fire('pet-state-update', { pomoPhase: 'break', focusRemainingSec: 299, config: { ...window.pawvellaSettings.state.config } }));
    assert.deepEqual(await texts(), ['04', '59']);
    assert.match(await svg(), /#5ed6ff/i, 'the break palette');
    await page.evaluate(() => window.__fire('pet-state-update', { pomoPhase: 'focus', pomoPaused: true, config: { ...window.pawvellaSettings.state.config } }));
    assert.match(await svg(), /#ffd25a/i, 'the paused palette');
    await page.click('[data-key="pomoClockStyle"] .pill[data-value="alarm"]');
    await page.$eval('#card-pomo', (el) => el.scrollIntoView());
    await page.screenshot({ path: join(shots, 'pomo-clock-preview.png') });
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});

test('the notes display: style box with its badge and tip while the notebook is on, tone badge, tip and ink swatches', async () => {
  const { page, errors } = await openConsole();
  try {
    await tab(page, 'interact', 'display');
    const swatches = () => page.$$eval('[data-key="notesStickerTone"] .pill .tone-swatch', (els) => els.map((e) => e.style.background));
    assert.equal(await page.isVisible('#s-notes-style-box [data-key="notesPropStyle"]'), true);
    assert.equal(await page.textContent('#s-notes-style-badge'), '极简折角');
    assert.equal(await tipOf(page, '#s-notes-style-tip'), 'macOS 精工折角暖纸手账，轻巧克制，零额外渲染开销。');
    await page.click('[data-key="notesPropStyle"] .pill[data-value="leather"]');
    assert.equal(await page.textContent('#s-notes-style-badge'), '焦糖皮质');
    assert.equal(await tipOf(page, '#s-notes-style-tip'), '3D 焦糖皮质精装手账本，弹性绑带配红丝带书签，与 3D 桌宠光影融洽。');
    assert.equal(await page.textContent('#s-notes-tone-badge'), '浅柔');
    assert.equal(await tipOf(page, '#s-notes-tone-tip'), '柔光手账印章，温暖清晰不刺眼；也可直接在便签内右键或悬停贴纸秒切。');
    assert.deepEqual(await swatches(), ['rgb(135, 126, 115)', 'rgb(62, 57, 52)', 'rgb(178, 168, 156)', 'rgb(20, 19, 18)'], 'the cat stamps in greys');
    await page.click('[data-key="notesStickerTone"] .pill[data-value="deep"]');
    assert.deepEqual(await lastPatch(page), { notesStickerTone: 'deep' });
    assert.equal(await page.textContent('#s-notes-tone-badge'), '深润');
    assert.equal(await tipOf(page, '#s-notes-tone-tip'), '浓郁复古橡皮章，高对比沉稳质感；也可直接在便签内右键或悬停贴纸秒切。');
    await page.evaluate(() => window.__fire('pet-state-update', { config: { ...window.pawvellaSettings.state.config, skin: 'moss_mochi' } }));
    assert.deepEqual(await swatches(), ['rgb(103, 169, 78)', 'rgb(62, 123, 57)', 'rgb(132, 196, 88)', 'rgb(20, 19, 18)'], 'the frog stamps in its greens');
    await page.click('.toggle-btn[data-key="notesBadgeEnabled"]');
    assert.deepEqual(await lastPatch(page), { notesBadgeEnabled: false });
    assert.equal(await page.isVisible('#s-notes-style-box'), false, 'no style box without the notebook');
    assert.equal(await page.isVisible('#s-notes-tone-badge'), true, 'the tones stay');
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});

const WINDOWS_BLOCKED = {
  platform: 'windows', isElevated: false, detectedElevatedWindow: true, canRelaunchAsAdmin: true, preferAdminLaunch: false,
  canPersistAdmin: true, elevatedAutostartActive: false,
};

test('the game card on this platform: the passthrough pill from the native flag, no elevation controls', async () => {
  const linux = { ...WINDOWS_BLOCKED, platform: 'linux', detectedElevatedWindow: false, canRelaunchAsAdmin: false, canPersistAdmin: false };
  const { page, errors } = await openConsole({
    before: `window.__answers.get_input_privilege_status = ${JSON.stringify(linux)}; window.__answers.get_game_passthrough_state = false;`,
  });
  try {
    await tab(page, 'window');
    await page.waitForFunction(() => window.__log.some((e) => e.cmd === 'get_game_passthrough_state'));
    assert.equal(await page.textContent('#s-game-pill'), '全屏穿透开');
    assert.match(await tipOf(page, '#s-game-tip'), /^底层始终仅用系统只读输入通道，0 进程探测、0 注入，兼容反作弊。/);
    assert.equal(await page.textContent('#s-game-sub'), '0 进程探测常驻 · 全屏游戏自动防抢焦点');
    for (const sel of ['#s-game-privilege', '#s-game-relaunch', '#s-prefer-admin-row', '#s-ontop-hint', '#s-admin-banner']) {
      assert.equal(await page.isVisible(sel), false, `${sel} hidden without elevation`);
    }
    await page.evaluate(() => window.__fire('game-passthrough-changed', true));
    assert.equal(await page.textContent('#s-game-pill'), '游戏中已穿透');
    assert.match(await page.getAttribute('#s-game-pill', 'class'), /is-admin/);
    await page.click('.toggle-btn[data-key="gameSafeMode"]');
    assert.deepEqual(await lastPatch(page), { gameSafeMode: false });
    assert.equal(await page.textContent('#s-game-pill'), '全屏穿透关');
    // A focus reads the flag again.
    await page.evaluate(() => { window.__answers.get_game_passthrough_state = false; window.pawvellaSettings.applySettingsPatch({ gameSafeMode: true }); window.dispatchEvent(new Event('focus')); });
    await page.waitForFunction(() => document.getElementById('s-game-pill').textContent === '全屏穿透开');
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});

test('where the native side reports elevation: the banner, the card, the on-top hint and the preference act on it', async () => {
  const { page, errors } = await openConsole({
    before: `window.__answers.get_input_privilege_status = ${JSON.stringify(WINDOWS_BLOCKED)}; window.__answers.relaunch_as_admin = { reject: '  ' };`,
  });
  try {
    await tab(page, 'window');
    await page.waitForSelector('#s-admin-banner.show');
    assert.match(await page.textContent('#s-admin-banner'), /^检测到高权限窗口拦截键鼠（常见于游戏）：当前以普通权限运行/);
    assert.deepEqual([await page.textContent('#s-game-privilege'), await page.getAttribute('#s-game-privilege', 'class')], ['检测到拦截', 'set-badge is-warn']);
    assert.equal(await page.textContent('#s-game-sub'), '检测到高权限游戏拦截：请设「无边框窗口化」并点右侧提权');
    assert.match(await page.getAttribute('#s-game-box', 'class'), /is-warn/);
    assert.equal(await page.textContent('#s-ontop-text'), '检测到管理员权限软件拦截置顶（如部分游戏/任务管理器），以管理员重启即可恢复置顶。');
    assert.equal(await page.isVisible('#s-ontop-relaunch'), true);
    assert.equal(await page.textContent('#s-prefer-admin-note'), '重启保持授权');
    await page.$eval('#s-content', (el) => { el.scrollTop = 0; });
    await page.screenshot({ path: join(shots, 'window-elevation.png') });

    // A refused relaunch: one message in the card and in the banner; nothing left busy.
    await clearLog(page);
    await page.click('#s-game-relaunch');
    await page.waitForSelector('#card-game .set-msg.error');
    assert.deepEqual(await invoked(page, 'relaunch_as_admin'), [null]);
    assert.equal(await page.textContent('#card-game .set-msg'), '未授予管理员权限，当前继续以普通模式运行');
    assert.equal(await page.textContent('#s-admin-banner .set-msg'), '未授予管理员权限，当前继续以普通模式运行');
    assert.deepEqual([await page.isDisabled('#s-game-relaunch'), await page.textContent('#s-game-relaunch')], [false, '以管理员重启']);

    // The preference: on, then off with its note and message; the autostart is read again after each.
    await page.evaluate((p) => {
      window.__answers.set_prefer_admin_launch = { ...p, preferAdminLaunch: true };
      window.__answers.get_autostart_status = { enabled: true, supported: true, mode: 'registry_run', detail: null };
    }, WINDOWS_BLOCKED);
    await clearLog(page);
    await page.check('#s-prefer-admin');
    await page.waitForFunction(() => document.getElementById('s-prefer-admin-note').textContent === '下次重启自动保持管理员');
    assert.deepEqual(await invoked(page, 'set_prefer_admin_launch'), [{ enabled: true }]);
    await page.waitForFunction(() => window.__log.some((e) => e.cmd === 'get_autostart_status'));
    await page.evaluate((p) => { window.__answers.set_prefer_admin_launch = { ...p, preferAdminLaunch: false }; }, WINDOWS_BLOCKED);
    await page.uncheck('#s-prefer-admin');
    await page.waitForFunction(() => document.querySelector('#card-game .set-msg').textContent === '已关闭始终以管理员运行');
    assert.equal(await page.isChecked('#s-prefer-admin'), false);

    // While a relaunch runs, the preference cannot change.
    await page.evaluate(() => { window.__answers.relaunch_as_admin = new Promise(() => {}); });
    await page.click('#s-admin-banner-relaunch');
    assert.deepEqual([await page.textContent('#s-admin-banner-relaunch'), await page.isDisabled('#s-game-relaunch')], ['正在重启…', true]);
    await clearLog(page);
    await page.$eval('#s-prefer-admin', (el) => { el.disabled = false; el.click(); });
    assert.equal(await page.isChecked('#s-prefer-admin'), false, 'the tick is put back');
    assert.deepEqual(await invoked(page, 'set_prefer_admin_launch'), []);
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});

test('the elevation banner is dismissed for the page; an elevated process shows its pills and sub line', async () => {
  const elevated = { ...WINDOWS_BLOCKED, isElevated: true, preferAdminLaunch: true, elevatedAutostartActive: true };
  const { page, errors } = await openConsole({ before: `window.__answers.get_input_privilege_status = ${JSON.stringify(WINDOWS_BLOCKED)};` });
  try {
    await page.waitForSelector('#s-admin-banner.show');
    await page.click('#s-admin-banner-dismiss');
    assert.equal(await page.isVisible('#s-admin-banner'), false);
    await page.evaluate(() => window.__fire('input-privilege-changed', { platform: 'windows', detectedElevatedWindow: true }));
    assert.equal(await page.isVisible('#s-admin-banner'), false, 'stays dismissed');
    await page.evaluate((p) => window.__fire('input-privilege-changed', p), elevated);
    await tab(page, 'window');
    assert.deepEqual([await page.textContent('#s-game-privilege'), await page.getAttribute('#s-game-privilege', 'class')], ['管理员 · 已记住', 'set-badge is-admin']);
    assert.equal(await page.textContent('#s-game-sub'), '0 进程探测常驻 · 开机自启已走免弹窗管理员计划任务');
    assert.equal(await page.textContent('#s-prefer-admin-note'), '开机自启 0 弹窗保持');
    assert.equal(await page.isVisible('#s-game-relaunch'), false, 'no relaunch when elevated');
    assert.equal(await page.isVisible('#s-ontop-hint'), false);
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});

test('the recycle hint follows get_file_recycle_env after each autostart read', async () => {
  const { page, errors } = await openConsole({
    before: () => {
      window.__answers.get_autostart_status = { enabled: false, supported: true, mode: 'registry_run', detail: null };
      window.__answers.get_file_recycle_env = { uipiBlocked: true };
    },
  });
  try {
    await tab(page, 'interact', 'behavior');
    await page.waitForSelector('#s-recycle-uipi-hint', { state: 'visible' });
    assert.match(await page.textContent('#s-recycle-uipi-hint'), /^当前以管理员权限运行：受 Windows 安全隔离（UIPI）限制/);
    await page.evaluate(() => { window.__answers.get_file_recycle_env = { reject: 'gone' }; window.dispatchEvent(new Event('focus')); });
    await page.waitForFunction(() => window.__log.filter((e) => e.cmd === 'get_file_recycle_env').length === 2);
    await page.waitForTimeout(100);
    assert.equal(await page.isVisible('#s-recycle-uipi-hint'), true, 'a failed read keeps the last answer');
    await page.evaluate(() => { window.__answers.get_file_recycle_env = { uipiBlocked: false }; window.dispatchEvent(new Event('focus')); });
    await page.waitForSelector('#s-recycle-uipi-hint', { state: 'hidden' });
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});

test('the input-permission banner: shown only for a literal false, the recheck and its hint, the change event hides it', async () => {
  const { page, errors } = await openConsole({
    before: () => { window.__answers.check_input_permission = false; window.__answers.open_input_permission_settings = null; },
  });
  try {
    await page.waitForSelector('#perm-banner.show');
    assert.equal(await page.isVisible('#perm-hint-msg'), false);
    await page.evaluate(() => { window.__answers.check_input_permission = new Promise((r) => { window.__answerPermission = r; }); });
    await page.click('#btn-recheck-perm');
    assert.deepEqual([await page.textContent('#btn-recheck-perm'), await page.isDisabled('#btn-recheck-perm')], ['检测中…', true]);
    await page.evaluate(() => window.__answerPermission(false));
    await page.waitForFunction(() => document.getElementById('btn-recheck-perm').textContent === '重新检测');
    assert.equal(await page.textContent('#perm-hint-msg'), '系统仍返回未授权：请在「辅助功能」选中旧条目点“−”删掉后，点“+”重新添加当前 Pawvella.app 并重启。');
    assert.equal(await page.isVisible('#perm-hint-msg'), true);
    await page.screenshot({ path: join(shots, 'permission-banner.png') });
    await clearLog(page);
    await page.click('#btn-open-perm');
    assert.deepEqual(await invoked(page, 'open_input_permission_settings'), [null]);
    await page.evaluate(() => window.__fire('input-permission-changed', false));
    assert.equal(await page.isVisible('#perm-banner'), true, 'false changes nothing');
    await page.evaluate(() => window.__fire('input-permission-changed', true));
    assert.deepEqual([await page.isVisible('#perm-banner'), await page.isVisible('#perm-hint-msg')], [false, false]);
    // The focus check: the native answer "granted" keeps it hidden, a failed check counts as granted.
    await page.evaluate(() => { window.__answers.check_input_permission = 'yes'; window.dispatchEvent(new Event('focus')); });
    await page.waitForTimeout(150);
    assert.equal(await page.isVisible('#perm-banner'), false);
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
  const granted = await openConsole({ before: () => { window.__answers.check_input_permission = true; } });
  try {
    await granted.page.waitForFunction(() => window.__log.some((e) => e.cmd === 'check_input_permission'));
    assert.equal(await granted.page.isVisible('#perm-banner'), false);
  } finally {
    await granted.page.close();
  }
});

test('the off-work editor: its hint and body follow the switch, a quiet commit updates them, the preview sends a pending edit first', async () => {
  const { page, errors } = await openConsole();
  try {
    await tab(page, 'companion', 'ambiance');
    assert.equal(await page.textContent('#offwork-hint'), '修改或添加时间将自动开启');
    assert.equal(await page.isVisible('#offwork-body'), false, 'no body while the reminder is off');
    const input = '#offwork-chips input.comp-time-input';
    await page.focus(input);
    await page.evaluate((sel) => { const el = document.querySelector(sel); el.value = '08:30'; el.dispatchEvent(new Event('input')); }, input);
    await page.waitForFunction(() => window.__log.some((e) => e.emit === 'apply-config'));
    assert.deepEqual(await lastPatch(page), { offWorkTimes: ['08:30'], offWorkTime: '08:30', offWorkEnabled: true });
    assert.equal(await page.evaluate((sel) => document.activeElement === document.querySelector(sel), input), true, 'focus kept');
    assert.equal(await page.textContent('#offwork-hint'), '已设 1/5 个时段');
    assert.equal(await page.isVisible('#offwork-body'), true);
    assert.equal(await page.textContent('#offwork-body'), '仅工作日庆祝后提示小票预览庆祝');

    // An edit still waiting for its 350 ms goes out before the preview.
    await clearLog(page);
    await page.evaluate((sel) => {
      const el = document.querySelector(sel);
      el.value = '09:15';
      el.dispatchEvent(new Event('input'));
      document.getElementById('offwork-preview').click();
    }, input);
    const sent = await page.evaluate(() => window.__log.filter((e) => e.emit).map((e) => [e.emit, e.payload]));
    assert.deepEqual(sent, [['apply-config', { offWorkTimes: ['09:15'], offWorkTime: '09:15' }], ['pet-action', { action: 'preview_off_work' }]]);
    await page.waitForTimeout(450);
    assert.equal((await emits(page, 'apply-config')).length, 1, 'and not again when its timer would have run');
    await page.click('#offwork-add');
    assert.equal(await page.textContent('#offwork-hint'), '已设 2/5 个时段');
    await page.click('.switch-btn[data-key="offWorkEnabled"]');
    assert.equal(await page.isVisible('#offwork-body'), false);
    assert.equal(await page.textContent('#offwork-hint'), '修改或添加时间将自动开启');
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});

test('an export takes restaurant and rhythm from the pet window\'s local mirror when their files give nothing', async () => {
  const { page, errors } = await openConsole({
    before: () => {
      localStorage.setItem('pawvella_restaurant_v1', JSON.stringify({ version: 1, clearedStages: { s1: 3 } }));
      localStorage.setItem('pawvella_rhythm_v1', JSON.stringify({ version: 1, best: { t1: 900 } }));
      window.__answers.load_fishing_state = '';
      window.__answers.load_restaurant_state = '   ';
      window.__answers.load_rhythm_state = { reject: 'unreadable' };
    },
  });
  try {
    const doc = await exportedDoc(page);
    assert.deepEqual(doc.restaurant, { version: 1, clearedStages: { s1: 3 } });
    assert.deepEqual(doc.rhythm, { version: 1, best: { t1: 900 } });
    assert.deepEqual(await invoked(page, 'load_rhythm_state'), [null], 'the file was asked first');
    await page.evaluate(() => { window.__answers.load_rhythm_state = JSON.stringify({ version: 2, best: { t2: 1 } }); });
    assert.deepEqual((await exportedDoc(page)).rhythm, { version: 2, best: { t2: 1 } }, 'a file wins over the mirror');
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});

test('a pull that finds nothing in the cloud shows its error and disarms a pull armed before', async () => {
  const status = { authenticated: true, user: { id: 'u1', email: 'mia@example.com' }, lastSyncAt: 0, cloudHasSettings: true, cloudSettingsUpdatedAt: Date.now(), cloudHasCosmetics: false };
  const { page, errors } = await openConsole({ before: `window.__answers.account_get_status = ${JSON.stringify(status)};` });
  try {
    await tab(page, 'sync');
    await page.waitForSelector('#s-sync-authed-stack', { state: 'visible' });
    await page.click('#s-btn-pref-pull');
    assert.equal(await page.textContent('#s-btn-pref-pull'), '确认覆盖本机？');
    await page.evaluate((s) => window.__fire('account-updated', { ...s, cloudHasSettings: false }), status);
    await clearLog(page);
    await page.click('#s-btn-pref-pull');
    assert.equal(await page.textContent('#s-pref-sync-msg'), '云端暂无所选项目的备份，请先在原设备点击「上传到云端」');
    assert.equal(await page.getAttribute('#s-pref-sync-msg', 'class'), 's-msg is-err');
    assert.equal(await page.textContent('#s-btn-pref-pull'), '从云端拉取', 'disarmed');
    assert.deepEqual(await invoked(page, 'account_pull_preferences'), []);
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});
