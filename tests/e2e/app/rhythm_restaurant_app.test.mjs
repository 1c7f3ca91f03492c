// The rhythm and restaurant windows in the real app under Xvfb. Every note of vinyl_morning "groove" goes
// in as a CDP key event, released when the page's own song clock (waited on inside the page) is one
// delivery delay short of the note; the delay is learnt from where the keys landed. No press may be judged
// at a song time from before its key arrived; a run whose keys the loaded machine delivered outside the
// PERFECT window is played again (unless the machine is busy, lib/pace.mjs), and a run with every key
// inside it must be ALL PERFECT and S+, booked in rhythm_state.json, its stars reaching the shop exactly
// once and today's stars. With a sound server the audio clock ran and the null sink's monitor carried
// sound, and the vinyl wall's track preview sounds on through a difficulty chosen by a real click; without
// one the run plays all the same. Restaurant stage 1 by CDP keys, the stove fired as the needle reaches the
// zone, clears with 3 stars (judged when the stove keys landed inside the perfect zone); before it the next
// order's key is hinted and a resized window re-scales the card, after it ✕ on the result card closes it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, mkdirSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { AppSandbox, freePort } from '../lib/app.mjs';
import { openPageOf } from '../lib/app_pages.mjs';
import { waitUntil } from '../lib/wait.mjs';
import { machinePace, pacedMs } from '../lib/pace.mjs';
import { startHelper } from '../lib/children.mjs';
import { storedDay } from '../lib/activityApp.mjs';
import { aimAt, clickInWindow } from '../lib/windowClick.mjs';
import { clickAt } from '../lib/pet-app.mjs';
import { waitForWindow, geometry } from '../lib/x11.mjs';

const OUT = fileURLToPath(new URL('../../../test-output/rhythm-app/', import.meta.url));
const KEYS = [['d', 'KeyD', 68], ['f', 'KeyF', 70], ['j', 'KeyJ', 74], ['k', 'KeyK', 75]];
const PERFECT_MS = 65;
const MARGIN_MS = 12;
const ATTEMPTS = Number(process.env.RHYTHM_ATTEMPTS) || 3;
const STOVE_LEAD_MS = 10;
// Above this pace (lib/pace.mjs) a run whose keys came late is not played again.
const BUSY_PACE = 1.5;


function watchProblems(session) {
  const problems = [];
  session.on('Runtime.exceptionThrown', (p) => problems.push(`exception: ${p.exceptionDetails?.exception?.description ?? p.exceptionDetails?.text}`));
  session.on('Runtime.consoleAPICalled', (p) => { if (p.type === 'error') problems.push(`console: ${p.args?.map((a) => a.value ?? a.description).join(' ')}`); });
  return problems;
}

async function screenshot(session, name) {
  mkdirSync(OUT, { recursive: true });
  writeFileSync(`${OUT}${name}.png`, await session.screenshot());
}

const keyEvent = (type, [k, code, vk]) => ({ type, key: k, code, windowsVirtualKeyCode: vk, nativeVirtualKeyCode: vk, text: type === 'keyDown' ? k : undefined });
const send = (session, type, k) => session.send('Input.dispatchKeyEvent', keyEvent(type, k));
const stateFile = (box, name) => join(box.home, '.local', 'share', 'com.pawvella.desktop', name);
const readState = (box, name) => { try { return JSON.parse(readFileSync(stateFile(box, name), 'utf8')); } catch { return null; } };

// Runs the rest of a test on `app`; a failure says whether the app still runs and what it logged last.
async function withAppLog(app, fn) {
  try {
    return await fn();
  } catch (error) {
    error.message += `\nthe app ${app.exitStatus ? `ended: ${JSON.stringify(app.exitStatus)}` : 'still runs'}; stderr:\n${app.stderrTail(40)}`;
    throw error;
  }
}

// In the page, before its own scripts: the song clock where each lane key arrives, and a wait on it.
function rhythmArrivalProbe() {
  window.__arrivals = [];
  window.__judgedAt = [];
  window.__atKey = null;
  const lanes = { KeyD: 0, KeyF: 1, KeyJ: 2, KeyK: 3 };
  window.addEventListener('keydown', (e) => {
    window.__atKey = e.code in lanes && window.__rhythmEntry ? window.__rhythmEntry.audioEngine.getSongTimeMs() : null;
    window.__judgementBefore = window.__rhythmEntry?.rhythmPage.run?.lastJudgment ?? null;
    if (window.__atKey !== null) window.__arrivals.push([lanes[e.code], window.__atKey]);
  }, { capture: true });
  // Resolves once the song clock reaches `target`, with the song time of the last key's arrival; at once
  // when the run stands paused (the window lost focus), or has ended (its clock stops: keys a loaded
  // machine sent late may still be due).
  window.__songAt = (target) => new Promise((resolve) => {
    const step = () => {
      const { audioEngine, rhythmPage } = window.__rhythmEntry;
      const now = audioEngine.getSongTimeMs();
      if (rhythmPage.run.phase === 'paused' && !(rhythmPage.state.countdownMs > 0)) resolve({ paused: true });
      else if (now >= target || rhythmPage.run.phase === 'finished') resolve({ arrived: window.__arrivals.at(-1)?.[1] ?? null });
      else setTimeout(step, Math.max(0, Math.min(4, target - now - 1)));
    };
    step();
  });
}

// After the page has started: its entry module, and, after its own key handler, the song time its
// judgement used against the arrival.
async function rhythmJudgementProbe() {
  window.__rhythmEntry = await import('/src/rhythm.js?v=1');
  window.addEventListener('keydown', () => {
    const j = window.__rhythmEntry.rhythmPage.run?.lastJudgment;
    // Only a judgement this key made (a key of a chord may make none and leave the last one standing).
    if (window.__atKey !== null && j && j !== window.__judgementBefore && j.grade !== 'miss') window.__judgedAt.push(j.timeMs - window.__atKey);
    window.__atKey = null;
  });
  return true;
}

// Reloads the rhythm page with the probes in place.
async function probeRhythm(rhythm) {
  await rhythm.send('Page.addScriptToEvaluateOnNewDocument', { source: `(${rhythmArrivalProbe})()` });
  await rhythm.navigate('pawvella://localhost/rhythm.html', () => import('/src/rhythm.js?v=1').then((m) => m.ready).then(() => true, () => false));
  await rhythm.evaluate(rhythmJudgementProbe);
}

// One run of the groove chart by CDP keys; answers the arrivals against the notes and the page's result.
async function playGroove(rhythm) {
  const notes = await rhythm.evaluate(async () => {
    const { rhythmPage } = await import('/src/rhythm.js?v=1');
    rhythmPage.newRun('vinyl_morning', 'groove');
    window.__arrivals.length = 0;
    window.__judgedAt.length = 0;
    return rhythmPage.run.notes.map((n) => [n.lane, n.timeMs, n.kind === 'hold' ? n.endTimeMs : null]);
  });
  const actions = notes.flatMap(([lane, t, end]) => [[t, 'keyDown', lane], [end ?? t + 40, 'keyUp', lane]])
    .sort((a, b) => a[0] - b[0] || (a[1] === 'keyUp' ? -1 : 1));
  await send(rhythm, 'keyDown', [' ', 'Space', 32]);
  await send(rhythm, 'keyUp', [' ', 'Space', 32]);
  let lead = 8;
  let sentDownAt = null;
  const late = [];
  for (let i = 0; i < actions.length; i += 1) {
    const [t] = actions[i];
    let waited = await rhythm.evaluate((at) => window.__songAt(at), t - lead);
    for (let resumes = 0; waited.paused && resumes < 5; resumes += 1) {
      if (process.env.RR_DEBUG) console.log(`paused before action ${i} at ${t} ms (lead ${lead})`);
      await send(rhythm, 'keyDown', [' ', 'Space', 32]); // continues after the count-in
      await send(rhythm, 'keyUp', [' ', 'Space', 32]);
      waited = await rhythm.evaluate((at) => window.__songAt(at), t - lead);
    }
    const { arrived } = waited;
    // The last key-down group's lateness teaches the delivery delay.
    if (sentDownAt !== null && arrived !== null) {
      late.push(arrived - sentDownAt);
      const recent = late.slice(-9).sort((a, b) => a - b);
      lead = Math.min(60, Math.max(0, recent[Math.floor(recent.length / 2)]));
    }
    sentDownAt = null;
    // Every action due at the same time goes out together.
    let j = i;
    for (; j < actions.length && actions[j][0] === t; j += 1) {
      await send(rhythm, actions[j][1], KEYS[actions[j][2]]);
      if (actions[j][1] === 'keyDown') sentDownAt = t - lead;
    }
    i = j - 1;
  }
  await waitUntil(async () => (await rhythm.evaluate(async () => Boolean((await import('/src/rhythm.js?v=1')).rhythmPage.state.result))),
    { timeoutMs: 20000, what: 'the result' });
  return rhythm.evaluate(async (chart) => {
    const { rhythmPage, audioEngine } = await import('/src/rhythm.js?v=1');
    const { summary, booking } = rhythmPage.state.result;
    // The arrival of the key meant for each note, as a delta from the note.
    const arrivals = window.__arrivals.slice();
    const used = new Set();
    const arrivalDeltas = chart.map(([lane, t]) => {
      let best = -1;
      arrivals.forEach(([l, at], k) => { if (l === lane && !used.has(k) && (best < 0 || Math.abs(at - t) < Math.abs(arrivals[best][1] - t))) best = k; });
      used.add(best);
      return best < 0 ? null : arrivals[best][1] - t;
    });
    return { summary: { ...summary, timing: undefined }, stars: booking.starsAwarded, clock: audioEngine.clockSource, arrivalDeltas,
      judgedAt: window.__judgedAt.slice() };
  }, notes);
}

// Plays until a run whose every key landed inside the PERFECT window (less a margin); each run's presses
// must be judged where they arrived.
async function playUntilDelivered(rhythm, box, app) {
  const runs = [];
  for (let attempt = 0; attempt < ATTEMPTS; attempt += 1) {
    await waitUntil(() => {
      const rhythmFile = readState(box, 'rhythm_state.json');
      const shop = readState(box, 'shop_state.json');
      return (rhythmFile?.totalStarsFromRhythm ?? 0) === (shop?.lifetimeRhythmStars ?? 0);
    }, { timeoutMs: 20000, what: 'the last run\'s stars in the shop', describe: () => app.stderrTail() });
    const shopBefore = readState(box, 'shop_state.json');
    const starsBefore = { stars: shopBefore?.stars ?? 0, rhythm: shopBefore?.lifetimeRhythmStars ?? 0, today: storedDay(box)?.starsEarned ?? 0 };
    const result = await playGroove(rhythm);
    assert.ok(result.judgedAt.length >= result.summary.perfect + result.summary.great + result.summary.good - 1, `run ${attempt}: the presses were seen`);
    // Never judged from before the key arrived (a frame's stale song time); how long after it depends on the
    // machine's load (the page's handler runs after this probe's).
    for (const d of result.judgedAt) assert.ok(d >= -3, `run ${attempt}: a press judged ${d.toFixed(1)} ms before its key arrived`);
    if (process.env.RR_DEBUG) console.log(`run ${attempt}: judged after arrival up to ${Math.max(...result.judgedAt).toFixed(1)} ms`);
    // The page books the run a moment after it ends; a loaded machine takes longer to write it.
    const wantAp = runs.some((r) => r.summary.isAllPerfect) || result.summary.isAllPerfect;
    const record = () => readState(box, 'rhythm_state.json')?.chartRecords?.['vinyl_morning:groove'];
    await waitUntil(() => record() && (record().ap || false) === wantAp, { timeoutMs: 10000,
      what: `run ${attempt}: the file's AP following the runs (${wantAp})`, describe: () => JSON.stringify(record() ?? null) });
    const spread = Math.max(...result.arrivalDeltas.map((d) => Math.abs(d ?? 1e9)));
    runs.push({ ...result, starsBefore, spread, delivered: spread <= PERFECT_MS - MARGIN_MS, pace: machinePace() });
    if (process.env.RR_DEBUG) console.log(`run ${attempt}: spread ${spread.toFixed(0)} ms, counts ${[result.summary.perfect, result.summary.great, result.summary.good, result.summary.miss]}, at ${new Date().toISOString()}`);
    // A machine this busy delivers the next run's keys no better: the run stands, unjudged.
    if (runs.at(-1).delivered || runs.at(-1).pace > BUSY_PACE) break;
  }
  return runs;
}

// The last run's stars reach the shop exactly once; ALL PERFECT and S+ once every key was delivered in time.
async function assertRuns(t, box, app, runs) {
  const last = runs.at(-1);
  // Other earnings (the pet's own) may add stars meanwhile; the rhythm share rises by exactly the run's.
  await waitUntil(() => readState(box, 'shop_state.json')?.lifetimeRhythmStars === last.starsBefore.rhythm + last.stars,
    { timeoutMs: 20000, what: `rhythm stars up by ${last.stars} from ${last.starsBefore.rhythm}`,
      describe: () => JSON.stringify({ shop: readState(box, 'shop_state.json'), rhythm: readState(box, 'rhythm_state.json')?.totalStarsFromRhythm }) });
  assert.ok(readState(box, 'shop_state.json').stars >= last.starsBefore.stars + last.stars, 'the balance took the run\'s stars');
  // Today's stars, saved within 20 s of a run, hold every run's.
  const played = runs.reduce((n, r) => n + r.stars, 0);
  await waitUntil(() => (storedDay(box)?.starsEarned ?? 0) >= runs[0].starsBefore.today + played,
    { timeoutMs: 40000, what: `today's stars up by the runs' ${played} from ${runs[0].starsBefore.today}`, describe: () => JSON.stringify(storedDay(box)) });
  if (!last.delivered) {
    t.diagnostic(`keys landed up to ${runs.map((r) => r.spread.toFixed(0)).join(', ')} ms off their notes on this loaded machine (pace ${runs.map((r) => r.pace.toFixed(1)).join(', ')}): ALL PERFECT not judged`);
    return;
  }
  assert.deepEqual([last.summary.rank, last.summary.isAllPerfect, last.summary.miss], ['S+', true, 0], JSON.stringify(last.summary));
  assert.equal(readState(box, 'rhythm_state.json').chartRecords['vinyl_morning:groove'].ap, true, 'booked as AP');
}

test('the rhythm window with a sound server: ALL PERFECT by CDP keys, booked, audible', { timeout: pacedMs(400000) }, async (t) => {
  const box = new AppSandbox();
  t.after(() => box.dispose());
  const start = (cmd, args) => startHelper(t, cmd, args, { env: box.env });
  await start('pulseaudio', ['--daemonize=no', '-n', '--exit-idle-time=-1', '--load=module-null-sink sink_name=pawvella_test', '--load=module-native-protocol-unix']);
  await waitUntil(() => existsSync(join(box.runtimeDir, 'pulse', 'native')), { timeoutMs: 5000, what: 'the sound server' });
  const port = await freePort();
  Object.assign(box.env, { PAWVELLA_REMOTE_DEBUG_PORT: String(port), PAWVELLA_TEST_START_WINDOWS: 'rhythm' });
  const app = box.launch();
  await withAppLog(app, async () => {
    const rhythm = await openPageOf(port, 'rhythm.html', app, { entry: '/src/rhythm.js?v=1' });
    t.after(() => rhythm.close());
    for (const domain of ['Runtime', 'Page']) await rhythm.send(`${domain}.enable`);
    const problems = watchProblems(rhythm);
    await probeRhythm(rhythm);
    await rhythm.evaluate(() => window.__PAWVELLA_SHELL__.getCurrentWindow().show().then(() => true));
    const recording = join(box.home, 'monitor.raw');
    const rec = await start('parec', ['-d', 'pawvella_test.monitor', '--format=s16le', '--channels=1', '--rate=8000', recording]);
    const runs = await playUntilDelivered(rhythm, box, app);
    rec.kill('SIGTERM');
    await screenshot(rhythm, 'groove-result');
    assert.ok(runs.every((r) => r.clock === 'audio'), 'the audio context ran the song clock');
    await assertRuns(t, box, app, runs);
    const loud = loudSamples(recording);
    assert.ok(loud.count > 8000, `the sink's monitor carried sound (${loud.count} loud samples of ${loud.of})`);
    await previewThroughDifficultyChange(t, rhythm, { title: RHYTHM_TITLE, pid: app.pid }, box, start);
    assert.deepEqual(problems, []);
  });
});

const RHYTHM_TITLE = '帕维 · 喵呜音浪';
const RESTAURANT_TITLE = '帕维 · 烟火小馆';

function loudSamples(file) {
  const samples = new Int16Array(readFileSync(file).buffer.slice(0));
  return { count: samples.reduce((n, v) => n + (Math.abs(v) > 300 ? 1 : 0), 0), of: samples.length };
}

// Clicked as a user does: the result closed, the vinyl wall opened (its track preview plays), another
// difficulty chosen; the preview goes on sounding, recorded from the sink's monitor after the change.
async function previewThroughDifficultyChange(t, rhythm, win, box, start) {
  await clickInWindow(rhythm, win, '#btn-res-close');
  await clickInWindow(rhythm, win, '#btn-rhy-wall');
  const preview = () => rhythm.evaluate(async () => {
    const { audioEngine, rhythmPage } = await import('/src/rhythm.js?v=1');
    const ctx = audioEngine.graph && audioEngine.graph.ctx;
    return { playing: audioEngine.previewing, steps: audioEngine.preview ? audioEngine.preview.next : -1, difficulty: rhythmPage.record.lastDifficulty,
      context: ctx ? [ctx.state, ctx.currentTime] : null, rebuilds: audioEngine.rebuilds };
  });
  await waitUntil(async () => (await preview()).steps > 4, { timeoutMs: 5000, what: 'the track preview', describe: async () => JSON.stringify(await preview()) });
  const before = (await preview()).difficulty;
  const other = before === 'fever' ? 'groove' : 'fever';
  await clickInWindow(rhythm, win, `#wall-difficulties [data-difficulty="${other}"]`);
  await waitUntil(async () => (await preview()).difficulty === other, { timeoutMs: 5000, what: `the difficulty ${other} chosen` });
  const file = join(box.home, 'preview.raw');
  const rec = await start('parec', ['-d', 'pawvella_test.monitor', '--format=s16le', '--channels=1', '--rate=8000', file]);
  // Two seconds of the monitor (8000 samples of 2 bytes each a second) recorded, however late a loaded machine
  // starts the recorder.
  await waitUntil(() => existsSync(file) && statSync(file).size >= 2 * 8000 * 2, { timeoutMs: 10000, what: 'two seconds recorded after the change',
    describe: () => `${existsSync(file) ? statSync(file).size : 'no'} bytes` });
  rec.kill('SIGTERM');
  const after = await preview();
  const loud = loudSamples(file);
  t.diagnostic(`after the change to ${other}: ${loud.count} loud samples of ${loud.of}, preview ${JSON.stringify(after)}`);
  assert.ok(after.playing, 'the preview still plays');
  assert.ok(loud.count > 2000, `the preview sounded after the difficulty change: ${loud.count} loud samples of ${loud.of}`);
}

// In the page, before its own scripts (so that it sees each key before the card's handler fires the stove):
// where the needle stood, in perfect halves from the zone's centre, when each stove key arrived.
function restaurantArrivalProbe() {
  window.__stoveArrivals = [];
  window.addEventListener('keydown', (e) => {
    const s = window.__restaurantEntry?.restaurantPage.session;
    if (e.code === 'Space' && s && s.phase === 'cooking') window.__stoveArrivals.push(Math.abs(s.heat.needlePos - s.heat.zoneCenter) / s.heat.perfectHalf);
  }, { capture: true });
}

// Reloads the restaurant page with the probes in place.
async function probeRestaurant(restaurant) {
  await restaurant.send('Page.addScriptToEvaluateOnNewDocument', { source: `(${restaurantArrivalProbe})()` });
  await restaurant.navigate('pawvella://localhost/restaurant.html', () => import('/src/restaurant.js?v=1').then((m) => m.ready).then(() => true, () => false));
  await restaurant.evaluate(installRestaurantProbe);
  await waitUntil(() => restaurant.evaluate(() => Boolean(window.__restaurantEntry)), { timeoutMs: 5000, what: 'the restaurant entry' });
}

// In the page: resolves 'due' when the stove needle is heading into the centre of its zone and will reach
// it within `leadMs` (its speed measured over the frames), or, where frames come further apart than that, at
// a frame that shows it in the inner half of the perfect zone (the needle moves only at frames); 'late'
// after 2 s without either, for a key all the same, since a loaded machine's slow frames also slow the
// game's clock and the stage would wait for a key; false when play pauses or leaves cooking.
function installRestaurantProbe() {
  window.__restaurantEntry = null;
  import('/src/restaurant.js?v=1').then((m) => { window.__restaurantEntry = m; });
  window.__stoveDue = (leadMs) => new Promise((resolve) => {
    let last = null;
    const until = performance.now() + 2000;
    const step = (now) => {
      const { session: s, state } = window.__restaurantEntry.restaurantPage;
      if (s.phase !== 'cooking' || state.paused) return resolve(false);
      if (now > until) return resolve('late');
      const h = s.heat;
      const free = h.startGraceSec + h.lockHoldSec === 0 && !h.pendingNextStep;
      if (free && last && now > last.at && h.needlePos !== last.pos) {
        const v = (h.needlePos - last.pos) / (now - last.at);
        const toCentre = (h.zoneCenter - h.needlePos) / v;
        if (toCentre >= 0 && toCentre <= leadMs + 8) return resolve('due');
        if (now - last.at > leadMs + 8 && Math.abs(h.zoneCenter - h.needlePos) <= h.perfectHalf / 2) return resolve('due');
      }
      last = { pos: h.needlePos, at: now };
      requestAnimationFrame(step);
    };
    requestAnimationFrame(step);
  });
  return true;
}

// The card before the first order: the next order's first key hinted under "下一单" (screenshot); 150 %
// chosen in the scale menu by real clicks resizes the window, and the card follows the new size, then back.
async function resizedCard(restaurant, restaurantWin) {
  const win = await waitForWindow({ ...restaurantWin, timeoutMs: 5000 });
  const look = () => restaurant.evaluate(async () => {
    const { restaurantPage } = await import('/src/restaurant.js?v=1');
    const art = await import('/src/engine/restaurantArtRenderer.js?v=1');
    const canvas = document.getElementById('restaurant-canvas');
    return {
      scale: document.getElementById('restaurant-card').style.getPropertyValue('--restaurant-scale'), store: [canvas.width, canvas.height],
      size: [innerWidth, innerHeight], nextKey: art.nextOrderKeyHint(restaurantPage.session), phase: restaurantPage.session.phase,
    };
  });
  const first = await look();
  assert.ok(first.phase === 'ready' && /^[ASDFGHJK]$/.test(first.nextKey), `the next order's first key is hinted: ${JSON.stringify(first)}`);
  await screenshot(restaurant, 'stage1-next-key');
  // (The web view writes the scale back as a number: "1.5", not "1.5000".)
  for (const [zoom, w, h, scale] of [['1.5', 675, 465, 1.5], ['1', 450, 310, 1]]) {
    await clickInWindow(restaurant, restaurantWin, '#btn-scale-picker');
    await clickInWindow(restaurant, restaurantWin, `.scale-opt[data-scale="${zoom}"]`);
    await waitUntil(async () => {
      const l = await look();
      return l.size[0] === w && l.size[1] === h && Number(l.scale) === scale;
    }, { timeoutMs: 5000, what: `the card at ${scale} in a ${w}×${h} window`, describe: async () => `${JSON.stringify(await look())}, the window ${JSON.stringify(await geometry(win))}` });
    if (scale === 1.5) await screenshot(restaurant, 'stage1-resized');
  }
}

test('without a sound server the rhythm run is ALL PERFECT; restaurant stage 1 by CDP keys clears with 3 stars', { timeout: pacedMs(400000) }, async (t) => {
  const box = new AppSandbox();
  t.after(() => box.dispose());
  const port = await freePort();
  Object.assign(box.env, { PAWVELLA_REMOTE_DEBUG_PORT: String(port), PAWVELLA_TEST_START_WINDOWS: 'rhythm,restaurant', PULSE_SERVER: 'unix:/nonexistent' });
  const app = box.launch();
  await withAppLog(app, async () => {
    const rhythm = await openPageOf(port, 'rhythm.html', app, { entry: '/src/rhythm.js?v=1' });
    const restaurant = await openPageOf(port, 'restaurant.html', app, { entry: '/src/restaurant.js?v=1' });
    t.after(() => { rhythm.close(); restaurant.close(); });
    for (const s of [rhythm, restaurant]) for (const domain of ['Runtime', 'Page']) await s.send(`${domain}.enable`);
    const problems = [...watchProblems(rhythm)];
    await probeRhythm(rhythm);
    await rhythm.evaluate(() => window.__PAWVELLA_SHELL__.getCurrentWindow().show().then(() => true));
    const runs = await playUntilDelivered(rhythm, box, app);
    t.diagnostic(`song clock without a sound server: ${[...new Set(runs.map((r) => r.clock))].join(', ')}`);
    await assertRuns(t, box, app, runs);
    await rhythm.evaluate(() => window.__PAWVELLA_SHELL__.getCurrentWindow().hide().then(() => true));

    const restaurantProblems = watchProblems(restaurant);
    await probeRestaurant(restaurant);
    await restaurant.evaluate(() => window.__PAWVELLA_SHELL__.getCurrentWindow().show().then(() => true));
    const restaurantWin = { title: RESTAURANT_TITLE, pid: app.pid };
    await resizedCard(restaurant, restaurantWin);
    const look = () => restaurant.evaluate(async () => {
      const s = (await import('/src/restaurant.js?v=1')).restaurantPage.session;
      return { phase: s.phase, paused: (await import('/src/restaurant.js?v=1')).restaurantPage.state.paused, next: s.currentOrder?.recipe[s.ingredientCursor], ids: s.availableIngredients.map((i) => i.id),
        codes: s.availableIngredients.map((i) => i.binding.keyCode), stars: s.starsEarned, mistakes: s.mistakes };
    });
    const press = async (k, code, vk) => {
      await send(restaurant, 'keyDown', [k, code, vk]);
      await send(restaurant, 'keyUp', [k, code, vk]);
    };
    let s = await look();
    for (let guard = 0; guard < 2000 && !['cleared', 'failed'].includes(s.phase); guard += 1) {
      if (s.paused) await press('p', 'KeyP', 80); // the window lost focus: any key resumes
      else if (s.phase === 'ready') await press(' ', 'Space', 32);
      else if (s.phase === 'ingredients') {
        const code = s.codes[s.ids.indexOf(s.next)];
        await press(code.slice(3).toLowerCase(), code, code.charCodeAt(3));
      } else if (s.phase === 'cooking') {
        if (await restaurant.evaluate((ms) => window.__stoveDue(ms), STOVE_LEAD_MS)) await press(' ', 'Space', 32);
      } else {
        await restaurant.evaluate(() => new Promise((r) => requestAnimationFrame(() => r(true))));
      }
      s = await look();
    }
    const stove = await restaurant.evaluate(() => window.__stoveArrivals);
    const at = `mistakes ${s.mistakes}; stove presses at ${stove.map((v) => v.toFixed(2)).join(' ')} perfect halves`;
    await screenshot(restaurant, 'stage1-result');
    // The page saves the stage's record a moment after the stage ends.
    const file = await waitUntil(() => {
      const f = readState(box, 'restaurant_state.json');
      return f && (s.phase !== 'cleared' || f.stageRecords?.['1']) && f;
    }, { timeoutMs: 20000, what: 'the stage in restaurant_state.json', describe: () => app.stderrTail() });
    // As with the rhythm keys: 3 stars are judged only when stove keys landed, every one inside the perfect
    // zone (a loaded machine can let the cooking pass before any key reaches it).
    if (stove.length > 0 && stove.every((v) => v <= 1)) {
      assert.deepEqual([s.phase, s.stars], ['cleared', 3], at);
      assert.equal(file.stageRecords['1'].bestStars, 3);
    } else {
      t.diagnostic(`stove keys landed ${stove.length ? 'outside the perfect zone' : 'nowhere while cooking'} on this loaded machine (pace ${machinePace().toFixed(1)}): 3 stars not judged; ${at}`);
      assert.ok(['cleared', 'failed'].includes(s.phase), `the stage ended: ${s.phase}`);
      if (s.phase === 'cleared') assert.equal(file.stageRecords['1'].bestStars, s.stars, 'the record keeps the stars earned');
    }
    await waitUntil(() => readState(box, 'shop_state.json')?.lifetimeRestaurantStars === file.totalStarsFromRestaurant,
      { timeoutMs: 20000, what: `restaurant stars ${file.totalStarsFromRestaurant} in the shop`, describe: () => app.stderrTail() });
    // ✕ on the result card's top bar closes the game.
    const win = await waitForWindow({ ...restaurantWin, timeoutMs: 5000 });
    // (The page goes with its window, so the press is aimed and made without waiting on the page after it.)
    const spot = await aimAt(restaurant, restaurantWin, '#btn-close-restaurant');
    await clickAt(spot.x, spot.y);
    // Closed: unmapped, or gone with its page.
    const shown = () => geometry(win).then((g) => g.mapState === 'IsViewable', () => false);
    await waitUntil(async () => !(await shown()), { timeoutMs: 5000, what: 'the restaurant window closed by ✕' });
    assert.deepEqual([...problems, ...restaurantProblems], []);
  });
});
