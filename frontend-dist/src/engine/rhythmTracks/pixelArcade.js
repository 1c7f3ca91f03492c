// Music patterns of "pixel_arcade": C major arpeggios, three-note chords.
export default Object.freeze({
  chords: [[60, 64, 67], [57, 60, 64], [53, 57, 60], [55, 59, 62]],
  leadA: [72, 0, 76, 0, 79, 0, 76, 0, 74, 0, 72, -1, 0, 0, 67, 0],
  leadB: [79, 0, 79, 76, 0, 72, 74, 0, 76, 0, 79, -1, 84, 0, 0, 0],
  bass: [48, 0, 48, 0, 45, 0, 45, 0, 41, 0, 41, 0, 43, 0, 43, 0],
  drumKick: [1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0],
  drumSnare: [0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0],
  drumHat: [1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0],
  arrangement: ['intro', 'intro', 'A', 'A', 'A', 'A', 'B', 'B', 'B', 'B', 'A', 'A', 'A', 'A', 'B', 'B', 'B', 'B', 'B', 'B', 'A', 'A', 'outro', 'outro'],
});
