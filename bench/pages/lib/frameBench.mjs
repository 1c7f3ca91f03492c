// Helpers for frame benchmarks in Chromium on a shared, loaded machine: a cross-origin isolated page (fine
// timers), frames of several kinds measured in alternation over many rounds so that load hits them alike,
// ratios reported as medians with their spread, and allocations of our modules from sampled heap profiles.

// Serves every response with the headers that make the page cross-origin isolated: performance.now() then
// resolves 5 µs instead of 100 µs.
async function openIsolatedPage(browser, url, viewport) {
  const page = await browser.newPage({ viewport });
  await page.route('**/*', async (route) => {
    const response = await route.fetch();
    await route.fulfill({
      response,
      headers: { ...response.headers(), 'cross-origin-opener-policy': 'same-origin', 'cross-origin-embedder-policy': 'require-corp' },
    });
  });
  await page.goto(url);
  return page;
}

// Installs `window.benchKit` in the page (three.js loaded): register steps (`(i) => void`) and a `drain()` that waits for the
// GPU; `round(names, n)` runs n frames of every step, alternating their order frame by frame, each timed
// alone with the GPU's queue drained before it, and answers each step's median frame time in ms.
async function installBenchKit(page) {
  await page.evaluate(() => {
    const median = (a) => {
      const s = Array.from(a).sort((x, y) => x - y);
      const m = s.length >> 1;
      return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
    };
    window.benchKit = {
      steps: {},
      drain: () => {},
      counter: 0,
      round(names, n, raw = false) {
        const times = names.map(() => new Float64Array(n));
        for (let i = 0; i < n; i += 1) {
          const frame = this.counter;
          this.counter += 1;
          for (let k = 0; k < names.length; k += 1) {
            const which = (k + i) % names.length;
            const step = this.steps[names[which]];
            this.drain();
            const a = performance.now();
            step(frame);
            times[which][i] = performance.now() - a;
          }
        }
        this.drain();
        return raw ? times.map((t) => Array.from(t)) : times.map(median);
      },
      // The reference: as many unlit boxes of one material, all in view.
      bareScene(count) {
        const scene = new THREE.Scene();
        const geo = new THREE.BoxGeometry(0.05, 0.05, 0.05);
        const mat = new THREE.MeshBasicMaterial({ color: 0x888888 });
        for (let i = 0; i < count; i += 1) {
          const m = new THREE.Mesh(geo, mat);
          m.position.set((i % 40) * 0.1 - 2, Math.floor(i / 40) * 0.1, 0.5);
          scene.add(m);
        }
        return scene;
      },
      warm(name, n) {
        for (let i = 0; i < n; i += 1) {
          this.steps[name](this.counter);
          this.counter += 1;
        }
        this.drain();
      },
    };
  });
}

function quantile(sorted, q) {
  const pos = (sorted.length - 1) * q;
  const lo = Math.floor(pos);
  const hi = Math.ceil(pos);
  return sorted[lo] + (sorted[hi] - sorted[lo]) * (pos - lo);
}

// Rounds of `names` (the first is the reference): per round each step's median frame, and its ratio to the
// reference's; answers medians over the rounds and the ratios' 10th and 90th percentiles.
async function measureRatios(page, names, { rounds, framesPerRound }) {
  const perRound = [];
  for (let r = 0; r < rounds; r += 1) {
    perRound.push(await page.evaluate(({ names, n }) => window.benchKit.round(names, n), { names, n: framesPerRound }));
  }
  const out = {};
  names.forEach((name, k) => {
    const ms = perRound.map((m) => m[k]).sort((a, b) => a - b);
    const ratios = perRound.map((m) => m[k] / m[0]).sort((a, b) => a - b);
    out[name] = { ms: quantile(ms, 0.5), ratio: quantile(ratios, 0.5), p10: quantile(ratios, 0.1), p90: quantile(ratios, 0.9) };
  });
  return out;
}

// Rounds of `names` (the first is the base), every frame kept: per step, the median over all frames of
// its time minus the base's in the same frame (the steps of one frame run back to back, so a slow stretch
// of the machine hits both), with the differences' 10th and 90th percentiles. For small additions to a
// large frame this is steadier than a difference of medians.
async function measureAdded(page, names, { rounds, framesPerRound }) {
  const diffs = names.map(() => []);
  const ms = names.map(() => []);
  for (let r = 0; r < rounds; r += 1) {
    const times = await page.evaluate(({ names, n }) => window.benchKit.round(names, n, true), { names, n: framesPerRound });
    for (let i = 0; i < framesPerRound; i += 1) {
      names.forEach((_, k) => {
        diffs[k].push(times[k][i] - times[0][i]);
        ms[k].push(times[k][i]);
      });
    }
  }
  const out = {};
  names.forEach((name, k) => {
    const d = diffs[k].sort((a, b) => a - b);
    const t = ms[k].sort((a, b) => a - b);
    out[name] = { ms: quantile(t, 0.5), added: quantile(d, 0.5), p10: quantile(d, 0.1), p90: quantile(d, 0.9) };
  });
  return out;
}

// Bytes per frame allocated by functions whose script URL matches `modules`, while `run(count)` steps frames
// in the page, after `warm()` (optimising compilers settle first: unoptimised code boxes numbers). Every
// sampled allocation counts, also objects the collector took since (without that, only survivors count).
// Built-ins called by our code (no script URL: Math.hypot, String.prototype.split, iterators) allocate for
// it and count as its site's, named `site -> built-in`; allocations in other scripts (three.js) are listed
// apart, under the nearest caller of ours. `stack` names each site of ours by that many frames of its stack
// (the allocating function last; frames as they run, so code inlined into a function counts as its).
async function sampleAllocations(page, { modules, warm, run, count, interval = 64, stack = 1 }) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('HeapProfiler.enable');
  await warm();
  await cdp.send('HeapProfiler.collectGarbage');
  await cdp.send('HeapProfiler.startSampling', {
    samplingInterval: interval, includeObjectsCollectedByMajorGC: true, includeObjectsCollectedByMinorGC: true,
  });
  await run(count);
  const { profile } = await cdp.send('HeapProfiler.stopSampling');
  const found = new Map();
  const via = new Map();
  const add = (map, key, bytes) => map.set(key, (map.get(key) || 0) + bytes);
  const siteOf = (node) => {
    const name = node.callFrame.url.replace(/^.*\/src\/engine\//, '').replace(/\?.*$/, '');
    return `${name}:${node.callFrame.functionName || '(anonymous)'}:${node.callFrame.lineNumber + 1}`;
  };
  // `direct`: only built-ins lie between `ours` and the node; `path`: the last `stack` frames above it.
  const walk = (node, ours, direct, path) => {
    const url = node.callFrame.url || '';
    const mine = modules.test(url);
    const builtIn = !mine && !url && direct;
    const here = [...path, node].slice(-stack);
    if (node.selfSize > 0 && mine) add(found, here.map(siteOf).join(' < '), node.selfSize);
    else if (node.selfSize > 0 && ours && builtIn) add(found, `${siteOf(ours)} -> ${node.callFrame.functionName || '(native)'}`, node.selfSize);
    else if (node.selfSize > 0 && ours) add(via, siteOf(ours), node.selfSize);
    for (const c of node.children) walk(c, mine ? node : ours, mine || builtIn, here);
  };
  walk(profile.head, null, false, []);
  await cdp.detach();
  const list = (map) => [...map.entries()].sort((a, b) => b[1] - a[1]).map(([where, b]) => [where, b / count]);
  const sites = list(found);
  return { perFrame: sites.reduce((s, [, b]) => s + b, 0), sites, viaOthers: list(via) };
}

const fmtUs = (ms) => `${(ms * 1000).toFixed(1)} µs`;
const fmtRatio = (r) => `${r.ratio.toFixed(3)} x (p10-p90 ${r.p10.toFixed(3)}-${r.p90.toFixed(3)})`;

export { openIsolatedPage, installBenchKit, measureRatios, measureAdded, sampleAllocations, fmtUs, fmtRatio };
