// One toast line: shown by writing its text and opacity 1, hidden again by opacity 0.
function createToastController(element, { defaultMs = 3200 } = {}) {
  let timer = null;
  function hide() {
    if (timer !== null) clearTimeout(timer);
    timer = null;
    if (element) element.style.opacity = '0';
  }
  function show(text, ms = defaultMs) {
    if (!element) return;
    if (timer !== null) clearTimeout(timer);
    element.textContent = String(text ?? '');
    element.style.opacity = '1';
    timer = setTimeout(hide, Number.isFinite(ms) && ms > 0 ? ms : defaultMs);
  }
  return { show, hide };
}

export { createToastController };
