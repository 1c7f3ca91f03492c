// Local date keys, the integer parser and the own-key look-up shared by the page-side stores and tables.

const FORBIDDEN_KEYS = Object.freeze(['__proto__', 'constructor', 'prototype']);

const pad2 = (n) => String(n).padStart(2, '0');

// "YYYY-MM-DD" of a date in the local calendar; "" for an invalid date.
function formatLocalDateKey(date) {
  if (!(date instanceof Date) || !Number.isFinite(date.getTime())) return '';
  return `${String(date.getFullYear()).padStart(4, '0')}-${pad2(date.getMonth() + 1)}-${pad2(date.getDate())}`;
}

function getLocalDateKey(ms = Date.now()) {
  return formatLocalDateKey(new Date(typeof ms === 'number' ? ms : Date.now()));
}

function toNonNegInt(value, fallback = 0) {
  if (typeof value !== 'number' || !Number.isFinite(value)) return fallback;
  const n = Math.floor(value);
  return n >= 0 ? n : fallback;
}

// A table's own entry for a stored or outside id: "constructor", "toString" or "__proto__" are not entries.
function ownValue(table, key) {
  return typeof key === 'string' && Object.hasOwn(table, key) ? table[key] : undefined;
}

export { FORBIDDEN_KEYS, formatLocalDateKey, getLocalDateKey, ownValue, toNonNegInt };
