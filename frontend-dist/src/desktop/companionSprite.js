// The pet's pixel sprite for the fishing window: captured from the renderer when the outfit changed, sent with
// "fishing-pet-sprite-updated", and kept for the state broadcasts.

const CAPTURE_DELAY_MS = 150;
const RETRY_MS = 420;
const SPRITE_SIZE = Object.freeze({ maxW: 26, maxH: 28 });

// `deps`: renderer(), emitTo(label, event, payload), timers, outfitKey() (skin, revision, slots, colours, scales,
// materials), fishingOpen(), log(text).
function createCompanionSprite(deps) {
  const st = { sprite: null, key: null, timer: null, busy: false };

  function send(sprite) {
    Promise.resolve(deps.emitTo('fishing', 'fishing-pet-sprite-updated', sprite)).catch(() => {});
  }

  async function capture(retried = false) {
    st.timer = null;
    const r = deps.renderer();
    if (!r || typeof r.capturePixelCompanionSprite !== 'function' || st.busy) return null;
    const key = deps.outfitKey();
    if (key === st.key && st.sprite) {
      send(st.sprite);
      return st.sprite;
    }
    st.busy = true;
    let sprite = null;
    try {
      sprite = await r.capturePixelCompanionSprite(SPRITE_SIZE);
    } catch (error) {
      deps.log(`companionSprite: capture failed (${error && error.message ? error.message : error})`);
    }
    st.busy = false;
    if (!sprite) {
      if (!retried && deps.fishingOpen()) st.timer = deps.timers.setTimeout(() => capture(true), RETRY_MS);
      return null;
    }
    st.sprite = sprite;
    st.key = key;
    send(sprite);
    return sprite;
  }

  // A capture `ms` later, unless one is already waiting.
  function captureSoon(ms = CAPTURE_DELAY_MS) {
    if (st.timer) return;
    st.timer = deps.timers.setTimeout(() => capture(false), ms);
  }

  // After a state broadcast to the fishing window: a new capture when the outfit changed or none exists.
  function afterFishingBroadcast() {
    if (!st.sprite || deps.outfitKey() !== st.key) captureSoon(CAPTURE_DELAY_MS);
  }

  return { capture, captureSoon, afterFishingBroadcast, get sprite() { return st.sprite; } };
}

export { createCompanionSprite, SPRITE_SIZE };
