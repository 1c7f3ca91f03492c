// The pet's edge dock asked for by actions: undocking before an action the docked pet refuses, and the dock
// toggle, whose failure leaves the page with the dock state the native side still reports.

// `deps`: invoke(command, args) (a promise), docked(), applyDock(answer {docked, edge}).
function createDockActions(deps) {
  const ask = (command, args) => Promise.resolve().then(() => deps.invoke(command, args)).then((v) => v, () => null);
  const isAnswer = (v) => !!v && typeof v === 'object' && typeof v.docked === 'boolean';

  // Undocked on the page at once, so that what follows is not refused; the window follows through the
  // native side, whose answer is adopted when it comes. Answers whether the pet was docked.
  function undockFirst() {
    if (!deps.docked()) return false;
    deps.applyDock({ docked: false, edge: null });
    ask('undock_pet').then((answer) => { if (isAnswer(answer)) deps.applyDock(answer); });
    return true;
  }

  // Docks or undocks; answers the state applied, or null when nothing could be learnt.
  async function toggleEdgeDock(edge = null) {
    const answer = await ask('toggle_edge_dock', { edge: typeof edge === 'string' ? edge : null });
    if (isAnswer(answer)) {
      deps.applyDock(answer);
      return answer;
    }
    const reported = await ask('get_dock_state');
    if (!isAnswer(reported)) return null;
    deps.applyDock(reported);
    return reported;
  }

  return { undockFirst, toggleEdgeDock };
}

export { createDockActions };
