// The focus clock's one rounding rule, read by the desk clock, the tray title and the settings console alike:
// the remaining seconds rounded up (a phase with 0.2 s left still shows 00:01), never below 0.

function pomoClockSeconds(seconds) {
  return typeof seconds === 'number' && Number.isFinite(seconds) ? Math.max(0, Math.ceil(seconds)) : 0;
}

// "MM:SS" of the shown seconds; minutes go past 99 as they are.
function formatPomoClock(seconds) {
  const s = pomoClockSeconds(seconds);
  return `${String(Math.floor(s / 60)).padStart(2, '0')}:${String(s % 60).padStart(2, '0')}`;
}

export { formatPomoClock, pomoClockSeconds };
