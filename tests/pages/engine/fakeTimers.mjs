// A fake clock with timers and animation frames for the pacer tests.

function createFakeLoop() {
  let time = 0;
  let nextId = 1;
  const timers = new Map();
  const frames = new Map();
  let frameRequests = 0;
  const loop = {
    now: () => time,
    setTimeout(cb, ms) {
      const id = nextId++;
      timers.set(id, { cb, at: time + ms, ms });
      return id;
    },
    clearTimeout(id) {
      timers.delete(id);
    },
    requestAnimationFrame(cb) {
      frameRequests += 1;
      const id = nextId++;
      frames.set(id, cb);
      return id;
    },
    cancelAnimationFrame(id) {
      frames.delete(id);
    },
    timerDelays: () => [...timers.values()].map((t) => t.ms),
    pendingFrames: () => frames.size,
    // Every animation frame asked for so far, cancelled ones included.
    frameRequests: () => frameRequests,
    // Moves time forward, firing due timers in order.
    advance(ms) {
      const end = time + ms;
      for (;;) {
        const due = [...timers.entries()].filter(([, t]) => t.at <= end).sort((a, b) => a[1].at - b[1].at)[0];
        if (!due) break;
        timers.delete(due[0]);
        time = due[1].at;
        due[1].cb();
      }
      time = end;
    },
    // Runs the pending animation frames once, at the current time.
    frame() {
      const list = [...frames.values()];
      frames.clear();
      for (const cb of list) cb(time);
      return list.length;
    },
  };
  return loop;
}

export { createFakeLoop };
