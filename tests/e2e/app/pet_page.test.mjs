// The real pet page in the real app: the cat on its desk, keys typed into another program struck on the desk
// and counted, the hit rectangles covering what the page draws, settings, skin, scale and stars kept
// across a quit and a restart, and the page's controllers meeting their native sources.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launchPetWindow } from '../lib/petWindow.mjs';
import { openPageMatching } from '../lib/cdp.mjs';
import { startKeySink, findWindows, geometry } from '../lib/x11.mjs';
import { startPawvellaServer } from '../lib/pawvella-server.mjs';
import { writeClickTrack } from '../lib/clickTrack.mjs';
import { waitUntil } from '../lib/wait.mjs';
import { pacedMs } from '../lib/pace.mjs';
import { decodePng, ARTIFACT_ROOT } from '../lib/golden.mjs';
import { rendererPids } from '../lib/renderers.mjs';
import { hitRectCoverage as coverage } from '../lib/speciesApp.mjs';
import { startHelper } from '../lib/children.mjs';

const run = promisify(execFile);
const REAL_PAGES = { PAWVELLA_TEST_ASSETS: 'real' };
const PET_URL = /^pawvella:\/\/localhost\/desktop\.html/;

const ready = (pet) => waitUntil(() => pet.evaluate(() => !!(window.__zorvDesktop && window.__zorvDesktop.renderer
  && window.__zorvDesktop.renderer.active && window.__zorvDesktop.booted && window.__zorvDesktop.lastHitRects.length)), { timeoutMs: 20000, what: 'the pet page to boot' });

// Lines the web engine printed for the pet page's console; the shell's own policy warning is not the page's.
// The engine's own deprecation notice (printed on a loaded machine) is not the page's either.
const consoleLines = (app) => app.stderrLines.filter((l) => l.startsWith('js:') && !l.includes("'frame-ancestors' is ignored")
  && !l.includes('crbug/1173575'));

function saveArtifact(name, png) {
  const dir = join(ARTIFACT_ROOT, 'pet-page');
  mkdirSync(dir, { recursive: true });
  writeFileSync(join(dir, name), png);
}

test('the cat on its desk, typing and the hit rectangles', { timeout: 120000 }, async (t) => {
  const sink = await startKeySink();
  t.after(() => sink.stop());
  const { box, app, pet } = await launchPetWindow({ env: REAL_PAGES });
  t.after(() => box.dispose());
  t.after(() => pet.close());
  await ready(pet);

  await t.test('the page draws the cat and the desk on a transparent background, without console errors', async () => {
    await new Promise((r) => setTimeout(r, 1500));
    const png = await pet.screenshot();
    saveArtifact('desktop.png', png);
    const img = decodePng(png);
    const corner = img.data[3];
    assert.equal(corner, 0, 'the top-left corner stays transparent');
    const state = await pet.evaluate(() => ({
      body: getComputedStyle(document.body).backgroundColor, root: getComputedStyle(document.getElementById('desktop-root')).backgroundColor,
      hasBoard: !!window.__zorvDesktop.renderer.active.keyMap, skin: window.__zorvDesktop.settings.skin,
    }));
    assert.deepEqual(state, { body: 'rgba(0, 0, 0, 0)', root: 'rgba(0, 0, 0, 0)', hasBoard: true, skin: 'liquid_black' });
    assert.deepEqual(consoleLines(app), []);
  });

  await t.test('at least 98 % of the opaque pixels lie in the last hit rectangles', async () => {
    const png = await pet.screenshot();
    const rects = await pet.evaluate(() => window.__zorvDesktop.lastHitRects);
    const { opaque, share } = coverage(decodePng(png), rects);
    assert.ok(opaque > 5000, `the page draws something (${opaque} opaque pixels)`);
    assert.ok(share >= 0.98, `covered share ${share.toFixed(4)} of ${opaque} pixels; rects ${JSON.stringify(rects)}`);
  });

  await t.test('keys typed into another window are struck on the desk and counted one each', async () => {
    await pet.evaluate(() => {
      const keyMap = window.__zorvDesktop.renderer.active.keyMap;
      window.__sinks = {};
      window.__strikes = [];
      const sm = window.__zorvDesktop.sm;
      const strike = sm.strike.bind(sm);
      sm.strike = (side, target, ...rest) => { window.__strikes.push(target && target.code); return strike(side, target, ...rest); };
      const sample = () => {
        for (const code of ['KeyA', 'KeyS', 'KeyD']) {
          const k = keyMap.get(code);
          if (k) window.__sinks[code] = Math.max(window.__sinks[code] || 0, k.y0 - k.mesh.position.y);
        }
        window.__sampler = requestAnimationFrame(sample);
      };
      sample();
    });
    const before = await pet.evaluate(() => window.__zorvDesktop.sm.todayKeystrokes);
    await run('xdotool', ['type', '--delay', '180', 'asd'], { timeout: 10000 });
    const after = await waitUntil(async () => {
      const n = await pet.evaluate(() => window.__zorvDesktop.sm.todayKeystrokes);
      return n >= before + 3 && n;
    }, { timeoutMs: 5000, what: 'three more keystrokes' });
    assert.equal(after, before + 3);
    await waitUntil(() => sink.keys.join('') === 'asd', { timeoutMs: 3000, what: 'the key sink to get "asd"' });
    await new Promise((r) => setTimeout(r, 800));
    const { sinks, strikes } = await pet.evaluate(() => { cancelAnimationFrame(window.__sampler); return { sinks: window.__sinks, strikes: window.__strikes }; });
    assert.deepEqual(strikes, ['KeyA', 'KeyS', 'KeyD'], 'a paw strike for each key');
    // How far a key sank depends on frames drawn during the short press; logged, not asserted.
    t.diagnostic(`key sink on the desk: ${JSON.stringify(sinks)}`);
    const snap = await pet.evaluate(() => window.__zorvDesktop.snapshot());
    assert.equal(snap.todayKeystrokes, after, 'the broadcast snapshot carries the count');
  });

  await t.test('a backup is merged in part by part and stored; one that is not an object changes nothing', async () => {
    const dataDir = join(box.home, '.local', 'share', 'com.pawvella.desktop');
    const send = (payload) => pet.evaluate((p) => window.__PAWVELLA_SHELL__.emitTo('pet', 'import-user-backup', p), payload);
    const before = await pet.evaluate(() => JSON.stringify(window.__zorvDesktop.shop));
    await send('not a backup');
    await send({ shop: [1, 2] });
    await new Promise((r) => setTimeout(r, 800));
    assert.equal(await pet.evaluate(() => JSON.stringify(window.__zorvDesktop.shop)), before, 'refused backups leave the shop as it was');
    await send({
      shop: { version: 3, stars: 500, lifetimeStars: 500, unlockedIds: ['chef_hat'] },
      restaurant: { stageRecords: { 1: { clears: 1, bestStars: 2, bestScore: 40 } } },
      config: { preferAdminLaunch: true, petScale: 1 },
    });
    await waitUntil(() => pet.evaluate(() => window.__zorvDesktop.shop.stars === 500), { timeoutMs: 5000, what: 'the imported stars' });
    const stored = await waitUntil(() => {
      try {
        const shop = JSON.parse(readFileSync(join(dataDir, 'shop_state.json'), 'utf8'));
        const restaurant = JSON.parse(readFileSync(join(dataDir, 'restaurant_state.json'), 'utf8'));
        return shop.stars === 500 && restaurant.stageRecords && restaurant.stageRecords['1'] ? { shop, restaurant } : null;
      } catch {
        return null;
      }
    }, { timeoutMs: 5000, what: 'the shop and restaurant files' });
    assert.deepEqual(stored.shop.unlockedIds, ['chef_hat']);
    assert.equal(await pet.evaluate(() => window.__zorvDesktop.settings.preferAdminLaunch), false, 'a backup never sets the elevated launch');
  });
});

test('skin, scale, settings and stars survive a quit and a restart, also when changed 100 ms before', { timeout: 150000 }, async (t) => {
  // The stars of an earlier run, in the shop file; the page must keep them through its own saves.
  const first = await launchPetWindow({
    env: REAL_PAGES,
    prepare: (box) => {
      const dataDir = join(box.home, '.local', 'share', 'com.pawvella.desktop');
      mkdirSync(dataDir, { recursive: true });
      writeFileSync(join(dataDir, 'shop_state.json'), JSON.stringify({ version: 3, stars: 42, lifetimeStars: 57, actionProgress: 98, unlockedIds: [] }));
    },
  });
  const { box } = first;
  t.after(() => box.dispose());
  const dataDir = join(box.home, '.local', 'share', 'com.pawvella.desktop');
  await ready(first.pet);
  assert.equal(await first.pet.evaluate(() => window.__zorvDesktop.snapshot().shop.stars), 42, 'stars read at boot');
  // Three keys typed into another program: the 100th keystroke of the star makes star 43, which rises over the
  // pet beside the burst of its celebration (elements the effects add and remove again within 1.6 s).
  await first.pet.evaluate(() => {
    window.__starEffects = [];
    new MutationObserver((records) => {
      for (const r of records) for (const n of r.addedNodes) if (n.classList) window.__starEffects.push(n.className);
    }).observe(document.body, { childList: true, subtree: true });
  });
  const sink = await startKeySink();
  t.after(() => sink.stop());
  await run('xdotool', ['type', '--delay', '150', 'asd'], { timeout: 10000 });
  await waitUntil(() => first.pet.evaluate(() => window.__zorvDesktop.shop.lifetimeKeystrokes >= 3), { timeoutMs: 5000, what: 'three keystrokes booked' });
  const earned = await first.pet.evaluate(() => ({ stars: window.__zorvDesktop.shop.stars, progress: window.__zorvDesktop.shop.actionProgress }));
  assert.deepEqual(earned, { stars: 43, progress: 1 });
  const effects = await waitUntil(() => first.pet.evaluate(() => {
    const seen = window.__starEffects;
    return seen.includes('pavo-star-float') && seen.includes('pavo-star-burst-dot') ? seen : null;
  }), { timeoutMs: 3000, what: 'the rising star and the burst', describe: () => first.pet.evaluate(() => JSON.stringify(window.__starEffects)) });
  assert.equal(effects.filter((c) => c === 'pavo-star-burst-dot').length, 7, 'the burst has its seven dots');
  await first.pet.evaluate(() => window.__zorvDesktop.applyConfig({ petScale: 1.25, skin: 'silver_fold' }));
  await new Promise((r) => setTimeout(r, 600));
  await first.pet.evaluate(() => window.__zorvDesktop.applyConfig({ keySoundVolume: 0.35, showNumpad: true }));
  await new Promise((r) => setTimeout(r, 100));
  const sent = await box.ctl(['quit']);
  assert.equal(sent.code, 0, `quit: ${sent.stderr}`);
  assert.equal((await first.app.waitForExit(15000)).code, 0);
  first.pet.close();

  const second = box.launch();
  const port = Number(box.env.PAWVELLA_REMOTE_DEBUG_PORT);
  const pet = await openPageMatching(port, PET_URL, { timeoutMs: 30000, describe: () => second.stderrTail() });
  t.after(() => pet.close());
  await ready(pet);
  const kept = await pet.evaluate(() => {
    const s = window.__zorvDesktop.settings;
    return {
      petScale: s.petScale, skin: s.skin, keySoundVolume: s.keySoundVolume, showNumpad: s.showNumpad,
      species: window.__zorvDesktop.renderer.species, stars: window.__zorvDesktop.snapshot().shop.stars,
      progress: window.__zorvDesktop.shop.actionProgress, todayKeys: window.__zorvDesktop.sm.todayKeystrokes,
    };
  });
  assert.deepEqual(kept, {
    petScale: 1.25, skin: 'silver_fold', keySoundVolume: 0.35, showNumpad: true, species: 'cat', stars: 43, progress: 1, todayKeys: 3,
  }, `data dir ${dataDir}`);
  // The files themselves, not only the page's local copies.
  const shopFile = JSON.parse(readFileSync(join(dataDir, 'shop_state.json'), 'utf8'));
  assert.deepEqual([shopFile.stars, shopFile.lifetimeKeystrokes], [43, 3]);
  const activityFile = JSON.parse(readFileSync(join(dataDir, 'activity_state.json'), 'utf8'));
  const today = await pet.evaluate(() => { const d = new Date(); return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`; });
  assert.equal(activityFile.days[today].keys, 3, 'the day counts the keys');
  assert.equal(activityFile.days[today].starsEarned, 1, 'and the star');
});

test('a killed renderer brings the cat back within 5 s with its settings, also when killed again 3 s later', { timeout: 120000 }, async (t) => {
  const { box, app, pet } = await launchPetWindow({ env: REAL_PAGES });
  t.after(() => box.dispose());
  t.after(() => pet.close());
  await ready(pet);
  await pet.evaluate(() => window.__zorvDesktop.applyConfig({ petScale: 1.15 }));
  await new Promise((r) => setTimeout(r, 500));
  const port = Number(box.env.PAWVELLA_REMOTE_DEBUG_PORT);
  // The second kill comes 3 s after the first, inside the 5 s debounce of render failures: its reload
  // waits for the debounce to end and must still bring the cat back within 5 s of that kill.
  let firstKillAt = 0;
  for (const round of [1, 2]) {
    if (round === 2) await new Promise((r) => setTimeout(r, Math.max(0, firstKillAt + 3000 - Date.now())));
    const pids = rendererPids(app.pid);
    assert.ok(pids.length > 0, 'a renderer runs');
    const killedAt = Date.now();
    if (round === 1) firstKillAt = killedAt;
    for (const pid of pids) process.kill(pid, 'SIGKILL');
    const back = await waitUntil(async () => {
      if (rendererPids(app.pid).some((pid) => pids.includes(pid))) return null;
      const page = await openPageMatching(port, PET_URL, { timeoutMs: 1000 }).catch(() => null);
      if (!page) return null;
      // A page whose renderer is still going away may never answer.
      const probe = page.evaluate(() => !!(window.__zorvDesktop && window.__zorvDesktop.renderer && window.__zorvDesktop.renderer.active
        && window.__zorvDesktop.lastHitRects.length));
      const ok = await Promise.race([probe, new Promise((resolve) => setTimeout(() => resolve(false), 1500))]).catch(() => false);
      if (!ok) { page.close(); return null; }
      return page;
    }, { timeoutMs: 8000, intervalMs: 150, what: `the pet page back (round ${round})`, describe: () => app.stderrTail() });
    const ms = Date.now() - killedAt;
    // When the reload began (the document's time origin, on this machine's clock): the app's part of the
    // 5 s, which a loaded machine's slow page start does not move; the cat drawn again is paced.
    const began = (await back.evaluate(() => performance.timeOrigin)) - killedAt;
    const scale = await back.evaluate(() => window.__zorvDesktop.settings.petScale);
    back.close();
    assert.ok(began < 5000 && ms < pacedMs(5000), `round ${round}: reloading ${began} ms and back ${ms} ms after the kill`);
    assert.equal(scale, 1.15, `round ${round}: settings kept`);
  }
});

test('the controllers meet their native sources: pads, weather from the server, automatic snow, cursors, music', { timeout: 150000 }, async (t) => {
  const dir = mkdtempSync(join(tmpdir(), 'pawvella-weather-'));
  const fixture = join(dir, 'weather.json');
  const places = join(dir, 'places.json');
  writeFileSync(fixture, JSON.stringify({ 杭州: { city: '杭州', temperature: -2.4, weather_code: 71, is_day: 0 } }));
  writeFileSync(places, JSON.stringify({ '127.0.0.1': '杭州' }));
  const server = await startPawvellaServer({ args: ['--weather-fixture', fixture, '--weather-places', places] });
  t.after(() => server.stop());
  // A music outfit of an earlier run: the retro headphones while music plays.
  const { box, app, pet } = await launchPetWindow({
    env: { ...REAL_PAGES, ...server.appEnv() },
    prepare: (b) => {
      const dataDir = join(b.home, '.local', 'share', 'com.pawvella.desktop');
      mkdirSync(dataDir, { recursive: true });
      writeFileSync(join(dataDir, 'shop_state.json'), JSON.stringify({ version: 3, stars: 3, sceneOutfitsBySpecies: { cat: { music: { head: 'retro' } } } }));
    },
  });
  t.after(() => box.dispose());
  t.after(() => pet.close());
  await ready(pet);
  const native = (cmd) => pet.evaluate(async (name) => (await import('./src/ui/shellBridge.js?v=16')).invoke(name, {}), cmd);
  const apply = (patch) => pet.evaluate((p) => { window.__zorvDesktop.applyConfig(p); }, patch);

  await t.test('the gamepad controller holds the native status, and its mode switches the pads', async () => {
    const snap = await pet.evaluate(() => window.__zorvDesktop.snapshot().gamepad);
    assert.deepEqual(snap, { mode: 'auto', glyphStyle: 'auto', effectiveLayout: 'xbox', active: false, connected: false, count: 0, name: null });
    assert.equal((await native('get_gamepad_status')).enabled, true, 'wiring switched the pads on');
    await apply({ gamepadMode: 'off' });
    await waitUntil(async () => (await native('get_gamepad_status')).enabled === false, { timeoutMs: 5000, what: 'pads switched off' });
    await apply({ gamepadMode: 'auto' });
    await waitUntil(async () => (await native('get_gamepad_status')).enabled === true, { timeoutMs: 5000, what: 'pads switched on again' });
  });

  await t.test('weather comes from the server, and its snow starts the snow overlay in "auto"', async () => {
    await apply({ weatherEnabled: true, snowMode: 'auto' });
    const snap = await waitUntil(async () => {
      const s = await pet.evaluate(() => window.__zorvDesktop.snapshot());
      return s.weather && s.weather.data && s.snow.active && s;
    }, { timeoutMs: 20000, what: 'the weather and the snow', describe: () => app.stderrTail() });
    assert.equal(snap.weather.data.city, '杭州');
    assert.equal(snap.weather.data.icon, 'snow');
    assert.deepEqual(snap.snow, { mode: 'auto', active: true, weatherSnowing: true, activeSpecies: 'cat' });
    const badge = await waitUntil(() => pet.evaluate(() => {
      const el = document.getElementById('desktop-weather-badge');
      return el.classList.contains('is-shown') && document.getElementById('desktop-weather-temp').textContent;
    }), { timeoutMs: 5000, what: 'the weather badge' });
    assert.equal(badge, '-2°');
    saveArtifact('weather-badge-app.png', await pet.screenshot());
    // The badge takes the pointer: its centre lies in a pushed hit rectangle.
    await waitUntil(() => pet.evaluate(() => {
      const r = document.getElementById('desktop-weather-badge').getBoundingClientRect();
      const x = (r.left + r.width / 2) / innerWidth;
      const y = (r.top + r.height / 2) / innerHeight;
      return window.__zorvDesktop.lastHitRects.some((h) => x >= h.x && x <= h.x + h.w && y >= h.y && y <= h.y + h.h);
    }), { timeoutMs: 5000, what: 'the badge in the hit rectangles' });
    const overlay = await waitUntil(async () => {
      const [w] = await findWindows({ title: '帕维 · 冬日飘雪', pid: app.pid });
      return w && (await geometry(w.id)).mapState === 'IsViewable' && w;
    }, { timeoutMs: 20000, what: 'the snow overlay window', describe: () => app.stderrTail() });
    await apply({ snowMode: 'off' });
    await waitUntil(async () => {
      const [w] = await findWindows({ title: '帕维 · 冬日飘雪', pid: app.pid });
      return !w || (await geometry(overlay.id).catch(() => ({ mapState: 'gone' }))).mapState !== 'IsViewable';
    }, { timeoutMs: 10000, what: 'the overlay gone with snow off' });
    assert.equal(await pet.evaluate(() => window.__zorvDesktop.snapshot().snow.active), false);
  });

  await t.test('switching the cursor skin on installs the pack of the pet; off puts the cursors back', async () => {
    await apply({ cursorSkinEnabled: true });
    const on = await waitUntil(async () => {
      const s = await native('get_cursor_skin_status');
      return s && s.active && s;
    }, { timeoutMs: 30000, what: 'the cursor pack applied', describe: () => app.stderrTail() });
    assert.equal(on.activePackName, '液态黑猫');
    await apply({ cursorSkinEnabled: false });
    await waitUntil(async () => (await native('get_cursor_skin_status')).active === false, { timeoutMs: 10000, what: 'cursors restored' });
  });

  await t.test('music another program plays reaches the pet\'s groove, the broadcast status and the music outfit', async () => {
    const start = (cmd, args) => startHelper(t, cmd, args, { env: box.env });
    await start('pulseaudio', ['--daemonize=no', '-n', '--exit-idle-time=-1', '--load=module-null-sink sink_name=pawvella_test',
      '--load=module-native-protocol-unix']);
    await waitUntil(() => existsSync(join(box.runtimeDir, 'pulse', 'native')), { timeoutMs: 5000, what: 'the sound server' });
    await start('paplay', ['--raw', '--format=s16le', '--channels=1', '--rate=8000', '--latency-msec=20', '/dev/zero']);
    await apply({ musicRhythmEnabled: true });
    await waitUntil(async () => (await pet.evaluate(() => window.__zorvDesktop.snapshot().musicRhythm.mode)) === 'realtime',
      { timeoutMs: 8000, what: 'the detector running', describe: () => app.stderrTail() });
    await new Promise((r) => setTimeout(r, 2500));  // the null sink's first long block
    const track = join(box.home, 'track.wav');
    writeClickTrack(track, 6);
    await start('paplay', ['--latency-msec=30', track]);
    const seen = await waitUntil(async () => {
      const s = await pet.evaluate(() => ({ grooving: window.__zorvDesktop.sm.musicActive, status: window.__zorvDesktop.snapshot().musicRhythm }));
      return s.grooving && s.status.active && s;
    }, { timeoutMs: 6000, what: 'the pet grooving', describe: () => app.stderrTail() });
    assert.deepEqual(seen.status, { enabled: true, active: true, mode: 'realtime', platform: 'linux' });
    const worn = () => pet.evaluate(() => ({ scene: window.__zorvDesktop.snapshot().shop.activeOutfitScene, head: window.__zorvDesktop.settings.headAccessory }));
    await waitUntil(async () => (await worn()).scene === 'music', { timeoutMs: 5000, what: 'the music outfit held' });
    assert.deepEqual(await worn(), { scene: 'music', head: 'retro' });
    await apply({ musicRhythmEnabled: false });
    await waitUntil(async () => (await pet.evaluate(() => window.__zorvDesktop.sm.musicActive)) === false,
      { timeoutMs: 5000, what: 'the groove ended by the idle event' });
    await waitUntil(async () => (await worn()).scene === 'normal', { timeoutMs: 5000, what: 'the normal outfit back with detection off' });
    assert.equal((await worn()).head, 'classic');
  });
  assert.deepEqual(consoleLines(app), []);
});

// Crown-gold pixels above the desk (the keyboard's accent key is gold too): the cat's signature crown.
function crownPixels(img) {
  let n = 0;
  for (let i = 0; i < Math.floor(img.height * 0.55) * img.width * 4; i += 4) {
    const [r, g, b] = [img.data[i], img.data[i + 1], img.data[i + 2]];
    if (img.data[i + 3] > 200 && r >= 200 && g >= 150 && g <= 215 && b <= 90 && r - b >= 140) n += 1;
  }
  return n;
}

test('the shop\'s requests from another window: a redeem answered, the crown equipped, kept in shop_state.json and drawn after a restart', { timeout: 150000 }, async (t) => {
  const first = await launchPetWindow({
    env: { ...REAL_PAGES, PAWVELLA_TEST_START_WINDOWS: 'settings' },
    prepare: (box) => {
      const dataDir = join(box.home, '.local', 'share', 'com.pawvella.desktop');
      mkdirSync(dataDir, { recursive: true });
      writeFileSync(join(dataDir, 'shop_state.json'), JSON.stringify({ version: 3, stars: 100, lifetimeStars: 100, unlockedIds: [] }));
    },
  });
  const { box } = first;
  t.after(() => box.dispose());
  const dataDir = join(box.home, '.local', 'share', 'com.pawvella.desktop');
  await ready(first.pet);
  await waitUntil(() => first.pet.evaluate(() => window.__zorvDesktop.minigameHubReady), { timeoutMs: 30000, what: 'the pet window\'s hubs' });
  const settings = await openPageMatching(first.port, /^pawvella:\/\/localhost\/settings\.html/, { timeoutMs: 30000, describe: () => first.app.stderrTail() });
  t.after(() => settings.close());
  await waitUntil(() => settings.evaluate(() => Boolean(window.__PAWVELLA_SHELL__)), { timeoutMs: 20000, what: 'the settings window\'s shell' });
  await settings.evaluate(() => {
    window.__shopAnswers = [];
    return window.__PAWVELLA_SHELL__.listen('shop-redeem-result', (e) => window.__shopAnswers.push(JSON.stringify(e.payload))).then(() => true);
  });
  await settings.evaluate(() => window.__PAWVELLA_SHELL__.emit('shop-redeem', { accessoryId: 'painter_beret' }).then(() => true));
  await settings.evaluate(() => window.__PAWVELLA_SHELL__.emit('shop-redeem', { accessoryId: 'star_clip', equip: false }).then(() => true));
  await waitUntil(() => settings.evaluate(() => window.__shopAnswers.length >= 2), { timeoutMs: 10000, what: 'two redeem answers',
    describe: async () => `pet: ${JSON.stringify(await first.pet.evaluate(() => window.__zorvDesktop.shop))}\n${first.app.stderrTail()}` });
  assert.deepEqual(await settings.evaluate(() => window.__shopAnswers), [
    '{"ok":false,"equipped":false,"reason":"insufficient_stars","accessoryId":"painter_beret","stars":100}',
    '{"ok":true,"equipped":false,"reason":null,"accessoryId":"star_clip","stars":70}',
  ]);
  await settings.evaluate(() => window.__PAWVELLA_SHELL__.emit('shop-equip', { species: 'cat', accessoryId: 'glasses' }).then(() => true));
  const read = () => { try { return JSON.parse(readFileSync(join(dataDir, 'shop_state.json'), 'utf8')); } catch { return null; } };
  await waitUntil(() => (read() || {}).equippedBySpecies?.cat?.head === 'glasses', { timeoutMs: 10000, what: 'the crown in shop_state.json' });
  assert.deepEqual([read().stars, read().unlockedIds], [70, ['star_clip']]);
  settings.close();
  const sent = await box.ctl(['quit']);
  assert.equal(sent.code, 0, `quit: ${sent.stderr}`);
  assert.equal((await first.app.waitForExit(15000)).code, 0);
  first.pet.close();

  const second = box.launch();
  const pet = await openPageMatching(Number(box.env.PAWVELLA_REMOTE_DEBUG_PORT), PET_URL, { timeoutMs: 30000, describe: () => second.stderrTail() });
  t.after(() => pet.close());
  await ready(pet);
  const wornNow = () => pet.evaluate(() => ({ head: window.__zorvDesktop.renderer.active?.config.headAccessory, stars: window.__zorvDesktop.shop.stars }));
  const worn = await waitUntil(async () => {
    const w = await wornNow();
    return w.head === 'glasses' && w;
  }, { timeoutMs: 15000, what: 'the stored crown worn' }).catch(wornNow);
  assert.deepEqual(worn, { head: 'glasses', stars: 70 });
  const png = await pet.screenshot();
  saveArtifact('app-outfit-crown.png', png);
  const crown = crownPixels(decodePng(png));
  assert.ok(crown > 150, `the crown is drawn (${crown} gold pixels)`);
  assert.deepEqual(consoleLines(second), []);
});
