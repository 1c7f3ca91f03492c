// Music patterns of "midnight_encore": three-note chords, sixteenth hats.
export default Object.freeze({
  chords: [[50, 53, 57], [58, 62, 65], [53, 57, 60], [55, 60, 64]],
  leadA: [74, 0, 77, 0, 81, 0, 77, 0, 79, 0, 76, -1, 0, 0, 72, 0],
  leadB: [86, 0, 84, 0, 81, 0, 84, 0, 86, 0, 88, -1, 0, 0, 81, 0],
  bass: [38, 0, 38, 50, 38, 0, 38, 50, 46, 0, 46, 58, 43, 0, 43, 55],
  drumKick: [1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0],
  drumSnare: [0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0],
  drumHat: [1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1],
  arrangement: ['intro', 'intro', 'A', 'A', 'A', 'A', 'B', 'B', 'B', 'B', 'A', 'A', 'A', 'A', 'B', 'B', 'B', 'B', 'B', 'B', 'A', 'A', 'A', 'A', 'B', 'B', 'B', 'B', 'B', 'B', 'B', 'B', 'A', 'A', 'outro', 'outro'],
});
