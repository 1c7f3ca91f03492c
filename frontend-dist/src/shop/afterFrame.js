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

// A controller made on its first use, or once the page is idle after its first frame, whichever comes
// first: a cold open does not build (nor compile) what its first screen does not show. Until made, the
// answers in `unmade` stand for it (those it gives before it was ever opened); any other member makes it.
function lazyController(make, unmade = {}) {
  let made = null;
  const real = () => {
    if (made === null) made = make();
    return made;
  };
  idleAfterFrame(real);
  return new Proxy({}, {
    get: (_, key) => (made === null && Object.hasOwn(unmade, key) ? unmade[key] : real()[key]),
  });
}

export { afterNextFrame, idleAfterFrame, lazyController };
