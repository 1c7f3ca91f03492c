// The pet's desk in the real app (Xvfb, openbox, picom, a home of its own), dressed the user's way: the holiday
// keyboard equipped with clicks in the shop window, a custom keyboard package imported and worn there, the base
// and accent colours typed into the settings console's colour picker, the gamepad's jelly shell and the tablet's
// sketch paper chosen there while the console shows them on the pet; on the cat, the frog and the corgi, and
// the base colour live on every species. Window screenshots are kept under build/artifacts/desk-looks-app/.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { PNG } from 'pngjs';
import { launchPetWindow } from '../lib/petWindow.mjs';
import { openPageMatching } from '../lib/cdp.mjs';
import { waitUntil } from '../lib/wait.mjs';
import { pacedMs } from '../lib/pace.mjs';
import { waitForWindow } from '../lib/x11.mjs';
import { startHelper } from '../lib/children.mjs';
import { screenshotWindow } from '../lib/screenshot.mjs';
import { ARTIFACT_ROOT } from '../lib/golden.mjs';
import { waitForShopFirstState } from '../lib/shopPage.mjs';
import { DEFAULT_SKINS, REAL_PAGES, dataDirOf, writeSettings, petReady, sleep, petWindowId, clickWindowPoint, xdotool } from '../lib/speciesApp.mjs';
import { buildPackage } from '../../pages/skins/packageBuilder.mjs';
import { GALLERY_KEYBOARDS } from '../../fixtures/pages/src/deskGalleryKeyboards.js';

const shots = join(ARTIFACT_ROOT, 'desk-looks-app');
mkdirSync(shots, { recursive: true });
const SHOP_TITLE = '帕维 · 装扮商店';
const CONSOLE_TITLE = '帕维 · 桌面控制台';
const CUSTOM_ID = 'custom_kb:desk_looks';
const ALL_SPECIES = ['cat', 'frog', 'corgi', 'hamster', 'capybara', 'spider', 'chinchilla', 'sheep'];

// A compositor: without one the translucent pet window presents no frames and its animation loop stalls.
const startCompositor = (t) => startHelper(t, 'picom', ['--backend', 'xrender', '--no-fading-openclose', '--shadow-radius', '0', '--config', '/dev/null']);

// A page of the app once its shell bridge is in.
async function pageBy(port, file, app) {
  const session = await openPageMatching(port, new RegExp(`^pawvella://localhost/${file.replace('.', '\\.')}`), { timeoutMs: 40000, describe: () => app.stderrTail() });
  await waitUntil(() => session.evaluate(() => Boolean(window.__PAWVELLA_SHELL__)).catch(() => false), { timeoutMs: 20000, what: `the shell in ${file}` });
  return session;
}

// A picture drawn pixel by pixel: `paint(x, y)` answers [r, g, b, a].
function pngOf(w, h, paint) {
  const png = new PNG({ width: w, height: h });
  for (let y = 0; y < h; y += 1) {
    for (let x = 0; x < w; x += 1) {
      const px = paint(x, y);
      png.data.set(px, (y * w + x) * 4);
    }
  }
  return PNG.sync.write(png).toString('base64');
}

// The .pavokb file a user would pick: a community package (unsigned) with two standee pictures, a round face
// on transparency and a framed sunset.
function keyboardPackage() {
  const face = pngOf(96, 120, (x, y) => ((x - 48) ** 2 / 38 ** 2 + (y - 70) ** 2 / 36 ** 2 <= 1 ? [255, 159, 90, 255] : [0, 0, 0, 0]));
  const sunset = pngOf(128, 128, (x, y) => (y > 92 ? [111, 163, 130, 255] : (x - 64) ** 2 + (y - 70) ** 2 < 576 ? [255, 225, 117, 255] : [255, 179 - y, 138 + y / 2, 255]));
  return buildPackage({
    kind: 'keyboard', schemaVersion: 2,
    payload: { id: 'desk_looks', name: '桌面测试键盘', appearance: GALLERY_KEYBOARDS.g.appearance, assets: { leftAcrylicPngB64: face, rightAcrylicPngB64: sunset } },
  }, {});
}

// An element's middle in its page once it has stopped moving, then a real click there on its X window. A shelf
// below the shop's first screen is filled a frame or more after the shop opens: a loaded machine takes longer.
async function clickOn(session, win, selector) {
  let last = null;
  let at = null;
  const until = Date.now() + pacedMs(10000);
  while (Date.now() < until) {
    at = await session.evaluate((sel) => new Promise((resolve) => {
      const el = document.querySelector(sel);
      if (!el || !el.getClientRects().length) { resolve(null); return; }
      el.scrollIntoView({ block: 'center' });
      requestAnimationFrame(() => requestAnimationFrame(() => {
        const r = el.getBoundingClientRect();
        resolve({ x: r.left + r.width / 2, y: r.top + r.height / 2 });
      }));
    }), selector);
    if (at && last && at.x === last.x && at.y === last.y) break;
    last = at;
    await sleep(120);
  }
  assert.ok(at, `nothing to click at ${selector}`);
  // The shop and the console overlap: the one clicked comes to the front first, as a user brings it.
  await xdotool('windowactivate', '--sync', String(win)).catch(() => xdotool('windowraise', String(win)));
  await clickWindowPoint(win, at.x, at.y);
}

// What the pet's desk wears now, read off its renderer.
const deskState = (pet) => pet.evaluate(() => {
  const r = window.__zorvDesktop.renderer.active;
  const hex = (c) => `#${c.getHexString()}`;
  const shown = (o) => {
    if (!o) return false;
    for (let p = o; p; p = p.parent) if (!p.visible) return false;
    return true;
  };
  let standees = 0;
  r.boardBase.traverse((o) => { if (o.name === 'acrylicStandeeRig' && shown(o)) standees += 1; });
  let paper = null;
  let area = null;
  r.deskTablet.group.traverse((o) => {
    const map = o.material && o.material.map;
    if (map && map.image && typeof map.image.getContext === 'function') {
      const d = map.image.getContext('2d').getImageData(300, 6, 1, 1).data;
      paper = `#${[d[0], d[1], d[2]].map((v) => v.toString(16).padStart(2, '0')).join('')}`;
      area = o;
    }
  });
  // The boxes on the page of the board and of the tablet's drawing area, for the screenshots.
  const rect = r.renderer.domElement.getBoundingClientRect();
  const onPage = (object) => {
    const box = new THREE.Box3().setFromObject(object);
    const pts = [];
    for (const x of [box.min.x, box.max.x]) for (const y of [box.min.y, box.max.y]) for (const z of [box.min.z, box.max.z]) pts.push(new THREE.Vector3(x, y, z).project(r.camera));
    const px = pts.map((p) => rect.left + ((p.x + 1) / 2) * rect.width);
    const py = pts.map((p) => rect.top + ((1 - p.y) / 2) * rect.height);
    return { left: Math.min(...px), right: Math.max(...px), top: Math.min(...py), bottom: Math.max(...py) };
  };
  return {
    species: window.__zorvDesktop.renderer.species, theme: r.boardBase.userData.kbThemeId, worn: r.config.deskKeyboardTheme,
    xmas: shown(r.boardBase.getObjectByName('xmasKeyboardDecor')), xmasTree: shown(r.boardBase.getObjectByName('xmasMiniTree')),
    izakaya: shown(r.boardBase.getObjectByName('restaurantKeyboardDecor')),
    custom: shown(r.boardBase.getObjectByName('customKeyboardDecor')), standees, placeholder: !!r.scene.getObjectByName('acrylicStandeePlaceholder'),
    typewriter: shown(r.keyMap.get('KeyQ').mesh.getObjectByName('customKeyTop')), base: hex(r.boardBase.material.color),
    accentCap: hex(r.keyCapColors.accent), shatterAccent: r.shatterCtrl ? hex(r.shatterCtrl.accentMat.color) : null,
    gamepadShown: r.deskGamepad.group.visible, jelly: r.deskGamepad.jellyInternalsGroup.visible, tabletShown: r.deskTablet.group.visible, paper,
    board: onPage(r.boardBase), drawingArea: area && r.deskTablet.group.visible ? onPage(area) : null,
    model: window.__deskLooksModel ? window.__deskLooksModel() : null,
  };
});

// The pet window as the display shows it, kept as `name`; answers the picture.
async function shoot(petWin, name) {
  const path = join(shots, `${name}.png`);
  await screenshotWindow(petWin, path);
  return PNG.sync.read(readFileSync(path));
}

// Pixels of the picture inside `box` within `tolerance` of the colour `hex` on every channel. The desktop laid
// under the see-through window, [90, 110, 140], lies within 40 of the package's chassis: the desk's own colours
// are matched within 12, which the lit surfaces keep and no other part of these pictures comes near.
function pixelsNear(png, box, hex, tolerance = 12) {
  const want = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
  let n = 0;
  for (let y = Math.max(0, Math.floor(box.top)); y < Math.min(png.height, Math.ceil(box.bottom)); y += 1) {
    for (let x = Math.max(0, Math.floor(box.left)); x < Math.min(png.width, Math.ceil(box.right)); x += 1) {
      const i = (y * png.width + x) * 4;
      if (want.every((c, k) => Math.abs(png.data[i + k] - c) <= tolerance)) n += 1;
    }
  }
  return n;
}

// The pet window shot as `name` until its board (or the box `region(deskState)` names) shows more than `least`
// pixels within `tolerance` of the colours `hexes` (the window presents the desk's change a frame or more after
// the scene has it, and a loaded machine eases a sliding desk piece in over seconds); fails naming what the last
// shot held.
async function shootShowing(pet, petWin, name, hexes, what, { timeoutMs = 10000, region = (s) => s.board, tolerance = 12, least = 150 } = {}) {
  const until = Date.now() + pacedMs(timeoutMs);
  for (;;) {
    const board = region(await deskState(pet)) || {};
    const png = await shoot(petWin, name);
    const seen = hexes.map((hex) => pixelsNear(png, board, hex, tolerance));
    if (seen.reduce((a, b) => a + b, 0) > least) return png;
    if (Date.now() > until) {
      const at = (x, y) => Array.from(png.data.subarray((y * png.width + x) * 4, (y * png.width + x) * 4 + 3));
      const mid = [Math.round((board.left + board.right) / 2), Math.round((board.top + board.bottom) / 2)];
      const inside = mid.every(Number.isFinite) && mid[0] >= 0 && mid[1] >= 0 && mid[0] < png.width && mid[1] < png.height;
      assert.fail(`${what}: ${JSON.stringify(seen)} pixels of ${hexes.join(', ')} in the board ${JSON.stringify(board)} of a ${png.width}x${png.height} shot; `
        + `its middle ${inside ? JSON.stringify(at(...mid)) : 'outside the shot'}, its corner ${JSON.stringify(at(0, 0))}`);
    }
    await sleep(500);
  }
}

test('the desk wears what the shop and the console give it on the cat, the frog and the corgi; the base colour on every species', { timeout: 2400000 }, async (t) => {
  await startCompositor(t);
  const { box, app, pet, port } = await launchPetWindow({
    env: REAL_PAGES, timeoutMs: 40000,
    prepare: (b) => {
      writeSettings(b, { skin: DEFAULT_SKINS.cat });
      writeFileSync(join(dataDirOf(b), 'shop_state.json'), JSON.stringify({ version: 3, stars: 40, lifetimeStars: 400, unlockedIds: ['kb_xmas_holiday'], updatedAt: 1 }));
    },
  });
  t.after(() => box.dispose());
  t.after(() => pet.close());
  const problems = [];
  await pet.send('Runtime.enable');
  pet.on('Runtime.exceptionThrown', (p) => problems.push(p.exceptionDetails?.exception?.description || p.exceptionDetails?.text));
  await petReady(pet, 40000);
  // Whether the custom keyboard model is in, as the pet page's own module instance tells.
  await pet.evaluate(async () => {
    const m = await import('/src/engine/deskKeyboardStyle3D.js?v=1');
    window.__deskLooksModel = m.customKeyboardModelLoaded;
    return true;
  });
  const petWin = await petWindowId(app);
  // The console, opened as a second start of the app opens it.
  const second = box.launch();
  assert.deepEqual(await second.waitForExit(5000), { code: 0, signal: null });
  const consoleWin = await waitForWindow({ title: CONSOLE_TITLE, pid: app.pid, timeoutMs: 20000, describe: () => app.stderrTail() });
  const settings = await pageBy(port, 'settings.html', app);
  t.after(() => settings.close());
  await waitUntil(() => settings.evaluate(() => Boolean(window.pawvellaSettings && document.querySelector('.series-btn'))).catch(() => false), { timeoutMs: 20000, what: 'the console drawn' });
  const opened = await settings.evaluate(() => window.__PAWVELLA_SHELL__.invoke('open_shop_window', {}).then(() => 'ok', (e) => String(e)));
  assert.equal(opened, 'ok');
  const shop = await pageBy(port, 'shop.html', app);
  t.after(() => shop.close());
  await waitForShopFirstState(shop);
  const shopWin = await waitForWindow({ title: SHOP_TITLE, pid: app.pid, timeoutMs: 20000, describe: () => app.stderrTail() });
  // Side by side, as a user sets them: overlapping, the shop stayed over the console here even when the console
  // was activated, and clicks meant for the console went to the shop. The shop at its narrowest fits beside it.
  await xdotool('windowmove', String(consoleWin), 0, 0);
  await xdotool('windowsize', String(shopWin), 680, 620);
  await xdotool('windowmove', String(shopWin), 600, 0);
  await sleep(800);
  assert.equal((await deskState(pet)).model, false, 'no custom keyboard model loaded before one is worn');
  const until = (what, test, timeoutMs = 15000) => waitUntil(async () => {
    const s = await deskState(pet);
    return test(s) ? s : null;
  }, { timeoutMs, intervalMs: 200, what, describe: () => app.stderrTail() });

  // A colour typed into the console's picker for one desk field, until the pet's desk shows `shows(state)`: on a
  // loaded machine the console may still redraw from the last change and close the picker under the typing.
  async function setDeskColor(field, hex, what, shows) {
    for (let attempt = 1; ; attempt += 1) {
      try {
        await typeDeskColor(field, hex);
        return await until(what, shows, 6000);
      } catch (err) {
        const seen = await settings.evaluate(() => ({
          popover: document.querySelector('.cp-popover')?.className, hex: document.querySelector('.cp-hex')?.value,
          focus: document.activeElement?.className, card: document.querySelector('[data-desk-field="deskBaseColor"] .gear-color-hex')?.textContent,
          drawerHidden: document.querySelector('.gear-custom-drawer[data-gear="kbm"]')?.hidden, base: window.pawvellaSettings?.state?.config?.deskBaseColor,
        }));
        const focused = await xdotool('getwindowfocus').catch(() => null);
        await screenshotWindow(consoleWin, join(shots, `console-${field}-${attempt}.png`)).catch(() => {});
        if (attempt === 3) throw new Error(`${err.message}\nconsole: ${JSON.stringify(seen)}; focus ${JSON.stringify(focused)} (console ${consoleWin})`);
      }
    }
  }

  // The picker's hex field is clicked until it has the focus and typed into until it shows the colour: its own
  // focus and text tell whether a busy machine's press and keys arrived.
  async function typeDeskColor(field, hex) {
    await clickOn(settings, consoleWin, `.gear-custom-drawer[data-gear="kbm"] [data-desk-field="${field}"]`);
    await waitUntil(() => settings.evaluate(() => !!document.querySelector('.cp-popover.is-visible')), { timeoutMs: 5000, what: 'the colour picker' });
    const hexField = () => settings.evaluate(() => {
      const f = document.querySelector('.cp-popover.is-visible .cp-hex');
      return f ? { focused: f === document.activeElement, value: f.value } : null;
    });
    const arrives = (test) => waitUntil(async () => test(await hexField()), { timeoutMs: 3000, what: 'the hex field' }).then(() => true, () => false);
    const shows = (f) => f?.value.toUpperCase() === hex.toUpperCase();
    let f = null;
    for (let press = 0; press < 3 && !f?.focused; press += 1) {
      await clickOn(settings, consoleWin, '.cp-popover.is-visible .cp-hex');
      await arrives((now) => now?.focused);
      f = await hexField();
    }
    if (!f?.focused) throw new Error(`three clicks left the picker's hex field without the focus (${JSON.stringify(f)})`);
    for (let typing = 0; typing === 0 || (typing < 3 && !shows(f)); typing += 1) {
      await xdotool('key', 'ctrl+a');
      await xdotool('type', '--delay', '40', hex);
      await arrives(shows);
      f = await hexField();
    }
    if (!shows(f)) throw new Error(`typed ${hex} three times; the hex field shows ${JSON.stringify(f)}`);
    await xdotool('key', 'Return');
    await sleep(300);
    await xdotool('key', 'Escape');
    await sleep(200);
  }

  await clickOn(settings, consoleWin, 'button[data-tab="appearance"]');
  for (const species of ALL_SPECIES) {
    await t.test(species, async () => {
      if (species !== 'cat') {
        await clickOn(settings, consoleWin, `.series-btn[data-series="${species}"]`);
        await until(`the ${species} drawn`, (s) => s.species === species, 30000);
        await waitUntil(() => settings.evaluate((id) => document.querySelector('.series-btn.active')?.dataset.series === id, species),
          { timeoutMs: 10000, what: `the console showing the ${species}` });
        await sleep(1200);
      }
      const dressed = ['cat', 'frog', 'corgi'].includes(species);
      if (species === 'cat') {
        // A board not owned yet, tried on from its spotlight: the pet wears it until the spotlight closes.
        await clickOn(shop, shopWin, '[data-style-kind="keyboard"][data-style-id="kb_restaurant_izakaya"]');
        await until('the izakaya board tried on', (s) => s.izakaya && s.theme === 'kb_restaurant_izakaya');
        await sleep(600);
        await shoot(petWin, 'cat-try-on-izakaya');
        await clickOn(shop, shopWin, '#style-spot-close');
        await until('the try-on over', (s) => !s.izakaya && s.theme === 'kb_default');
      }
      if (dressed) {
        // The holiday board, equipped in the shop.
        await clickOn(shop, shopWin, '[data-style-kind="keyboard"][data-style-id="kb_xmas_holiday"]');
        await clickOn(shop, shopWin, '#style-spot-cta');
        const xmas = await until('the holiday board on the desk', (s) => s.worn === 'kb_xmas_holiday' && s.xmas);
        await clickOn(shop, shopWin, '#style-spot-close');
        assert.ok(xmas.xmasTree, 'its fir tree');
        if (xmas.shatterAccent !== null) assert.equal(xmas.shatterAccent, '#f5c24c', 'the shatter debris takes the theme accent');
        await shootShowing(pet, petWin, `${species}-holiday`, ['#194c34', '#c42e36'], 'the holiday greens and reds on the screen');

        // The custom keyboard: imported as a file on the cat (the shop wears it at once), worn from its card after.
        if (species === 'cat') {
          const file = join(box.home, 'desk_looks.pavokb');
          writeFileSync(file, keyboardPackage());
          await shop.send('DOM.enable');
          const { root } = await shop.send('DOM.getDocument', { depth: -1 });
          const { nodeId } = await shop.send('DOM.querySelector', { nodeId: root.nodeId, selector: 'input[type="file"]' });
          assert.ok(nodeId, 'the shop has its file input');
          // The file the user picks in the chooser the import button opens.
          await shop.send('DOM.setFileInputFiles', { nodeId, files: [file] });
        } else {
          await clickOn(shop, shopWin, `[data-style-kind="keyboard"][data-style-id="${CUSTOM_ID}"]`);
          await clickOn(shop, shopWin, '#style-spot-cta');
        }
        const custom = await until('the custom keyboard on the desk', (s) => s.worn === CUSTOM_ID && s.theme === 'kb_custom' && s.standees === 2 && !s.placeholder, 20000);
        if (species !== 'cat') await clickOn(shop, shopWin, '#style-spot-close');
        assert.deepEqual([custom.custom, custom.typewriter, custom.model], [true, true, true], 'its decoration, typewriter keys, and the model loaded now');
        if (custom.shatterAccent !== null) assert.equal(custom.shatterAccent, '#ff7a59', "the shatter debris takes the package's accent");
        await shootShowing(pet, petWin, `${species}-custom`, ['#35506b'], "the package's chassis on the screen");

        // Back to the plain board from the console's banner, then the console's colours.
        await clickOn(settings, consoleWin, '.panel-subtab-btn[data-subtab="kbm"]');
        await clickOn(settings, consoleWin, '#s-kb-theme-reset');
        await until('the plain board', (s) => s.worn === 'kb_default' && s.theme === 'kb_default');
      }
      const custom = await settings.evaluate(() => document.querySelector('#s-desk-preset-sel').value);
      if (custom !== 'custom') {
        await clickOn(settings, consoleWin, '[data-for-select="s-desk-preset-sel"]');
        await clickOn(settings, consoleWin, '.cselect-option:last-child');
      }
      await waitUntil(() => settings.evaluate(() => !document.querySelector('.gear-custom-drawer[data-gear="kbm"]').hidden), { timeoutMs: 5000, what: 'the colour cards' });
      // A colour typed that the console already holds changes nothing: the board goes brown first when either
      // the console or the desk (a new species' desk may take the console's colour a moment after it is drawn)
      // is blue already.
      const before = await deskState(pet);
      const held = await settings.evaluate(() => String(window.pawvellaSettings.state.config.deskBaseColor || '').toLowerCase());
      if (before.base === '#3366ff' || held === '#3366ff') await setDeskColor('deskBaseColor', '#884422', 'a brown board', (s) => s.base === '#884422');
      await setDeskColor('deskBaseColor', '#3366ff', 'a blue board', (s) => s.base === '#3366ff');
      await shootShowing(pet, petWin, `${species}-base-blue`, ['#3366ff'], 'the blue board on the screen');
      if (!dressed) return;
      const accent = await setDeskColor('deskAccentColor', '#22cc88', 'the accent on the caps', (s) => s.accentCap === '#22cc88');
      if (accent.shatterAccent !== null) assert.equal(accent.shatterAccent, '#22cc88', 'and on the shatter debris');

      // The console shows the gamepad on the pet while its pane is open; its shell style is a pill.
      await clickOn(settings, consoleWin, '.panel-subtab-btn[data-subtab="gamepad"]');
      await until('the gamepad on the desk', (s) => s.gamepadShown, 10000);
      await clickOn(settings, consoleWin, '.pill-group[data-key="gamepadStyle"] .pill[data-value="classic"]');
      await until('a classic shell', (s) => !s.jelly);
      await clickOn(settings, consoleWin, '.pill-group[data-key="gamepadStyle"] .pill[data-value="jelly"]');
      await until('the jelly shell', (s) => s.jelly);
      await sleep(900);
      await shoot(petWin, `${species}-gamepad-jelly`);
      await clickOn(settings, consoleWin, '.panel-subtab-btn[data-subtab="tablet"]');
      await until('the tablet on the desk', (s) => s.tabletShown, 10000);
      await clickOn(settings, consoleWin, '.pill-group[data-key="tabletStyle"] .pill[data-value="matte"]');
      await until('matte', (s) => s.paper && s.paper !== '#fbf5e8');
      await clickOn(settings, consoleWin, '.pill-group[data-key="tabletStyle"] .pill[data-value="sketch"]');
      await until('sketch paper on the tablet', (s) => s.paper === '#fbf5e8');
      // Most of the drawing area cream (the pet's light outline where it reaches over the tablet is far less).
      await shootShowing(pet, petWin, `${species}-tablet-sketch`, ['#fbf5e8'], 'the sketch paper on the screen', {
        timeoutMs: 15000, tolerance: 40, least: 800, region: (s) => s.drawingArea,
      });
      await clickOn(settings, consoleWin, '.panel-subtab-btn[data-subtab="kbm"]');
      await until('the keyboard back', (s) => !s.tabletShown && !s.gamepadShown, 10000);
    });
  }
  assert.deepEqual(problems, [], 'no errors on the pet page');
});
