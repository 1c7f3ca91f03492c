// A purchase in the pet window is answered only once its save settled. A refused write undoes that purchase
// alone in the live state (the price back, the ids out, the slots back), stores the result, and lets the
// windows redraw the truth.
import { revertShopChange } from '../engine/shopEconomy.js?v=1';

// `host`: shop(), setShop(state), save(force, options) → promise of true when stored, broadcast({force}).
async function commitShopChange(host, before, after, saveOptions = {}) {
  const landed = await Promise.resolve()
    .then(() => host.save(false, saveOptions))
    .then((stored) => stored !== false, () => false);
  if (landed) return true;
  host.setShop(revertShopChange(host.shop(), before, after));
  Promise.resolve().then(() => host.save(false, { skipCloudSync: true })).catch(() => {});
  host.broadcast({ force: true });
  return false;
}

export { commitShopChange };
