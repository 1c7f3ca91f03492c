// The process table from /proc: each process's parent and CPU seconds, and the processes below a root.
import { readFileSync, readdirSync } from 'node:fs';

const TICKS_PER_SECOND = 100;

// pid → { parent, cpu }: cpu is user + system time, with that of reaped children when `reaped` is set.
function readProcTable({ reaped = false } = {}) {
  const table = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const text = readFileSync(`/proc/${name}/stat`, 'utf8');
      const fields = text.slice(text.lastIndexOf(')') + 2).split(' ');
      let ticks = Number(fields[11]) + Number(fields[12]);
      if (reaped) ticks += Number(fields[13]) + Number(fields[14]);
      table.set(Number(name), { parent: Number(fields[1]), cpu: ticks / TICKS_PER_SECOND });
    } catch { /* gone meanwhile */ }
  }
  return table;
}

// The root and everything it started, as found in `table`.
function treePids(root, table = readProcTable()) {
  const members = [root];
  for (let i = 0; i < members.length; i += 1) {
    for (const [pid, entry] of table) if (entry.parent === members[i]) members.push(pid);
  }
  return members;
}

// CPU seconds of a process and everything it started.
function treeCpuSeconds(root, options) {
  const table = readProcTable(options);
  return treePids(root, table).reduce((sum, pid) => sum + (table.get(pid)?.cpu ?? 0), 0);
}

export { readProcTable, treePids, treeCpuSeconds };
