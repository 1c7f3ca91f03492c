// The rhythm and restaurant windows in the real app under Xvfb, with a private sound server and a null
// sink: every note of vinyl_morning "groove" sent as CDP key events on the page's song clock gives ALL
// PERFECT and S+, booked in rhythm_state.json; the audio clock ran and the sink's monitor carried sound.
// Without a sound server the run is ALL PERFECT too. Restaurant stage 1 by keys clears with 3 stars.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { existsSync, readFileSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { setTimeout as delay } from 'node:timers/promises';
import { AppSandbox, freePort } from '../lib/app.mjs';
import { listPages, PageSession } from '../lib/cdp.mjs';
import { waitUntil } from '../lib/wait.mjs';

const run = promisify(execFile);
const OUT = fileURLToPath(new URL('../../../test-output/rhythm-app/', import.meta.url));
const KEYS = [['d', 'KeyD', 68], ['f', 'KeyF', 70], ['j', 'KeyJ', 74], ['k', 'KeyK', 75]];

async function openPage(port, file, app) {
  let session = null;
  await waitUntil(async () => {
    const target = (await listPages(port)).find((t) => t.url === `pawvella://localhost/${file}`);
    if (target) session = await PageSession.open(target);
    return Boolean(session);
  }, { timeoutMs: 30000, intervalMs: 200, what: file, describe: () => app.stderrTail() });
  await waitUntil(async () => (await session.evaluate(() => Boolean(window.__PAWVELLA_SHELL__)).catch(() => false)) === true,
    { timeoutMs: 20000, intervalMs: 100, what: `${file}: the shell interface` });
  return session;
}

function watchProblems(session) {
  const problems = [];
  session.on('Runtime.exceptionThrown', (p) => problems.push(`exception: ${p.exceptionDetails?.exception?.description ?? p.exceptionDetails?.text}`));
  session.on('Runtime.consoleAPICalled', (p) => { if (p.type === 'error') problems.push(`console: ${p.args?.map((a) => a.value ?? a.description).join(' ')}`); });
  return problems;
}

async function screenshot(session, name) {
  const { data } = await session.send('Page.captureScreenshot', { format: 'png' });
  mkdirSync(OUT, { recursive: true });
  writeFileSync(`${OUT}${name}.png`, Buffer.from(data, 'base64'));
}

const key = (type, [k, code, vk]) => ({ type, key: k, code, windowsVirtualKeyCode: vk, nativeVirtualKeyCode: vk, text: type === 'keyDown' ? k : undefined });

// Plays the rhythm page's chart by CDP key events timed on its own song clock; answers the summary.
async function playGroove(rhythm) {
  await rhythm.evaluate(async () => {
    const { rhythmPage, ready } = await import('/src/rhythm.js?v=1');
    await ready;
    rhythmPage.newRun('vinyl_morning', 'groove');
    return true;
  });
  const notes = await rhythm.evaluate(async () => (await import('/src/rhythm.js?v=1')).rhythmPage.run.notes.map((n) => [n.lane, n.timeMs, n.endTimeMs, n.kind]));
  const actions = notes.flatMap(([lane, t, end, kind]) => [[t, 'keyDown', lane], [kind === 'hold' ? end : t + 30, 'keyUp', lane]])
    .sort((a, b) => a[0] - b[0] || (a[1] === 'keyUp' ? -1 : 1));
  await rhythm.send('Input.dispatchKeyEvent', key('keyDown', [' ', 'Space', 32]));
  await rhythm.send('Input.dispatchKeyEvent', key('keyUp', [' ', 'Space', 32]));
  const clock = () => rhythm.evaluate(async () => (await import('/src/rhythm.js?v=1')).audioEngine.getSongTimeMs());
  for (const [t, type, lane] of actions) {
    for (;;) {
      const left = t - (await clock());
      if (left <= 3) break;
      await delay(Math.max(0, Math.min(left - 8, 40)));
    }
    await rhythm.send('Input.dispatchKeyEvent', key(type, KEYS[lane]));
  }
  await waitUntil(async () => (await rhythm.evaluate(async () => Boolean((await import('/src/rhythm.js?v=1')).rhythmPage.state.result))), { timeoutMs: 15000, what: 'the result' });
  return rhythm.evaluate(async () => {
    const { rhythmPage, audioEngine } = await import('/src/rhythm.js?v=1');
    const { summary, booking } = rhythmPage.state.result;
    return { summary: { ...summary, hitDeltasMs: undefined }, stars: booking.starsAwarded, clock: audioEngine.clockSource,
      context: audioEngine.graph ? audioEngine.graph.ctx.state : 'none' };
  });
}

const stateFile = (box, name) => join(box.home, '.local', 'share', 'com.pawvella.desktop', name);

test('the rhythm window with a sound server: ALL PERFECT by key events, booked, audible', { timeout: 240000 }, async (t) => {
  const box = new AppSandbox();
  t.after(() => box.dispose());
  const children = [];
  t.after(() => children.forEach((c) => c.kill('SIGTERM')));
  const start = (cmd, args, opts = {}) => {
    const child = spawn(cmd, args, { env: box.env, stdio: 'ignore', ...opts });
    children.push(child);
    return child;
  };
  start('pulseaudio', ['--daemonize=no', '-n', '--exit-idle-time=-1', '--load=module-null-sink sink_name=pawvella_test', '--load=module-native-protocol-unix']);
  await waitUntil(() => existsSync(join(box.runtimeDir, 'pulse', 'native')), { timeoutMs: 5000, what: 'the sound server' });
  const port = await freePort();
  Object.assign(box.env, { PAWVELLA_REMOTE_DEBUG_PORT: String(port), PAWVELLA_TEST_START_WINDOWS: 'rhythm' });
  const app = box.launch();
  const rhythm = await openPage(port, 'rhythm.html', app);
  t.after(() => rhythm.close());
  for (const domain of ['Runtime', 'Page']) await rhythm.send(`${domain}.enable`);
  const problems = watchProblems(rhythm);
  await rhythm.evaluate(() => window.__PAWVELLA_SHELL__.getCurrentWindow().show().then(() => true));
  // The monitor of the null sink records what the page plays.
  const recording = join(box.home, 'monitor.raw');
  const rec = spawn('parec', ['-d', 'pawvella_test.monitor', '--format=s16le', '--channels=1', '--rate=8000', recording], { env: box.env, stdio: 'ignore' });
  children.push(rec);
  const result = await playGroove(rhythm);
  rec.kill('SIGTERM');
  await screenshot(rhythm, 'groove-result');
  assert.deepEqual([result.summary.rank, result.summary.isAllPerfect, result.summary.miss], ['S+', true, 0], JSON.stringify(result));
  assert.equal(result.clock, 'audio', 'the audio context ran the song clock');
  const file = JSON.parse(readFileSync(stateFile(box, 'rhythm_state.json'), 'utf8'));
  assert.equal(file.chartRecords['vinyl_morning:groove'].ap, true);
  assert.equal(file.totalStarsFromRhythm, result.stars);
  // The pet window books the committed stars into the shop state, exactly once.
  const shopStars = () => { try { return JSON.parse(readFileSync(stateFile(box, 'shop_state.json'), 'utf8')).stars; } catch { return null; } };
  await waitUntil(() => shopStars() === result.stars, { timeoutMs: 20000, what: `shop stars ${result.stars} (now ${shopStars()})`, describe: () => app.stderrTail() });
  assert.equal(JSON.parse(readFileSync(stateFile(box, 'shop_state.json'), 'utf8')).lifetimeRhythmStars, result.stars);
  const samples = new Int16Array(readFileSync(recording).buffer.slice(0));
  const loud = samples.reduce((n, v) => n + (Math.abs(v) > 300 ? 1 : 0), 0);
  assert.ok(loud > 8000, `the sink's monitor carried sound (${loud} loud samples of ${samples.length})`);
  assert.deepEqual(problems, []);
});

test('without a sound server the rhythm run is ALL PERFECT; restaurant stage 1 by keys clears with 3 stars', { timeout: 240000 }, async (t) => {
  const box = new AppSandbox();
  t.after(() => box.dispose());
  const port = await freePort();
  Object.assign(box.env, { PAWVELLA_REMOTE_DEBUG_PORT: String(port), PAWVELLA_TEST_START_WINDOWS: 'rhythm,restaurant', PULSE_SERVER: 'unix:/nonexistent' });
  const app = box.launch();
  const rhythm = await openPage(port, 'rhythm.html', app);
  const restaurant = await openPage(port, 'restaurant.html', app);
  t.after(() => { rhythm.close(); restaurant.close(); });
  for (const s of [rhythm, restaurant]) for (const domain of ['Runtime', 'Page']) await s.send(`${domain}.enable`);
  const problems = [...watchProblems(rhythm)];
  await rhythm.evaluate(() => window.__PAWVELLA_SHELL__.getCurrentWindow().show().then(() => true));
  const result = await playGroove(rhythm);
  assert.deepEqual([result.summary.rank, result.summary.isAllPerfect], ['S+', true], JSON.stringify(result));
  await rhythm.evaluate(() => window.__PAWVELLA_SHELL__.getCurrentWindow().hide().then(() => true));

  const restaurantProblems = watchProblems(restaurant);
  await restaurant.evaluate(() => window.__PAWVELLA_SHELL__.getCurrentWindow().show().then(() => true));
  await restaurant.evaluate(async () => { await (await import('/src/restaurant.js?v=1')).ready; return true; });
  const look = () => restaurant.evaluate(async () => {
    const s = (await import('/src/restaurant.js?v=1')).restaurantPage.session;
    return { phase: s.phase, next: s.currentOrder.recipe[s.ingredientCursor], ids: s.availableIngredients.map((i) => i.id),
      codes: s.availableIngredients.map((i) => i.binding.keyCode), near: Math.abs(s.heat.needlePos - s.heat.zoneCenter) < s.heat.perfectHalf * 0.5,
      free: s.heat.startGraceSec + s.heat.lockHoldSec === 0 && !s.heat.pendingNextStep, stars: s.starsEarned };
  });
  const press = async (k, code, vk) => {
    await restaurant.send('Input.dispatchKeyEvent', key('keyDown', [k, code, vk]));
    await restaurant.send('Input.dispatchKeyEvent', key('keyUp', [k, code, vk]));
  };
  let s = await look();
  for (let guard = 0; guard < 6000 && !['cleared', 'failed'].includes(s.phase); guard += 1) {
    if (s.phase === 'ready') await press(' ', 'Space', 32);
    else if (s.phase === 'ingredients') {
      const code = s.codes[s.ids.indexOf(s.next)];
      await press(code.slice(3).toLowerCase(), code, code.charCodeAt(3));
    } else if (s.phase === 'cooking' && s.near && s.free) await press(' ', 'Space', 32);
    s = await look();
  }
  assert.deepEqual([s.phase, s.stars], ['cleared', 3]);
  await screenshot(restaurant, 'stage1-result');
  const file = JSON.parse(readFileSync(stateFile(box, 'restaurant_state.json'), 'utf8'));
  assert.equal(file.stageRecords['1'].bestStars, 3);
  const shop = () => { try { return JSON.parse(readFileSync(stateFile(box, 'shop_state.json'), 'utf8')); } catch { return {}; } };
  await waitUntil(() => shop().lifetimeRestaurantStars === file.totalStarsFromRestaurant,
    { timeoutMs: 20000, what: `restaurant stars ${file.totalStarsFromRestaurant} in the shop`, describe: () => app.stderrTail() });
  assert.deepEqual([...problems, ...restaurantProblems], []);
  void run;
});

test('the pet window books fishing: a committed catch reaches fishing_state.json and the shop; idle fishing catches with the window hidden', { timeout: 240000 }, async (t) => {
  const box = new AppSandbox();
  t.after(() => box.dispose());
  const port = await freePort();
  Object.assign(box.env, { PAWVELLA_REMOTE_DEBUG_PORT: String(port), PAWVELLA_TEST_START_WINDOWS: 'fishing' });
  const app = box.launch();
  const fishing = await openPage(port, 'fishing.html', app);
  t.after(() => fishing.close());
  await fishing.evaluate(() => window.__PAWVELLA_SHELL__.getCurrentWindow().show().then(() => true));
  const read = (name) => { try { return JSON.parse(readFileSync(stateFile(box, name), 'utf8')); } catch { return null; } };
  await fishing.evaluate(() => window.__PAWVELLA_SHELL__.emit('fishing-catch-commit', { speciesId: 'crucian_carp', weightKg: 0.42, mode: 'manual', now: Date.now() }).then(() => true));
  await waitUntil(() => (read('fishing_state.json') || {}).totalCatches === 1, { timeoutMs: 20000, what: 'the catch in fishing_state.json', describe: () => app.stderrTail() });
  const record = read('fishing_state.json');
  await waitUntil(() => (read('shop_state.json') || {}).lifetimeFishingStars === record.totalStarsFromFishing,
    { timeoutMs: 20000, what: `fishing stars ${record.totalStarsFromFishing} in the shop` });
  await fishing.evaluate(() => window.__PAWVELLA_SHELL__.emit('fishing-pref-update', { idleMode: true }).then(() => true));
  await fishing.evaluate(() => window.__PAWVELLA_SHELL__.getCurrentWindow().hide().then(() => true));
  await waitUntil(() => ((read('fishing_state.json') || {}).totalCatches || 0) > 1,
    { timeoutMs: 60000, intervalMs: 500, what: 'an idle catch within 60 s with the fishing window hidden', describe: () => app.stderrTail() });
  const idle = read('fishing_state.json');
  assert.equal(idle.idleMode, true);
  assert.ok(idle.recentCatches.some((c) => c.mode === 'idle' || c.catchMode === 'idle'), JSON.stringify(idle.recentCatches.slice(0, 2)));
});
