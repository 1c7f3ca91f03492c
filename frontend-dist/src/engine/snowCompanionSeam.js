// The companion manager as the snow page sees it, with no companions: every question answers
// "nothing here", so the page runs its snow alone until the companions are built.
function createNullCompanionManager() {
  const none = { handled: false, sfx: [] };
  return {
    setViewport() {},
    syncSettings() {},
    syncWalls() {},
    step() { return []; },
    shouldCapturePointer() { return false; },
    getActiveCursor() { return 'default'; },
    isPointerBusy() { return false; },
    isDraggingSomething() { return false; },
    beginHold() { return none; },
    updatePointer() { return []; },
    endPointer() { return []; },
    triggerDoubleClick() { return none; },
    triggerRightClick() { return none; },
    hitTest() { return null; },
    handleCursorHover() { return []; },
    spawnSweeperOnClear() { return false; },
    clearDynamicProps() {},
    hasRenderables() { return false; },
  };
}

export { createNullCompanionManager };
