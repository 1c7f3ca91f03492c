// Local date keys, the integer parser and the own-key look-up shared by the page-side stores and tables.

const FORBIDDEN_KEYS = Object.freeze(['__proto__', 'constructor', 'prototype']);

const pad2 = (n) => String(n).padStart(2, '0');

// JavaScript's own number conversion ("12" is 12, true is 1); NaN for what it cannot convert.
function numberOf(value) {
  try {
    return Number(value);
  } catch {
    return Number.NaN;  // a symbol, or an object whose conversion throws
  }
}

// "YYYY-MM-DD" in the local calendar of a date, or of anything a date can be built from; "" for an invalid date.
function formatLocalDateKey(date = new Date()) {
  let d = date;
  if (!(d instanceof Date)) {
    try {
      d = new Date(date);
    } catch {
      return '';
    }
  }
  if (!Number.isFinite(d.getTime())) return '';
  return `${String(d.getFullYear()).padStart(4, '0')}-${pad2(d.getMonth() + 1)}-${pad2(d.getDate())}`;
}

// The date key of a time in milliseconds; a value that does not convert to a finite number means now.
function getLocalDateKey(ms = Date.now()) {
  const n = numberOf(ms);
  return formatLocalDateKey(new Date(Number.isFinite(n) ? n : Date.now()));
}

function toNonNegInt(value, fallback = 0) {
  const n = numberOf(value);
  if (!Number.isFinite(n) || n < 0) return fallback;
  return Math.floor(n) + 0;  // never -0
}

// A table's own entry for a stored or outside id: "constructor", "toString" or "__proto__" are not entries.
function ownValue(table, key) {
  return typeof key === 'string' && Object.hasOwn(table, key) ? table[key] : undefined;
}

export { FORBIDDEN_KEYS, formatLocalDateKey, getLocalDateKey, ownValue, toNonNegInt };
