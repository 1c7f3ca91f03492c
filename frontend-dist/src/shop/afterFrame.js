// Runs `fn` in a task after the next frame has been drawn, not inside it: heavy drawing (a WebGL view made,
// pictures rendered) never holds back the frame that shows the page.
function afterNextFrame(fn) {
  requestAnimationFrame(() => setTimeout(fn, 0));
}

// Runs `fn` once the page is idle after the next frame (at the latest `timeoutMs` after it).
function idleAfterFrame(fn, timeoutMs = 1000) {
  afterNextFrame(() => {
    if (typeof requestIdleCallback === 'function') requestIdleCallback(fn, { timeout: timeoutMs });
    else setTimeout(fn, 0);
  });
}

// A controller loaded (its module imported, then made) on its first use, or once the page is idle after its
// first frame, whichever comes first: a cold open neither fetches nor runs what its first screen does not
// show. `load` gives the controller or a promise of it. Until it is in, the functions in `answers` stand for
// it (the answers of one never opened); the commands named in `idle` do nothing, as on one never opened,
// unless calls wait already, then they wait behind them; any other member is a command that waits for the
// controller, calls run in their order once it is in and each gives a promise of its result. A load that
// failed is tried again on the next use.
const arrivals = new WeakMap();

function lazyController(load, { answers = {}, idle = [] } = {}) {
  let made = null;
  let arrived;
  const arrival = new Promise((resolve) => { arrived = resolve; });
  let loading = null;
  let waiting = 0;
  const quiet = new Set(idle);
  const ready = () => {
    if (loading === null) {
      loading = Promise.resolve().then(load).then(
        (controller) => { made = controller; arrived(); return controller; },
        (err) => { loading = null; throw err; },
      );
    }
    return loading;
  };
  idleAfterFrame(() => { ready().catch((err) => console.error('controller failed to load', err)); });
  const later = (key) => (...args) => {
    waiting += 1;
    const done = () => { waiting -= 1; };
    return ready().then((controller) => { done(); return controller[key](...args); }, (err) => { done(); throw err; });
  };
  const noop = () => {};
  const proxy = new Proxy({}, {
    get: (_, key) => {
      if (made !== null) return made[key];
      // Not a thenable, not a symbol-keyed member: only the controller's own names wait.
      if (typeof key !== 'string' || key === 'then') return undefined;
      if (Object.hasOwn(answers, key)) return answers[key];
      if (quiet.has(key) && waiting === 0) return noop;
      return later(key);
    },
  });
  arrivals.set(proxy, arrival);
  return proxy;
}

// Settles once a lazy controller is in, loading nothing itself.
const whenLoaded = (controller) => arrivals.get(controller) || Promise.resolve();

export { afterNextFrame, idleAfterFrame, lazyController, whenLoaded };
