// The rhythm page in Debian's Chromium: vinyl_morning "groove" played by key events timed on the page's
// song clock (ALL PERFECT, S+, the record and the stars handed to a fake shell), an autoplay result, key
// rebinding by swap, and screenshots to look at (test-output/rhythm-page/).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { startStaticServer } from '../lib/static-server.mjs';
import { launchChromium } from '../lib/chromium.mjs';

const fromRepo = (p) => fileURLToPath(new URL(`../../../${p}`, import.meta.url));
const OUT = fromRepo('test-output/rhythm-page');
let server;
let browser;
before(async () => {
  mkdirSync(OUT, { recursive: true });
  server = await startStaticServer([fromRepo('frontend-dist')]);
  browser = await launchChromium();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

function fakeShell() {
  window.__shellLog = { invoked: [], emitted: [], listeners: {}, unlistened: [] };
  window.__PAWVELLA_SHELL__ = {
    invoke: async (cmd, args) => { window.__shellLog.invoked.push([cmd, args ?? null]); return null; },
    listen: async (event, handler) => { window.__shellLog.listeners[event] = handler; return () => { window.__shellLog.unlistened.push(event); }; },
    emit: async (event, payload) => { window.__shellLog.emitted.push([event, JSON.parse(JSON.stringify(payload ?? null))]); },
    emitTo: async () => {},
    getCurrentWindow: () => ({ label: 'rhythm', startDragging: async () => {} }),
  };
}

async function open(path, { shell = false } = {}) {
  const page = await browser.newPage({ viewport: { width: 608, height: 419 } });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => { if (m.type() === 'error' && !m.location().url.endsWith('favicon.ico')) errors.push(m.text()); });
  if (shell) await page.addInitScript(fakeShell);
  // Capture (before the page's handler): the song clock as a lane key arrives; bubble (after it): the judgement.
  await page.addInitScript(() => {
    window.__judgedLag = [];
    import('/src/rhythm.js?v=1').then((m) => { window.__rhythmModule = m; });
    // Every lane key's arrival, down and up, on the song clock.
    window.__arrivals = [];
    let atKey = null;
    window.addEventListener('keydown', (e) => {
      atKey = /^Key[DFJK]$/.test(e.code) && window.__rhythmModule ? window.__rhythmModule.audioEngine.getSongTimeMs() : null;
      if (atKey !== null && !e.repeat) window.__arrivals.push(atKey);
    }, { capture: true });
    window.addEventListener('keyup', (e) => {
      if (/^Key[DFJK]$/.test(e.code) && window.__rhythmModule) window.__arrivals.push(window.__rhythmModule.audioEngine.getSongTimeMs());
    }, { capture: true });
    window.addEventListener('keydown', () => {
      const j = window.__rhythmModule && window.__rhythmModule.rhythmPage.run.lastJudgment;
      if (atKey !== null && j && j.ageMs === 0) window.__judgedLag.push(j.timeMs - atKey);
      atKey = null;
    });
  });
  await page.goto(`${server.url}/${path}`);
  await page.evaluate(async () => (await import('/src/rhythm.js?v=1')).ready);
  return { page, errors };
}

test('vinyl_morning groove by timed key events: judged on arrival, S+ full combo, booked, stars committed', { timeout: 480000 }, async () => {
  const { page, errors } = await open('rhythm.html', { shell: true });
  const keys = ['d', 'f', 'j', 'k'];
  const songTime = () => page.evaluate(() => window.__rhythmClock());
  await page.evaluate(async () => {
    const { audioEngine } = await import('/src/rhythm.js?v=1');
    window.__rhythmClock = () => audioEngine.getSongTimeMs();
  });
  // The perfect window, either side of a note.
  const PERFECT_MS = await page.evaluate(async () => (await import('/src/engine/rhythmCatalog.js?v=1')).TIMING_WINDOWS_MS.perfect);
  // One run of the chart, each key sent at its note's time: the result, each note's judgement, and how far
  // from its note's time each press arrived.
  const play = async () => {
    await page.evaluate(async () => {
      const { rhythmPage } = await import('/src/rhythm.js?v=1');
      rhythmPage.newRun('vinyl_morning', 'groove');
      window.__arrivals = [];
      window.__judgedLag = [];
    });
    const notes = await page.evaluate(async () => (await import('/src/rhythm.js?v=1')).rhythmPage.run.notes.map((n) => [n.lane, n.timeMs, n.endTimeMs, n.kind]));
    const actions = [];
    notes.forEach(([lane, t, end, kind], note) => {
      actions.push([t, 'down', lane, note]);
      actions.push([kind === 'hold' ? end : t + 30, 'up', lane, note]);
    });
    actions.sort((a, b) => a[0] - b[0] || (a[1] === 'up' ? -1 : 1));
    await page.keyboard.press('Space');
    for (const [t, kind, lane] of actions) {
      for (;;) {
        const left = t - (await songTime());
        if (left <= 2) break;
        await page.waitForTimeout(Math.max(0, Math.min(left - 6, 40)));
      }
      if (kind === 'down') await page.keyboard.down(keys[lane]);
      else await page.keyboard.up(keys[lane]);
    }
    await page.waitForSelector('#result-sheet:not(.is-hidden)', { timeout: 15000 });
    const { summary, clock, arrivals, judges } = await page.evaluate(async () => {
      const { rhythmPage, audioEngine } = await import('/src/rhythm.js?v=1');
      return { summary: rhythmPage.state.result.summary, clock: audioEngine.clockSource, arrivals: window.__arrivals, judges: rhythmPage.run.notes.map((n) => n.judge) };
    });
    const off = notes.map(() => ({ press: Infinity }));
    actions.forEach(([t, kind, , note], i) => {
      if (kind === 'down') off[note].press = (arrivals[i] ?? Infinity) - t;
    });
    return { notes, summary, clock, judges, off };
  };
  // Key events from this process can arrive late on a loaded machine. What must hold is that each press is
  // judged at the song time of its arrival: every press on time, and the one before it in its lane too (a
  // late one can take the next note), is judged perfect; and a run whose keys all arrived on time is a
  // full-combo S+. A run with keys off their notes is played again, up to three runs.
  // A hold let go late still completes: only the presses count.
  const onTime = ({ press }) => Math.abs(press) <= PERFECT_MS;
  const runs = [];
  for (let attempt = 1; attempt <= 3; attempt += 1) {
    const run = await play();
    runs.push(run);
    const { notes, judges, off } = run;
    const lastInLane = [];
    notes.forEach(([lane], i) => {
      const before = lastInLane[lane];
      lastInLane[lane] = i;
      if (!onTime(off[i]) || (before !== undefined && !onTime(off[before]))) return;
      assert.equal(judges[i], 'perfect', `run ${attempt}: note ${i} pressed ${Math.round(off[i].press)} ms off its time`);
    });
    if (off.every(onTime)) break;
    const worst = Math.max(...off.map((o) => Math.abs(o.press)));
    console.log(`# run ${attempt}: keys up to ${Math.round(worst)} ms off their notes; ${off.filter(onTime).length} of ${notes.length} on time`);
  }
  const { notes, summary, clock, off } = runs.at(-1);
  await page.screenshot({ path: `${OUT}/groove-result.png` });
  if (off.every(onTime)) assert.deepEqual([summary.rank, summary.isFullCombo, summary.miss], ['S+', true, 0], `clock ${clock}`);
  else console.log('# no run had every key on time: the full-combo S+ was not judged');
  const lags = await page.evaluate(() => window.__judgedLag);
  assert.ok(lags.length >= notes.length * 0.9, `${lags.length} judged presses seen`);
  // A press judged at the last frame's time would carry a time from before its arrival. After it, the
  // audio clock may move on by render quanta (128 frames, 2.9 ms at 44.1 kHz) between the two listeners,
  // several of them when the machine is busy.
  assert.ok(lags.every((d) => d >= -1), `a press judged at a time before its arrival: ${Math.min(...lags)} ms`);
  assert.ok(lags.every((d) => d <= 50), `a press judged long after its arrival: ${Math.max(...lags)} ms`);
  const badges = await page.locator('#res-badges').textContent();
  if (summary.isAllPerfect || summary.isFullCombo) assert.match(badges, summary.isAllPerfect ? /ALL PERFECT/ : /FULL COMBO/);
  else assert.doesNotMatch(badges, /ALL PERFECT|FULL COMBO/);
  const log = await page.evaluate(() => window.__shellLog);
  const saved = JSON.parse(log.invoked.filter(([c]) => c === 'save_rhythm_state').at(-1)[1].payload);
  // The chart's record keeps the best of the runs.
  assert.equal(saved.chartRecords['vinyl_morning:groove'].ap, runs.some((r) => r.summary.isAllPerfect));
  assert.equal(saved.chartRecords['vinyl_morning:groove'].fc, runs.some((r) => r.summary.isFullCombo));
  const committed = log.emitted.filter(([e]) => e === 'rhythm-rewards-commit').reduce((n, [, p]) => n + p.starsEarned, 0);
  assert.equal(committed, saved.totalStarsFromRhythm);
  assert.deepEqual(errors, []);
  await page.close();
});

test('autoplay ends with the demo badge; rebinding lane 1 to K swaps the keys; scenes draw', { timeout: 150000 }, async () => {
  const { page, errors } = await open('rhythm.html?preview=1');
  await page.evaluate(async () => {
    const { rhythmPage } = await import('/src/rhythm.js?v=1');
    rhythmPage.state.autoplay = true;
    rhythmPage.newRun('pixel_arcade', 'fever', { autoStart: true });
  });
  await page.waitForTimeout(9000);
  await page.screenshot({ path: `${OUT}/autoplay-fever.png` });
  await page.waitForSelector('#result-sheet:not(.is-hidden)', { timeout: 90000 });
  assert.match(await page.locator('#res-badges').textContent(), /自动演示模式/);
  // "选曲 / 难度" opens the vinyl wall on its tracks tab, the chart's preview playing.
  await page.evaluate(async () => { (await import('/src/rhythm.js?v=1')).rhythmPage.state.wallTab = 'stage'; });
  await page.click('#btn-res-tracks');
  await page.waitForSelector('#vinyl-wall:not(.is-hidden)', { timeout: 3000 });
  assert.equal(await page.locator('#wall-tab-tracks').getAttribute('class'), 'is-active', 'the tracks tab');
  await page.waitForFunction(async () => (await import('/src/rhythm.js?v=1')).audioEngine.previewing, null, { timeout: 3000 });
  await page.keyboard.press('Escape');
  await page.keyboard.press('Tab');
  await page.click('#wall-tab-stage');
  await page.click('#wall-keycaps [data-lane="0"]');
  await page.keyboard.press('k');
  const keys = await page.evaluate(async () => (await import('/src/rhythm.js?v=1')).rhythmPage.record.keybinds);
  assert.deepEqual(keys, ['KeyK', 'KeyF', 'KeyJ', 'KeyD']);
  await page.screenshot({ path: `${OUT}/wall-stage.png` });
  assert.deepEqual(errors, []);
  await page.close();
  for (const [name, query] of [['rooftop-fever', 'stage=sunny_rooftop&feverDemo=1'], ['neon', 'stage=cyber_neon']]) {
    const p = await open(`rhythm.html?preview=1&${query}`);
    await p.page.keyboard.press('Space');
    await p.page.waitForTimeout(2500);
    await p.page.screenshot({ path: `${OUT}/${name}.png` });
    assert.deepEqual(p.errors, [], name);
    await p.page.close();
  }
});

// The preview's progress: whether it plays and how many of its steps were scheduled.
const previewSteps = (page) => page.evaluate(async () => {
  const { audioEngine } = await import('/src/rhythm.js?v=1');
  return { playing: audioEngine.previewing && audioEngine.schedulerId !== null, steps: audioEngine.preview ? audioEngine.preview.next : -1 };
});

test('the vinyl wall: a new difficulty is saved and rebuilds the run while the preview plays on; speed chips; listeners go on unload', { timeout: 60000 }, async () => {
  const { page, errors } = await open('rhythm.html', { shell: true });
  await page.click('#btn-rhy-wall');
  await page.waitForFunction(async () => (await import('/src/rhythm.js?v=1')).audioEngine.preview?.next > 4, null, { timeout: 5000 });
  const before = await page.evaluate(async () => (await import('/src/rhythm.js?v=1')).rhythmPage.run.difficulty);
  const other = before === 'fever' ? 'groove' : 'fever';
  await page.click(`#wall-difficulties [data-difficulty="${other}"]`);
  const after = await page.evaluate(async () => {
    const { rhythmPage } = await import('/src/rhythm.js?v=1');
    const saves = window.__shellLog.invoked.filter(([c]) => c === 'save_rhythm_state');
    return { run: [rhythmPage.run.difficulty, rhythmPage.run.phase], record: rhythmPage.record.lastDifficulty, saved: JSON.parse(saves.at(-1)[1].payload).lastDifficulty };
  });
  assert.deepEqual(after, { run: [other, 'ready'], record: other, saved: other }, `from ${before}`);
  const a = await previewSteps(page);
  await page.waitForTimeout(700);
  const b = await previewSteps(page);
  assert.ok(a.playing && b.playing && b.steps > a.steps, `the preview plays on: ${JSON.stringify([a, b])}`);
  await page.click('#wall-tab-stage');
  const chips = await page.$$eval('#wall-speeds button', (bs) => bs.map((x) => x.textContent));
  assert.deepEqual(chips, ['0.8x', '1.0x', '1.25x', '1.5x', '1.75x', '2.0x']);
  await page.click('#wall-speeds [data-speed="1.75"]');
  assert.equal(await page.locator('#rhythm-toast').textContent(), '下落流速：1.75x', 'the toast reads as the chip');
  const listened = await page.evaluate(() => Object.keys(window.__shellLog.listeners).sort());
  assert.ok(listened.length >= 5, `listeners: ${listened}`);
  await page.evaluate(() => window.dispatchEvent(new Event('beforeunload')));
  assert.deepEqual(await page.evaluate(() => window.__shellLog.unlistened.sort()), listened, 'every listener disposed on unload');
  assert.deepEqual(errors, []);
  await page.close();
});
