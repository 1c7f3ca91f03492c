// The shop window's page in the real app.
import { waitUntil } from './wait.mjs';

// Waits until the shop's page has started and drawn its first pet state.
function waitForShopFirstState(shop, timeoutMs = 20000) {
  return waitUntil(() => shop.evaluate(async () => {
    if (!window.pawvellaShop) return false;
    await window.pawvellaShop.ready;
    return window.pawvellaShop.ctx.view.firstStateSeen;
  }).catch(() => false), { timeoutMs, what: 'the first state in the shop' });
}

export { waitForShopFirstState };
