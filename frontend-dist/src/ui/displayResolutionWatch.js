// Calls back whenever the display's pixel ratio changes (a move to another screen, a new resolution or
// zoom): a media query on the current ratio, watched once and renewed on each change.
function watchDisplayResolution(win, onChange) {
  const watch = () => {
    const query = win.matchMedia?.(`(resolution: ${win.devicePixelRatio || 1}dppx)`);
    query?.addEventListener?.('change', () => {
      onChange();
      watch();
    }, { once: true });
  };
  watch();
}

export { watchDisplayResolution };
