import { readdirSync, readFileSync } from 'node:fs';

// Renderer processes: forked by the web engine's zygote (a child of the app), they keep its command
// line, so they are the app's descendants two or more levels down.
function rendererPids(appPid) {
  const parents = new Map();
  const renderers = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
      if (readFileSync(`/proc/${entry}/cmdline`, 'utf8').includes('QtWebEngineProcess')) renderers.push(Number(entry));
    } catch { /* gone meanwhile */ }
  }
  const below = (pid) => {
    if (parents.get(pid) === appPid) return false;
    for (let p = parents.get(pid); p; p = parents.get(p)) if (p === appPid) return true;
    return false;
  };
  return renderers.filter(below);
}

export { rendererPids };
