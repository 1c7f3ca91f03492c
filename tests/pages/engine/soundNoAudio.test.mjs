// Without an audio interface every recipe silently does nothing.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as S from '../../../frontend-dist/src/engine/soundEngine.js';

test('recipes without an audio interface are silent and throw nothing', () => {
  assert.equal(globalThis.AudioContext, undefined);
  assert.equal(S.getAudioGraph(), null);
  assert.equal(S.warmupAudioGraph(), false);
  assert.doesNotThrow(() => {
    S.playKeyThock(true, 0, 0.7, 'piano', 1, 'KeyA');
    S.playMouseTick(true);
    S.playPomodoroChime(true, 'focus');
    S.playRecycleConsumeSfx(true, 'frog', true);
  });
});

test('a context that cannot be built is reported once per attempt and silences the sound', () => {
  globalThis.AudioContext = class { constructor() { throw new Error('no device'); } };
  const seen = [];
  const warn = console.warn;
  console.warn = (...a) => seen.push(a.join(' '));
  try {
    S.playLiftPop(true);
  } finally {
    console.warn = warn;
    delete globalThis.AudioContext;
  }
  assert.equal(seen.length, 1);
  assert.match(seen[0], /^\[soundEngine\] Audio context unavailable/);
});
