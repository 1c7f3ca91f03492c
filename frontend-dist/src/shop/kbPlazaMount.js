// Joins the keyboard plaza panel to the shop page inside the shell: the page's keyboards, equipping,
// renders and toasts, and the star syncs a paid buy waits for. The panel's module is loaded and the panel
// built on first use, or once the page is idle after its first frame.
import { listen } from '../ui/shellBridge.js?v=16';
import { registerKeyboardPlaza } from './plazaSlot.js?v=1';
import { productSiteBase } from './styleSections.js?v=1';
import { lazyController } from './afterFrame.js?v=1';

const STAR_SYNC_BOUND_MS = 10000;
// The pet page answers a manual sync started within 1.5 s of the last one as throttled, without syncing.
const THROTTLED_RETRY_MS = 1600;

function mountKbPlaza(ctx) {
  const waiting = new Set();
  listen('stars-sync-result', (e) => {
    const result = e && 'payload' in e ? e.payload : e;
    for (const waiter of [...waiting]) waiter(result);
  });

  // One star sync of the pet window, its answer or null once `until` passed.
  function syncOnce(source, until) {
    return new Promise((resolve) => {
      let timer = null;
      const finish = (result) => {
        if (!waiting.has(waiter)) return;
        waiting.delete(waiter);
        ctx.win.clearTimeout(timer);
        resolve(result);
      };
      const waiter = (result) => { if (result && result.source === source) finish(result); };
      waiting.add(waiter);
      timer = ctx.win.setTimeout(() => finish(null), Math.max(0, until - Date.now()));
      ctx.emit('pet-action', { action: 'sync_stars', manual: true, source }).then((sent) => { if (!sent) finish(null); });
    });
  }

  // Flushes the shop and syncs it, within 10 s in all.
  async function starSync(source) {
    const until = Date.now() + STAR_SYNC_BOUND_MS;
    const first = await syncOnce(source, until);
    if (!first || !first.throttled || Date.now() + THROTTLED_RETRY_MS >= until) return first;
    await new Promise((r) => ctx.win.setTimeout(r, THROTTLED_RETRY_MS));
    return syncOnce(source, until);
  }

  // Closed until it is in: a close or a rerender then does nothing, unless an open waits for it.
  const controller = lazyController(() => import('./kbPlazaPanel.js?v=1').then((m) => m.createKbPlazaPanel({
    modal: ctx.$('kb-plaza-modal'),
    invoke: ctx.invoke,
    toast: (text) => ctx.toast.show(text),
    openLink: ctx.openLink,
    productSite: () => productSiteBase(ctx.state.config),
    getShop: () => ctx.state.shop,
    getEffectiveEquippedKeyboardId: () => ctx.styles.effectiveKeyboardId(),
    getCustomKeyboards: ctx.customKeyboards,
    reloadCustomKeyboards: () => ctx.styles.loadCustomKeyboards({ render: false }),
    equipCustomKeyboard: (kb) => ctx.styles.equipCustomKeyboard(kb.id),
    renderFull: () => ctx.render(true),
    starSync,
    holdSpending: ctx.holdSpending,
    timers: ctx.win,
  })), { answers: { isOpen: () => false }, idle: ['close', 'rerender'] });
  registerKeyboardPlaza(controller);
  return controller;
}

export { mountKbPlaza };
