// The real pet page host booted in Node: a scripted shell (answers per command, recorded calls, events the
// test fires), a fake clock with timers, a memory local storage, the real state machine, and a recording
// renderer in place of the WebGL one.
import { createPetPage } from '../../../frontend-dist/src/desktop/petPageHost.js?v=1';
import { createFakeLoop } from '../engine/fakeTimers.mjs';

const PERF_T0 = 100000;

function memoryStorage(initial = {}) {
  const map = new Map(Object.entries(initial).map(([k, v]) => [k, typeof v === 'string' ? v : JSON.stringify(v)]));
  return {
    getItem: (k) => (map.has(k) ? map.get(k) : null), setItem: (k, v) => map.set(k, String(v)), removeItem: (k) => map.delete(k),
    json: (k) => (map.has(k) ? JSON.parse(map.get(k)) : null), map,
  };
}

// A timer loop with intervals, on the fake clock.
function createClock() {
  const loop = createFakeLoop();
  const intervals = new Map();
  let next = 0;
  loop.setInterval = (fn, ms) => {
    const id = `interval-${++next}`;
    const arm = () => intervals.set(id, loop.setTimeout(() => { arm(); fn(); }, ms));
    arm();
    return id;
  };
  loop.clearInterval = (id) => {
    loop.clearTimeout(intervals.get(id));
    intervals.delete(id);
  };
  return loop;
}

// What the page asks of the renderer, recorded; `rects` is what it reports as the pet's hit rectangles.
class RecordingRenderer {
  constructor(stage, sm, config, handlers) {
    Object.assign(this, { stage, sm, config: { ...config }, handlers, calls: [], rects: [{ x: 0.3, y: 0.3, w: 0.4, h: 0.5 }] });
    this.active = { keyMap: new Map() };
    this.ready = Promise.resolve(this);
    return new Proxy(this, {
      get: (target, key) => {
        if (key in target || typeof key !== 'string') return target[key];
        return (...args) => { target.calls.push([key, ...args]); return undefined; };
      },
    });
  }

  applyConfig(patch) {
    this.calls.push(['applyConfig', patch]);
    Object.assign(this.config, patch);
  }

  setStateMachine(sm) { this.sm = sm; }
  getNormalizedHitRects() { return this.rects.map((r) => ({ ...r })); }
  getPomoClockRect() { return null; }
  isSuspended() { return false; }
  checkContextHealth() { return false; }
  applied() { return this.calls.filter(([name]) => name === 'applyConfig').map(([, patch]) => patch); }
}

// A stage element and window that take listeners, so the test can send pointer events.
function fakeDom(loop) {
  const listeners = new Map();
  const target = (name) => ({
    style: {}, classList: { toggle() {}, add() {}, remove() {}, contains: () => false },
    addEventListener: (type, fn) => listeners.set(`${name}:${type}`, [...(listeners.get(`${name}:${type}`) || []), fn]),
    removeEventListener() {},
    setPointerCapture() {},
    getBoundingClientRect: () => ({ left: 0, top: 0, width: 420, height: 330 }),
  });
  const stage = target('stage');
  const win = { ...target('window'), innerWidth: 420, innerHeight: 330, requestAnimationFrame: (fn) => loop.setTimeout(fn, 16) };
  const doc = { getElementById: (id) => (id === 'desktop-stage-wrap' ? stage : null), visibilityState: 'visible', addEventListener() {} };
  const dispatch = (name, type, event) => { for (const fn of listeners.get(`${name}:${type}`) || []) fn(event); };
  return { stage, win, doc, dispatch };
}

const settle = async () => {
  for (let i = 0; i < 6; i += 1) await new Promise((r) => setImmediate(r));
};

// answers: command → value, an Error (rejects) or a function of the arguments. `files`: the stored texts the
// load commands answer (shop, fishing, restaurant, rhythm, settings ...); `local`: the local storage.
async function bootPetPage({ answers = {}, files = {}, local = {}, t0 = Date.UTC(2024, 4, 6, 9, 0, 0) } = {}) {
  const loop = createClock();
  const calls = [];
  const emits = [];
  const handlers = new Map();
  const storage = memoryStorage(local);
  const text = (v) => (v === undefined ? '' : typeof v === 'string' ? v : JSON.stringify(v));
  const loads = {
    load_user_settings: files.settings, load_shop_state: files.shop, load_fishing_state: files.fishing,
    load_restaurant_state: files.restaurant, load_rhythm_state: files.rhythm, load_notes_state: files.notes,
  };
  const invoke = (cmd, args) => {
    calls.push({ cmd, args });
    const a = Object.prototype.hasOwnProperty.call(answers, cmd) ? answers[cmd] : undefined;
    if (a instanceof Error) return Promise.reject(a);
    if (typeof a === 'function') return Promise.resolve().then(() => a(args));
    if (a !== undefined) return Promise.resolve(a);
    if (Object.prototype.hasOwnProperty.call(loads, cmd)) return Promise.resolve(loads[cmd] instanceof Error ? Promise.reject(loads[cmd]) : text(loads[cmd]));
    return Promise.resolve(null);
  };
  const listen = (event, handler) => {
    handlers.set(event, [...(handlers.get(event) || []), handler]);
    return Promise.resolve(() => {});
  };
  const emitTo = (label, event, payload) => { emits.push({ label, event, payload }); return Promise.resolve(); };
  const emit = (event, payload) => { emits.push({ label: '*', event, payload }); return Promise.resolve(); };
  const dom = fakeDom(loop);
  const pp = createPetPage({
    doc: dom.doc, win: dom.win, invoke, listen, emitTo, emit, inShell: () => true, storage, now: () => t0 + loop.now(),
    perfNow: () => PERF_T0 + loop.now(), timers: loop, Renderer: RecordingRenderer, currentWindow: () => null, log: () => {},
  });
  await pp.boot();
  await settle();
  const rig = {
    pp, page: pp.page, loop, storage, calls, emits, dom, handle: dom.win.__zorvDesktop,
    get renderer() { return pp.page.renderer; },
    get sm() { return pp.page.sm; },
    named: (cmd) => calls.filter((c) => c.cmd === cmd),
    sent: (event) => emits.filter((e) => e.event === event),
    // An event from the shell, as the bridge delivers it; settles what it started.
    fire: async (event, payload, source = null) => {
      const list = handlers.get(event) || [];
      if (!list.length) throw new Error(`nothing listens for ${event}`);
      for (const h of list) await h({ payload, source });
      await settle();
    },
    advance: async (ms) => {
      loop.advance(ms);
      await settle();
    },
    perfNow: () => PERF_T0 + loop.now(),
    settle,
  };
  return rig;
}

export { bootPetPage, memoryStorage };
