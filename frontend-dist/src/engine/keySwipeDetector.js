// Spots a run of keys typed along one keyboard row, so a paw can sweep along it.

const KEY_GRID_ROWS = Object.freeze({
  0: ['Backquote', 'Digit1', 'Digit2', 'Digit3', 'Digit4', 'Digit5', 'Digit6', 'Digit7', 'Digit8', 'Digit9', 'Digit0',
    'Minus', 'Equal', 'Backspace'],
  1: ['Tab', 'KeyQ', 'KeyW', 'KeyE', 'KeyR', 'KeyT', 'KeyY', 'KeyU', 'KeyI', 'KeyO', 'KeyP', 'BracketLeft',
    'BracketRight', 'Backslash'],
  2: ['CapsLock', 'KeyA', 'KeyS', 'KeyD', 'KeyF', 'KeyG', 'KeyH', 'KeyJ', 'KeyK', 'KeyL', 'Semicolon', 'Quote', 'Enter'],
  3: ['ShiftLeft', 'KeyZ', 'KeyX', 'KeyC', 'KeyV', 'KeyB', 'KeyN', 'KeyM', 'Comma', 'Period', 'Slash', 'ShiftRight'],
  10: ['Numpad7', 'Numpad8', 'Numpad9'],
  11: ['Numpad4', 'Numpad5', 'Numpad6'],
  12: ['Numpad1', 'Numpad2', 'Numpad3'],
});

// code -> {row, col}
const KEY_GRID = Object.freeze(Object.fromEntries(Object.entries(KEY_GRID_ROWS).flatMap(([row, codes]) =>
  codes.map((code, col) => [code, Object.freeze({ row: Number(row), col })]))));

const SWIPE_TUNING = Object.freeze({ MAX_GAP_MS: 150, MAX_COL_STEP: 2, MIN_STREAK: 3, LINGER_MS: 200 });

const LONG_REACH_SWIPE_SPECIES = Object.freeze(new Set(['cat', 'spider', 'frog']));

function isLongReachSwipeSpecies(species) {
  return LONG_REACH_SWIPE_SPECIES.has(species);
}

class RowSwipeDetector {
  constructor() {
    this.reset();
  }

  reset() {
    this.lastRow = null;
    this.lastCol = null;
    this.lastAt = -1e9;
    this.lastCode = null;
    this.dir = 0;
    this.streak = 0;
    this.leadSide = null;
    this.activeUntil = 0;
  }

  isActive(now) {
    return this.streak >= SWIPE_TUNING.MIN_STREAK && now < this.activeUntil;
  }

  onKeyDown(code, now, side) {
    const cell = typeof code === 'string' && Object.hasOwn(KEY_GRID, code) ? KEY_GRID[code] : null;
    if (!cell || !Number.isFinite(now)) {
      this.reset();
      return this._report(now);
    }
    const gap = now - this.lastAt;
    const step = cell.col - this.lastCol;
    const stepDir = Math.sign(step);
    const joins = this.streak > 0 && cell.row === this.lastRow && gap >= 0 && gap <= SWIPE_TUNING.MAX_GAP_MS
      && Math.abs(step) >= 1 && Math.abs(step) <= SWIPE_TUNING.MAX_COL_STEP
      && (this.streak === 1 || stepDir === this.dir);
    if (joins) {
      this.streak += 1;
      this.dir = stepDir;
    } else {
      this.streak = 1;
      this.dir = 0;
      this.leadSide = side;
      this.activeUntil = 0;
    }
    this.lastRow = cell.row;
    this.lastCol = cell.col;
    this.lastAt = now;
    this.lastCode = code;
    if (this.streak >= SWIPE_TUNING.MIN_STREAK) this.activeUntil = now + SWIPE_TUNING.LINGER_MS;
    return this._report(now);
  }

  _report(now) {
    const active = this.isActive(now);
    return {
      active, dir: active ? this.dir : 0, row: this.lastRow, col: this.lastCol, streak: this.streak, leadSide: this.leadSide,
    };
  }
}

export { KEY_GRID, SWIPE_TUNING, isLongReachSwipeSpecies, RowSwipeDetector };
