// Music patterns of "mocha_jazz": ii-V-I walking bass, swung hats.
export default Object.freeze({
  chords: [[50, 53, 57, 60], [55, 59, 62, 65], [48, 52, 55, 59], [57, 61, 64, 67]],
  leadA: [74, 0, 0, 72, 0, 69, 0, 0, 67, 0, 69, -1, 0, 0, 65, 0],
  leadB: [77, 0, 76, 0, 74, 0, 72, -1, 0, 0, 71, 0, 72, -1, 0, 0],
  bass: [38, 0, 41, 0, 43, 0, 45, 0, 48, 0, 47, 0, 45, 0, 43, 0],
  drumKick: [1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0],
  drumSnare: [0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1],
  drumHat: [1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1],
  arrangement: ['intro', 'intro', 'A', 'A', 'A', 'A', 'B', 'B', 'B', 'B', 'A', 'A', 'A', 'A', 'B', 'B', 'B', 'B', 'B', 'B', 'A', 'A', 'outro', 'outro'],
});
