// The fishing record and every operation on it, in one module for the pages and the pet window.
export * from './fishingRecord.js?v=1';
export * from './fishingOps.js?v=1';
