// The short message line of a page: shown with a class (or by the page's own callbacks), hidden again
// after a duration by its one timer.
const MAX_TIMER_MS = 2147483647;

function createToastController({
  el = null, getEl = null, showClass = 'show', defaultDurationMs = 2200, onShow = null, onHide = null,
} = {}) {
  let timer = null;
  const target = () => (typeof getEl === 'function' ? getEl() : el) ?? null;
  const clearTimer = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  };

  function hide() {
    clearTimer();
    const node = target();
    if (typeof onHide === 'function') onHide(node);
    else node?.classList.remove(showClass);
  }

  function show(text, durationMs = defaultDurationMs, extra) {
    const message = text === null || text === undefined ? '' : String(text);
    if (!message) {
      hide();
      return;
    }
    clearTimer();
    const node = target();
    if (typeof onShow === 'function') onShow(node, message, extra);
    else if (node) {
      node.textContent = message;
      node.classList.add(showClass);
    } else return;
    const ms = durationMs === null || !Number.isFinite(Number(durationMs)) ? defaultDurationMs : Number(durationMs);
    // Past the timer's 32-bit range setTimeout would fire at once.
    if (ms > 0) timer = setTimeout(hide, Math.min(ms, MAX_TIMER_MS));
  }

  return { show, hide };
}

export { createToastController };
