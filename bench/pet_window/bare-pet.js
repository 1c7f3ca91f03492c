// The baseline of the pet benchmark: the pet's state machine and cat renderer, with the pet's own frame
// pacer, on a bare page. `startBare(config)` builds them from the pet's live settings; `__bare.frames`
// counts drawn frames.
import { PetStateMachine } from '/src/engine/stateMachine.js?v=1';
import { LiquidBlackCatRenderer } from '/src/engine/liquidCatRenderer.js?v=1';

window.__bare = { frames: 0, sm: null, renderer: null };
window.startBare = (config) => {
  const sm = new PetStateMachine({ ...config }, {}, performance.now());
  const renderer = new LiquidBlackCatRenderer(document.getElementById('stage'), sm, { ...config }, {});
  const draw = renderer._draw.bind(renderer);
  renderer._draw = (F) => { window.__bare.frames += 1; return draw(F); };
  Object.assign(window.__bare, { sm, renderer });
  return true;
};
window.__bareReady = true;
