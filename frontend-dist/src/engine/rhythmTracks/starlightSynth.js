// Music patterns of "starlight_synth": three-note chords, pulsing bass.
export default Object.freeze({
  chords: [[57, 60, 64], [53, 57, 60], [55, 59, 62], [52, 55, 59]],
  leadA: [69, 0, 72, 0, 76, 0, 72, 0, 74, -1, 0, 0, 72, 0, 71, 0],
  leadB: [81, 0, 79, 0, 76, 0, 79, 0, 81, -1, 0, 0, 84, -1, 0, 0],
  bass: [45, 45, 0, 45, 45, 0, 45, 0, 41, 41, 0, 41, 43, 0, 43, 0],
  drumKick: [1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0],
  drumSnare: [0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0],
  drumHat: [1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0],
  arrangement: ['intro', 'intro', 'A', 'A', 'A', 'A', 'B', 'B', 'B', 'B', 'A', 'A', 'A', 'A', 'B', 'B', 'B', 'B', 'A', 'A', 'A', 'A', 'B', 'B', 'B', 'B', 'B', 'B', 'A', 'A', 'outro', 'outro'],
});
