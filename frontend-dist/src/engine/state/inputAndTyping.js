// Placeholder until its owner lands it: helper B (typing, pointer and petting; must provide _createInputDetectors first, the constructor calls it).

const inputAndTypingMethods = {};

export { inputAndTypingMethods };
