#!/usr/bin/env node
// The real pet window against a bare Qt web view drawing the same cat scene (the pet's state machine,
// renderer and frame pacer on a bare page, build/bench/bare_pet_view), in the same run: per state the CPU
// of each process tree over a window, the frames drawn and the PSS of each tree. The states take turns in
// every round (interleaved rounds); figures are medians with their spread (min..max). States: active (a key
// every 150 ms on both sides), awake, asleep, and the unseen ones, measured after a longer settle with the bare
// view hidden: hidden, suspended (a minigame open), passthrough (game-safe mode and a full-screen window in
// front, which needs the window manager of with-xvfb; covered by it, the pet page counts as hidden).
// Goals: a hidden, suspended or passed-through pet <= 0.5 % of one core; awake and asleep no more frames than
// the pacer's cadence (no frame sooner after the last than the pacer's spacing for that frame's state) and CPU
// per frame <= 1.2 x the bare view's; PSS <= 1.3 x. The rounds begin once the pre-built quick menu has had its
// idle reclaim (about 5 minutes after start); the memory at start is printed apart.
// Run: scripts/with-xvfb node bench/app/pet_window.bench.mjs [seconds per window, default 20] [rounds, default 3]
import { spawn } from 'node:child_process';
import { readFileSync, readdirSync, existsSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { AppSandbox, freePort } from '../../tests/e2e/lib/app.mjs';
import { openPageOf } from '../../tests/e2e/lib/app_pages.mjs';
import { listPages, openPageMatching } from '../../tests/e2e/lib/cdp.mjs';
import { waitUntil } from '../../tests/e2e/lib/wait.mjs';
import { readProcTable, treePids } from '../../tests/e2e/lib/proc_tree.mjs';
import { startStaticServer } from '../../tests/e2e/lib/static-server.mjs';
import { waitForWindow } from '../../tests/e2e/lib/x11.mjs';
import { wmctrl, xdotool } from '../../tests/e2e/lib/pet-app.mjs';

const windowSec = Number(process.argv[2]) > 0 ? Number(process.argv[2]) : 20;
const rounds = Number(process.argv[3]) > 0 ? Number(process.argv[3]) : 3;
const SETTLE_MS = 2500;
// A page just hidden or frozen ends its timers and collects garbage for some seconds; an unseen pet's goal is
// its steady cost, measured after this.
const UNSEEN_SETTLE_MS = 10000;
const fromRepo = (p) => fileURLToPath(new URL(`../../${p}`, import.meta.url));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The pacer's shortest frame spacing per state, read from the pacer itself.
const pacerText = readFileSync(fromRepo('frontend-dist/src/engine/framePacer.js'), 'utf8');
const pacerMs = (name) => Number(new RegExp(`const ${name} = ([\\d.]+);`).exec(pacerText)[1]);
const PACER_MS = { active: pacerMs('ACTIVE_MIN_FRAME_MS'), awake: pacerMs('IDLE_MIN_FRAME_MS'), asleep: pacerMs('SLEEP_MIN_FRAME_MS'), hidden: pacerMs('HIDDEN_MIN_FRAME_MS') };
const CADENCE_FPS = { active: 1000 / PACER_MS.active, awake: 1000 / PACER_MS.awake, asleep: 1000 / PACER_MS.asleep };

// A process tree's CPU: the total with reaped children, and each member's own seconds.
function treeCpuSnapshot(root) {
  const table = readProcTable({ reaped: true });
  const own = readProcTable();
  const pids = treePids(root, table);
  return { total: pids.reduce((sum, pid) => sum + (table.get(pid)?.cpu ?? 0), 0), own: new Map(pids.map((pid) => [pid, own.get(pid)?.cpu ?? 0])) };
}
// CPU seconds spent between two snapshots: a member that ended meanwhile comes back in its parent's reaped
// time with its whole life, so what it had spent before the first snapshot is taken off.
function treeCpuBetween(a, b) {
  let before = 0;
  for (const [pid, cpu] of a.own) if (!b.own.has(pid)) before += cpu;
  return b.total - a.total - before;
}
// Each process of a tree with its PSS (kB) and kind (the engine's --type, or the program's name).
function treePssByProcess(root) {
  const rows = [];
  for (const pid of treePids(root)) {
    try {
      const kb = Number(/^Pss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'))?.[1] ?? 0);
      const args = readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0');
      const type = args.find((a) => a.startsWith('--type='));
      rows.push({ kb, kind: type ? type.slice(7) : args[0].split('/').pop() });
    } catch { /* gone meanwhile */ }
  }
  return rows.sort((a, b) => b.kb - a.kb);
}
function treePssKb(root) {
  let kb = 0;
  for (const pid of treePids(root)) {
    try {
      kb += Number(/^Pss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'))?.[1] ?? 0);
    } catch { /* gone meanwhile */ }
  }
  return kb;
}

// CPU seconds per thread name in a process tree, keyed "process kind/thread name".
function treeThreadCpu(root) {
  const out = new Map();
  for (const pid of treePids(root)) {
    let kind;
    try {
      const args = readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0');
      const type = args.find((a) => a.startsWith('--type='));
      kind = type ? type.slice(7) : args[0].split('/').pop();
      for (const tid of readdirSync(`/proc/${pid}/task`)) {
        const text = readFileSync(`/proc/${pid}/task/${tid}/stat`, 'utf8');
        const comm = text.slice(text.indexOf('(') + 1, text.lastIndexOf(')'));
        const fields = text.slice(text.lastIndexOf(')') + 2).split(' ');
        const key = `${kind}/${comm}`;
        out.set(key, (out.get(key) ?? 0) + (Number(fields[11]) + Number(fields[12])) / 100);
      }
    } catch { /* gone meanwhile */ }
  }
  return out;
}
const threadDelta = (a, b) => new Map([...b].map(([k, v]) => [k, v - (a.get(k) ?? 0)]));

const bareBinary = fromRepo('build/bench/bare_pet_view');
if (!existsSync(bareBinary)) throw new Error(`${bareBinary} is missing: build with cmake --build --preset default`);

const box = new AppSandbox();
const port = await freePort();
Object.assign(box.env, { PAWVELLA_REMOTE_DEBUG_PORT: String(port) });
const app = box.launch();
const launchedAt = Date.now();
const server = await startStaticServer([fromRepo('bench/pet_window'), fromRepo('frontend-dist')]);
let bare = null;
let game = null;
try {
  const PET_URL = /^pawvella:\/\/localhost\/desktop\.html/;
  let pet = await openPageOf(port, 'desktop.html', app, { shell: false, timeoutMs: 60000 });
  await waitUntil(async () => (await pet.evaluate(() => Boolean(window.__zorvDesktop && window.__zorvDesktop.booted
    && window.__zorvDesktop.renderer.active && window.__zorvDesktop.minigameHubReady)).catch(() => false)) === true,
  { timeoutMs: 90000, intervalMs: 250, what: 'the pet page', describe: () => app.stderrTail() });
  // The page lifecycle's freezes, to tell whether a suspension froze the page.
  await pet.evaluate(() => { window.__benchFreezes = 0; document.addEventListener('freeze', () => { window.__benchFreezes += 1; }); return true; });
  const petSize = await pet.evaluate(() => [innerWidth, innerHeight]);
  const config = await pet.evaluate(() => JSON.parse(JSON.stringify(window.__zorvDesktop.settings)));

  const barePort = await freePort();
  bare = spawn(bareBinary, [`${server.url}/bare-pet.html`], { env: { ...box.env, QTWEBENGINE_REMOTE_DEBUGGING: String(barePort) }, stdio: ['pipe', 'ignore', 'ignore'] });
  bare.on('exit', (code, signal) => process.stderr.write(`the bare view ended (${code ?? signal})\n`));
  let barePage = await openPageMatching(barePort, /bare-pet\.html/, { timeoutMs: 60000 });
  await waitUntil(() => barePage.evaluate(() => window.__bareReady === true).catch(() => false), { timeoutMs: 30000, what: 'the bare page' });
  await barePage.evaluate((c) => window.startBare(c), config);
  const bareSize = await barePage.evaluate(() => [innerWidth, innerHeight]);

  // Counts the pet's drawn frames, on whichever cat renderer is active, and those drawn sooner after the
  // last than the pacer's spacing for that frame (its state's, or the active one for a forced or first frame).
  const countPetFrames = () => pet.evaluate((ms) => {
    const cat = window.__zorvDesktop.renderer.active;
    if (!cat.__benchDraw) {
      const animate = cat._animate.bind(cat);
      let exempt = false;
      let forced = false;
      cat._animate = (now, syncInit) => { exempt = Boolean(syncInit) || !cat._drawnOnce; forced = cat._forceNextFrame; return animate(now, syncInit); };
      const draw = cat._draw.bind(cat);
      cat._draw = (F) => {
        window.__benchFrames = (window.__benchFrames || 0) + 1;
        const d = cat._decision;
        const spacing = d.hidden ? ms.hidden : (d.idle && !forced) ? (d.asleep ? ms.asleep : ms.awake) : ms.active;
        if (!exempt && F.now - cat._lastRenderTime < spacing - 0.5) window.__benchOverCadence = (window.__benchOverCadence || 0) + 1;
        return draw(F);
      };
      cat.__benchDraw = true;
    }
    return window.__benchFrames || 0;
  }, PACER_MS);
  const overCadence = () => pet.evaluate(() => window.__benchOverCadence || 0);
  const bareFrames = () => barePage.evaluate(() => window.__bare.frames);
  // Typing on both sides alike: the state machine gets a key every 150 ms.
  const typingIn = (on) => {
    const machine = window.__zorvDesktop ? window.__zorvDesktop.sm : window.__bare.sm;
    clearInterval(window.__benchTyping);
    if (on) {
      const codes = ['KeyA', 'KeyS', 'KeyD', 'KeyJ', 'KeyK', 'KeyL'];
      let i = 0;
      window.__benchTyping = setInterval(() => {
        const c = codes[i++ % codes.length];
        machine.keyDown(c, c.slice(3), performance.now());
        setTimeout(() => machine.keyUp(c, performance.now()), 60);
      }, 150);
    }
    return true;
  };
  const typing = (on) => Promise.all([pet.evaluate(typingIn, on), barePage.evaluate(typingIn, on)]);
  const wakeIn = () => { (window.__zorvDesktop ? window.__zorvDesktop.sm : window.__bare.sm).wake(performance.now(), { gentle: true }); return true; };
  const sleepIn = () => { (window.__zorvDesktop ? window.__zorvDesktop.sm : window.__bare.sm).enterSleep(performance.now(), { manual: true }); return true; };
  const wakeBoth = () => Promise.all([pet.evaluate(wakeIn), barePage.evaluate(wakeIn)]);
  const invoke = (session, cmd, args = {}) => session.evaluate(([c, a]) => window.__PAWVELLA_SHELL__.invoke(c, a), [cmd, args]);

  // Frames drawn between entering a state and leaving it, while no session is on the pet page.
  let mark = null;
  const spanFps = { hidden: [], passthrough: [] };
  const markFrames = async () => { mark = { frames: await countPetFrames(), at: Date.now() }; };
  const framesSinceMark = async (name) => { spanFps[name].push(((await countPetFrames()) - mark.frames) / ((Date.now() - mark.at) / 1000)); };

  // The bare view is hidden while the pet is unseen: its drawing would load the machine the pet's idle cost is
  // measured on.
  const hideBare = () => { bare.stdin.write('hide\n'); barePage.close(); };
  const showBare = async () => { bare.stdin.write('show\n'); barePage = await openPageMatching(barePort, /bare-pet\.html/); };

  const STATES = {
    active: { bare: true, enter: () => typing(true), leave: () => typing(false) },
    awake: { bare: true, enter: () => wakeBoth() },
    asleep: { bare: true, enter: () => Promise.all([pet.evaluate(sleepIn), barePage.evaluate(sleepIn)]), leave: () => wakeBoth() },
    // The pet window hidden by the shell. DevTools stays off both pages meanwhile (an open session keeps
    // a page from being frozen, and the engine's compositor ticks at 60 Hz for a hidden page it watches).
    hidden: {
      enter: async () => {
        await markFrames();
        await pet.evaluate(() => window.__PAWVELLA_SHELL__.getCurrentWindow().hide().then(() => true));
        pet.close();
        hideBare();
      },
      leave: async () => {
        await showBare();
        pet = await openPageMatching(port, PET_URL);
        await framesSinceMark('hidden');
        await pet.evaluate(() => window.__PAWVELLA_SHELL__.getCurrentWindow().show().then(() => true));
      },
    },
    // As for a minigame: the fishing window opens (the pet is hidden and frozen), then is hidden itself.
    suspended: {
      enter: async () => {
        await pet.evaluate(() => { setTimeout(() => window.__PAWVELLA_SHELL__.invoke('open_fishing_overlay', {}), 500); return true; });
        pet.close();
        const fishing = await openPageMatching(port, /^pawvella:\/\/localhost\/fishing\.html/, { timeoutMs: 60000 });
        await waitUntil(() => fishing.evaluate(() => !!window.__PAWVELLA_SHELL__).catch(() => false), { timeoutMs: 30000, what: 'the fishing page' });
        await fishing.evaluate(() => window.__PAWVELLA_SHELL__.getCurrentWindow().hide().then(() => true));
        fishing.close();
        hideBare();
      },
      leave: async () => {
        await showBare();
        const fishing = await openPageMatching(port, /^pawvella:\/\/localhost\/fishing\.html/);
        // Closing ends the window, and with it the session: the answer is not awaited.
        await fishing.evaluate(() => { setTimeout(() => window.__PAWVELLA_SHELL__.invoke('close_fishing_overlay', {}), 100); return true; });
        fishing.close();
        pet = await openPageMatching(port, PET_URL);
        await waitUntil(() => pet.evaluate(() => !window.__zorvDesktop.renderer.isSuspended() && document.visibilityState === 'visible').catch(() => false),
          { timeoutMs: 20000, what: 'the pet back after the minigame' });
      },
    },
    // A full-screen window in front with game-safe mode on.
    passthrough: {
      enter: async () => {
        await invoke(pet, 'set_game_safe_mode', { enabled: true });
        game = spawn('xmessage', ['-name', 'pawvella-game', '-title', 'pawvella-game', 'game'], { stdio: 'ignore' });
        const id = await waitForWindow({ title: 'pawvella-game', timeoutMs: 5000 });
        await wmctrl('-i', '-r', id, '-b', 'add,fullscreen');
        await xdotool('windowactivate', '--sync', id);
        await waitUntil(async () => (await invoke(pet, 'get_game_passthrough_state')) === true, { timeoutMs: 5000, what: 'passthrough in force' });
        // Covered, the page counts as hidden; frames are counted from then on.
        await waitUntil(() => pet.evaluate(() => document.visibilityState === 'hidden'), { timeoutMs: 5000, what: 'the covered pet page hidden' });
        await markFrames();
        pet.close();
        hideBare();
      },
      leave: async () => {
        await showBare();
        pet = await openPageMatching(port, PET_URL);
        await framesSinceMark('passthrough');
        game.kill('SIGTERM');
        game = null;
        await waitUntil(async () => (await invoke(pet, 'get_game_passthrough_state')) === false, { timeoutMs: 5000, what: 'passthrough over' });
      },
    },
  };

  const results = Object.fromEntries(Object.keys(STATES).map((k) => [k, []]));
  // Per unseen state: thread CPU summed over its windows, and whether a DevTools client was on the pet page
  // (the target list leaves out the socket address of a target with a client).
  const UNSEEN = ['hidden', 'suspended', 'passthrough'];
  const threads = Object.fromEntries(UNSEEN.map((k) => [k, new Map()]));
  const petWatched = Object.fromEntries(UNSEEN.map((k) => [k, 0]));
  await sleep(5000); // start-up settles
  // The rounds measure the pet as it runs: after the pre-built quick menu's idle reclaim (300 s unused),
  // which lets its page process go. The memory before it is shown apart.
  const startPss = { pet: treePssKb(app.pid) / 1024, bare: treePssKb(bare.pid) / 1024 };
  const reclaimAt = launchedAt + (300 + 10) * 1000;
  if (Date.now() < reclaimAt) {
    process.stderr.write(`waiting ${Math.round((reclaimAt - Date.now()) / 1000)} s for the quick menu's idle reclaim\n`);
    await sleep(reclaimAt - Date.now());
  }
  for (let round = 0; round < rounds; round += 1) {
    for (const [name, state] of Object.entries(STATES)) {
      await state.enter();
      await sleep(UNSEEN.includes(name) ? UNSEEN_SETTLE_MS : SETTLE_MS);
      const canCount = Boolean(state.bare);
      const pf0 = canCount ? await countPetFrames() : 0;
      const oc0 = canCount ? await overCadence() : 0;
      const bf0 = state.bare ? await bareFrames() : 0;
      const th0 = UNSEEN.includes(name) ? treeThreadCpu(app.pid) : null;
      const a0 = treeCpuSnapshot(app.pid);
      const b0 = treeCpuSnapshot(bare.pid);
      const t0 = process.hrtime.bigint();
      await sleep(windowSec * 1000);
      const a1 = treeCpuSnapshot(app.pid);
      const b1 = treeCpuSnapshot(bare.pid);
      const ended = [...a0.own.keys()].filter((pid) => !a1.own.has(pid)).length;
      const secs = Number(process.hrtime.bigint() - t0) / 1e9;
      if (th0) {
        for (const [k, v] of threadDelta(th0, treeThreadCpu(app.pid))) threads[name].set(k, (threads[name].get(k) ?? 0) + v / secs);
        const target = (await listPages(port)).find((t) => PET_URL.test(t.url));
        if (!target || !target.webSocketDebuggerUrl) petWatched[name] += 1;
      }
      const pf1 = canCount ? await countPetFrames() : 0;
      const oc1 = canCount ? await overCadence() : 0;
      const bf1 = state.bare ? await bareFrames() : 0;
      const row = {
        petCpu: treeCpuBetween(a0, a1) / secs, bareCpu: treeCpuBetween(b0, b1) / secs, ended, petFps: (pf1 - pf0) / secs, overCadence: oc1 - oc0, bareFps: (bf1 - bf0) / secs,
        petPss: treePssKb(app.pid) / 1024, barePss: treePssKb(bare.pid) / 1024,
      };
      row.petMsPerFrame = pf1 > pf0 ? (treeCpuBetween(a0, a1) * 1000) / (pf1 - pf0) : NaN;
      row.bareMsPerFrame = bf1 > bf0 ? (treeCpuBetween(b0, b1) * 1000) / (bf1 - bf0) : NaN;
      results[name].push(row);
      if (state.leave) await state.leave();
      process.stderr.write(`round ${round + 1} ${name}: pet ${(row.petCpu * 100).toFixed(2)} % ${row.petFps.toFixed(1)} fps${ended ? ` (${ended} process ended)` : ''}, bare ${(row.bareCpu * 100).toFixed(2)} % ${row.bareFps.toFixed(1)} fps\n`);
    }
  }

  const median = (v) => { const s = [...v].sort((a, b) => a - b); const m = s.length >> 1; return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2; };
  const spread = (v, f) => `${f(median(v))} (${f(Math.min(...v))}..${f(Math.max(...v))})`;
  const pct = (v) => `${(v * 100).toFixed(2)} %`;
  const fix = (d) => (v) => v.toFixed(d);
  const col = (name, key) => results[name].map((r) => r[key]);
  const verdict = (ok) => (ok ? 'met' : 'MISSED');
  console.log(`pet window vs bare Qt web view, ${rounds} rounds x ${windowSec} s per state; windows ${petSize.join('x')} and ${bareSize.join('x')}`);
  console.log(`pacer cadence: active <= ${CADENCE_FPS.active.toFixed(1)} fps, awake (quiet) <= ${CADENCE_FPS.awake.toFixed(1)} fps, asleep <= ${CADENCE_FPS.asleep.toFixed(1)} fps`);
  for (const name of ['hidden', 'suspended', 'passthrough']) {
    const cpu = col(name, 'petCpu');
    console.log(`  ${name.padEnd(11)} pet CPU ${spread(cpu, pct)} of one core (goal <= 0.5 %: ${verdict(median(cpu) <= 0.005)})`
      + (spanFps[name] ? `; ${spread(spanFps[name], fix(1))} fps drawn` : '')
      + `; bare view meanwhile (hidden) ${spread(col(name, 'bareCpu'), pct)}`);
  }
  for (const name of ['active', 'awake', 'asleep']) {
    const fps = col(name, 'petFps');
    const ratio = results[name].map((r) => r.petMsPerFrame / r.bareMsPerFrame);
    const pss = results[name].map((r) => r.petPss / r.barePss);
    console.log(`  ${name.padEnd(11)} pet ${spread(fps, fix(1))} fps, bare ${spread(col(name, 'bareFps'), fix(1))} fps; CPU pet ${spread(col(name, 'petCpu'), pct)}, bare ${spread(col(name, 'bareCpu'), pct)}`);
    // The pacer's spacing depends on the frame's state (an act or a wake is drawn at the active rate): each
    // frame is held to its own.
    const over = col(name, 'overCadence').reduce((x, y) => x + y, 0);
    const framesOk = over === 0;
    const drawn = results[name].reduce((x, r) => x + r.petFps * windowSec, 0);
    console.log(`  ${''.padEnd(11)} CPU per frame pet ${spread(col(name, 'petMsPerFrame'), fix(2))} ms, bare ${spread(col(name, 'bareMsPerFrame'), fix(2))} ms, ratio ${spread(ratio, fix(2))} x`
      + (name === 'active' ? '' : ` (goal <= 1.2 x: ${verdict(median(ratio) <= 1.2)}; frames within cadence: ${verdict(framesOk)}, ${over} of ~${Math.round(drawn)} sooner than the pacer's spacing)`));
    console.log(`  ${''.padEnd(11)} PSS pet ${spread(col(name, 'petPss'), fix(0))} MB, bare ${spread(col(name, 'barePss'), fix(0))} MB, ratio ${spread(pss, fix(2))} x (goal <= 1.3 x: ${verdict(median(pss) <= 1.3)})`);
  }
  for (const name of UNSEEN) {
    const top = [...threads[name]].map(([k, v]) => [k, v / rounds]).filter(([, v]) => v > 0).sort((a, b) => b[1] - a[1]).slice(0, 8);
    console.log(`  ${name} by thread (% of a core, mean): ${top.map(([k, v]) => `${k} ${(v * 100).toFixed(2)}`).join(', ')}; DevTools on the pet page in ${petWatched[name]} of ${rounds} windows`);
  }
  console.log(`  pet page frozen by ${await pet.evaluate(() => window.__benchFreezes)} of ${rounds} suspensions`);
  console.log(`  PSS at start, the quick menu pre-built (before its idle reclaim): pet ${startPss.pet.toFixed(0)} MB, bare ${startPss.bare.toFixed(0)} MB, ratio ${(startPss.pet / startPss.bare).toFixed(2)} x`);
  console.log(`  active frame rate: ${spread(col('active', 'petFps'), fix(1))} fps (pet, typing), awake ${spread(col('awake', 'petFps'), fix(1))} fps`);
  // Where the memory is, awake: PSS per process, and the pages' JavaScript heaps.
  await wakeBoth();
  await sleep(SETTLE_MS);
  const heapMb = async (session) => ((await session.send('Runtime.getHeapUsage')).usedSize / 1048576).toFixed(1);
  const list = (rows) => rows.map((r) => `${r.kind} ${(r.kb / 1024).toFixed(0)}`).join(', ');
  console.log(`  PSS by process (MB), pet: ${list(treePssByProcess(app.pid))}; pages ${(await listPages(port)).map((t) => t.url.replace(/^pawvella:\/\/localhost\//, '').replace(/\?.*/, '')).join(', ')}`);
  console.log(`  PSS by process (MB), bare: ${list(treePssByProcess(bare.pid))}`);
  console.log(`  JS heap used: pet page ${await heapMb(pet)} MB, bare page ${await heapMb(barePage)} MB`);
  barePage.close();
  pet.close();
} finally {
  if (game) game.kill('SIGTERM');
  if (bare) bare.kill('SIGTERM');
  await server.close();
  await box.dispose();
}
