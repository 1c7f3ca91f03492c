// Wires the recycle side of file drags into the pet page: the overlay, the drop flow, the pose and prop
// runtime of the renderers, and the settings, dock and pass-through changes that end a session.
import { createFileRecycleUi } from '../ui/fileRecycleUi.js?v=1';
import { createRecycleDropFlow } from '../ui/recycleDropFlow.js?v=1';
import { registerRecycleRuntime } from '../engine/recycleRuntimeBridge.js?v=1';
import * as recycleProp3D from '../engine/recycleProp3D.js?v=1';

const STYLE_HREF = 'src/styles/file-recycle.css?v=1';
const FLAG_KEYS = ['fileRecycleEnabled', 'fileShelfEnabled', 'shelfTopEdgeReveal'];

function ensureStyleSheet(doc) {
  if (!doc || !doc.head || doc.querySelector(`link[data-pavo-recycle-style]`)) return;
  const link = doc.createElement('link');
  link.rel = 'stylesheet';
  link.href = STYLE_HREF;
  link.dataset.pavoRecycleStyle = '';
  doc.head.append(link);
}

// What a settings change means for a running drag session: [sync the flags, reset the session].
function recycleSettingsEffect(changed, next) {
  const keys = new Set(changed);
  const c = next || {};
  const sync = FLAG_KEYS.some((k) => keys.has(k));
  const bothOff = c.fileRecycleEnabled === false && c.fileShelfEnabled === false;
  const reset = (sync && bothOff) || (keys.has('lockClickThrough') && Boolean(c.lockClickThrough))
    || (keys.has('streamCaptureMode') && Boolean(c.streamCaptureMode));
  return { sync, reset };
}

/**
 * options: doc, host (element the overlay lives in), invoke, inShell, getConfig, getStateMachine, getPetNormBounds,
 * isGamePassthrough, isEdgeDocked, isMinigameMuted, wake, getSpecies, onLocalSound, recordActivity, shelf,
 * onHitLayout (interactive flag), log.
 */
function createFileRecycleWiring(options) {
  const o = options || {};
  const log = o.log || ((m) => console.warn(m));
  registerRecycleRuntime(recycleProp3D);
  ensureStyleSheet(o.doc);
  const ui = createFileRecycleUi(o.host, {
    getPetNormBounds: () => (o.getPetNormBounds ? o.getPetNormBounds() : null),
    onLayoutChange: (interactive) => o.onHitLayout && o.onHitLayout(interactive),
  });
  if (!ui) log('fileRecycleWiring: no overlay host, drops on the pet show no cues or cards');
  let warnedActivity = false;
  const flow = createRecycleDropFlow({
    invoke: o.invoke, inShell: o.inShell, getConfig: o.getConfig, getStateMachine: o.getStateMachine,
    isGamePassthrough: o.isGamePassthrough, isEdgeDocked: o.isEdgeDocked, isMinigameMuted: o.isMinigameMuted,
    ui, wakeRender: o.wake, getSpecies: o.getSpecies, onLocalSound: o.onLocalSound, shelf: o.shelf || null,
    recordActivity: (type, count) => {
      if (typeof o.recordActivity === 'function') o.recordActivity(type, count);
      else if (!warnedActivity) {
        warnedActivity = true;
        log('fileRecycleWiring: no activity recorder, recycled files are not counted');
      }
    },
  });
  return {
    ui, flow,
    listeners: [['pet-file-drag', (p) => flow.handlePetFileDragEvent(p)]],
    // The shown card as a client box of a window of width × height, for the window's hit rectangles.
    hitBoxes(width, height) {
      const r = flow.getHitRect();
      return r ? [{ left: r.x * width, top: r.y * height, width: r.width * width, height: r.height * height }] : [];
    },
    onSettingsChanged(changed, next) {
      const { sync, reset } = recycleSettingsEffect(changed, next);
      if (reset) flow.resetSession();
      if (sync) flow.syncFlagsToBackend();
    },
    onDockChanged(docked) {
      if (docked) flow.resetSession();
    },
    onPassthroughChanged(active) {
      if (active) flow.resetSession();
    },
  };
}

export { createFileRecycleWiring, recycleSettingsEffect };
