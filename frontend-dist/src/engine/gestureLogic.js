// When a press on the pet becomes a drag, and which drag session a motion payload belongs to.

const GESTURE_DRAG_HOLD_MS = 110;
const GESTURE_DRAG_MOVE_PX = 4;
const GESTURE_DRAG_FAST_PX = 10;

function createGestureState(x, y, now, extra = {}) {
  return {
    startX: x, startY: y, lastX: x, lastY: y, anchorX: x, anchorY: y, startedAt: now, lastT: now,
    holdReady: false, isDragging: false, keyPressedCode: null, holdTimer: null, ...extra,
  };
}

function markGestureHoldReady(state, x, y) {
  if (state.holdReady) return;
  state.holdReady = true;
  state.anchorX = x;
  state.anchorY = y;
}

function shouldPromoteGestureToDrag(state, x, y, now) {
  state.lastX = x;
  state.lastY = y;
  state.lastT = now;
  if (state.isDragging) return false;
  const fromStart = Math.hypot(x - state.startX, y - state.startY);
  if (fromStart >= GESTURE_DRAG_FAST_PX) return true;
  if (state.holdReady) return Math.hypot(x - state.anchorX, y - state.anchorY) >= GESTURE_DRAG_MOVE_PX;
  if (now - state.startedAt < GESTURE_DRAG_HOLD_MS) return false;
  if (fromStart >= GESTURE_DRAG_MOVE_PX) return true;
  markGestureHoldReady(state, x, y);
  return false;
}

function shouldExecuteTapOnRelease(state, cancelled = false) {
  return !!state && !state.isDragging && !state.keyPressedCode && !cancelled;
}

// Keeps the page's drag sessions and a drag the native side started apart.
function createDragSessionCoordinator() {
  let counter = 0;
  let open = 0;
  let adopted = false;
  return {
    beginDrag() {
      counter += 1;
      open = counter;
      adopted = false;
      return open;
    },
    adoptNativeDrag() {
      if (open) return false;
      adopted = true;
      return true;
    },
    endDrag(sessionId) {
      if (!(sessionId > 0)) {
        adopted = false;
        return 0;
      }
      if (sessionId !== open) return 0;
      open = 0;
      return sessionId;
    },
    isActive: () => open > 0 || adopted,
    isNativeActive: () => adopted,
    getActiveSessionId: () => open,
  };
}

// "adopt", "motion", "end" or "ignore" for a "pet-drag-motion" payload.
function shouldApplyDragMotion(coordinator, payload) {
  const p = payload || {};
  const raw = p.sessionId !== undefined ? p.sessionId : p.session_id;
  const session = Number.isFinite(Number(raw)) && raw !== null && raw !== '' ? Number(raw) : 0;
  const open = coordinator.getActiveSessionId();
  const dragging = p.dragging !== false && p.active !== false;
  if (dragging) {
    if (!session) return open ? 'motion' : coordinator.isNativeActive() ? 'motion' : 'adopt';
    if (!open || session !== open) return 'ignore';
    return 'motion';
  }
  if (!session) return coordinator.isNativeActive() ? 'end' : 'ignore';
  if (!open || session !== open) return 'ignore';
  return 'end';
}

function shouldRecoverOrphanedDrag({ gesture, smDragging, rendererDragging, backendDragActive, nativeDragActive, buttonsReleased } = {}) {
  if (nativeDragActive) return false;
  const gestureDragging = !!(gesture && gesture.isDragging);
  if (!gestureDragging && !smDragging && !rendererDragging && !backendDragActive) return false;
  if (buttonsReleased) return true;
  return !(backendDragActive && gestureDragging);
}

export {
  GESTURE_DRAG_HOLD_MS, GESTURE_DRAG_MOVE_PX, GESTURE_DRAG_FAST_PX, createGestureState, markGestureHoldReady,
  shouldPromoteGestureToDrag, shouldExecuteTapOnRelease, createDragSessionCoordinator, shouldApplyDragMotion,
  shouldRecoverOrphanedDrag,
};
