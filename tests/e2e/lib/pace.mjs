// How much slower than an idle one this machine runs now, for the budgets of waits on the app: the tasks
// ready to run per core (the larger of the one-minute load average and the tasks runnable this instant, less
// this one), between 1 and MAX_PACE. A budget spent at 1/pace per millisecond lasts as long as the machine
// needs and still runs out (at most MAX_PACE times over) when the app is at fault.
import { readFileSync } from 'node:fs';
import { availableParallelism, loadavg } from 'node:os';

const MAX_PACE = 8;

function runnableNow() {
  try {
    const field = readFileSync('/proc/loadavg', 'utf8').split(' ')[3];
    return Math.max(0, Number(field.split('/')[0]) - 1) || 0;
  } catch {
    return 0;
  }
}

function machinePace() {
  const ready = Math.max(loadavg()[0], runnableNow());
  return Math.min(MAX_PACE, Math.max(1, ready / availableParallelism()));
}

// `ms` of an idle machine as this one gives them now (for budgets fixed once, such as a test's timeout).
const pacedMs = (ms) => Math.round(ms * machinePace());

export { machinePace, pacedMs, MAX_PACE };
