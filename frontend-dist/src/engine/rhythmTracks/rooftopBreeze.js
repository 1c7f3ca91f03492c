// Music patterns of "rooftop_breeze": dotted bass, four on the floor.
export default Object.freeze({
  chords: [[57, 60, 64, 67], [53, 57, 60, 64], [48, 52, 55, 59], [55, 59, 62, 65]],
  leadA: [76, 0, 0, 79, 0, 0, 81, 0, 79, 0, 76, 0, 74, -1, 0, 0],
  leadB: [84, 0, 81, 0, 79, 0, 81, -1, 0, 0, 79, 0, 76, 0, 74, 0],
  bass: [45, 0, 0, 45, 0, 0, 45, 0, 41, 0, 0, 41, 0, 0, 43, 0],
  drumKick: [1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0],
  drumSnare: [0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0],
  drumHat: [1, 0, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1],
  arrangement: ['intro', 'intro', 'A', 'A', 'A', 'A', 'B', 'B', 'B', 'B', 'A', 'A', 'A', 'A', 'B', 'B', 'B', 'B', 'B', 'B', 'A', 'A', 'B', 'B', 'B', 'B', 'outro', 'outro'],
});
