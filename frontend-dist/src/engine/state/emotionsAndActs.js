// Placeholder until its owner lands it: helper C (moods, acts and celebrations).

const emotionsAndActsMethods = {};

export { emotionsAndActsMethods };
