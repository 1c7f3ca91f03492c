// Music patterns of "neon_alley": octave-jumping bass under a four-chord loop.
export default Object.freeze({
  chords: [[53, 57, 60, 64], [55, 59, 62, 65], [52, 55, 59, 62], [57, 60, 64, 67]],
  leadA: [76, 0, 74, 0, 72, 0, 69, -1, 0, 0, 72, 0, 74, 0, 76, 0],
  leadB: [81, 0, 79, 0, 76, -1, 0, 0, 74, 0, 76, 0, 79, -1, 0, 0],
  bass: [41, 0, 41, 53, 0, 41, 0, 0, 43, 0, 43, 55, 0, 43, 0, 0],
  drumKick: [1, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0],
  drumSnare: [0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0],
  drumHat: [1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 0],
  arrangement: ['intro', 'intro', 'A', 'A', 'A', 'A', 'B', 'B', 'B', 'B', 'A', 'A', 'A', 'A', 'B', 'B', 'B', 'B', 'B', 'B', 'A', 'A', 'outro', 'outro'],
});
