// Where the keyboard plaza panel joins the shop page. The panel's controller registers itself here with
// the operations the page calls; until one is registered the page hides the plaza's entry points inside the
// shell (its container `kb-plaza-modal` stays empty) and opens the gallery page standalone.
let panel = null;

// `controller`: {open(tab), close(), isOpen(), rerender(), syncCloudKeyboards(button)}.
function registerKeyboardPlaza(controller) {
  const needed = ['open', 'close', 'isOpen', 'rerender', 'syncCloudKeyboards'];
  const missing = needed.filter((k) => !controller || typeof controller[k] !== 'function');
  if (missing.length > 0) throw new Error(`keyboard plaza lacks ${missing.join(', ')}`);
  panel = controller;
}

const plazaSlot = {
  has: () => panel !== null,
  open: (tab = 'browse') => { if (panel) panel.open(tab); },
  close: () => { if (panel) panel.close(); },
  isOpen: () => !!(panel && panel.isOpen()),
  rerender: () => { if (panel && panel.isOpen()) panel.rerender(); },
  syncCloudKeyboards: (button) => (panel ? panel.syncCloudKeyboards(button) : Promise.resolve(null)),
};

export { plazaSlot, registerKeyboardPlaza };
