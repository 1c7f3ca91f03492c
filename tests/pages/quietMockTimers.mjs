// Imported by tests that use node:test's mock timers: drops the one "experimental feature" warning they
// cause, so the test output carries no warning of our own making. Every other warning still shows.
const emitWarning = process.emitWarning.bind(process);
process.emitWarning = (warning, ...rest) => {
  const text = typeof warning === 'string' ? warning : warning?.message;
  const type = typeof rest[0] === 'string' ? rest[0] : rest[0]?.type ?? warning?.name;
  if (type === 'ExperimentalWarning' && /MockTimers/.test(String(text))) return;
  emitWarning(warning, ...rest);
};
