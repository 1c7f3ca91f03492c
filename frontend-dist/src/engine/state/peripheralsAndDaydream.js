// Placeholder until its owner lands it: helper C (gamepad, tablet and daydream).

const peripheralsAndDaydreamMethods = {};

export { peripheralsAndDaydreamMethods };
