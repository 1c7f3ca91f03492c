// The companion manager as the snow page sees it, with no companions: every question answers
// "nothing here". The page uses it when told to run its snow alone (tests of the snow itself).
function createNullCompanionManager() {
  const none = () => ({ handled: false, sfxEvents: [] });
  return {
    setViewport() {},
    syncSettings() {},
    syncWalls() {},
    step() { return { sfxEvents: [] }; },
    shouldCapturePointer() { return false; },
    getActiveCursor() { return 'default'; },
    isPointerBusy() { return false; },
    isDragging() { return false; },
    beginHold: none,
    updatePointer: none,
    endPointer: none,
    triggerDoubleClick: none,
    triggerRightClick: none,
    hitTest() { return null; },
    handleCursorHover() { return false; },
    spawnSweeperOnClear() { return { spawned: false, count: 0 }; },
    clearDynamicProps() {},
    hasRenderables() { return false; },
    getRenderState() { return null; },
  };
}

export { createNullCompanionManager };
