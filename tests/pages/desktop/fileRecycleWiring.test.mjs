// Which settings changes end a recycle drag session or reach the back end's drop flags.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { recycleSettingsEffect } from '../../../frontend-dist/src/desktop/fileRecycleWiring.js';

test('settings changes: flag sync and session reset', () => {
  const cases = [
    ['shelf toggled', ['fileShelfEnabled'], { fileShelfEnabled: false }, { sync: true, reset: false }],
    ['both off', ['fileRecycleEnabled'], { fileRecycleEnabled: false, fileShelfEnabled: false }, { sync: true, reset: true }],
    ['top edge reveal', ['shelfTopEdgeReveal'], { shelfTopEdgeReveal: true }, { sync: true, reset: false }],
    ['lock on', ['lockClickThrough'], { lockClickThrough: true }, { sync: false, reset: true }],
    ['lock off', ['lockClickThrough'], { lockClickThrough: false }, { sync: false, reset: false }],
    ['stream capture on', ['streamCaptureMode'], { streamCaptureMode: true }, { sync: false, reset: true }],
    ['unrelated, both already off', ['petScale'], { fileRecycleEnabled: false, fileShelfEnabled: false }, { sync: false, reset: false }],
  ];
  for (const [name, changed, next, want] of cases) assert.deepEqual(recycleSettingsEffect(changed, next), want, name);
});
