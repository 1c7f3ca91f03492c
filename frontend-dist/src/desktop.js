// Entry of the pet page.
import './ui/desktopHardening.js?v=1';  // first: the page guard
import { createPetPage } from './desktop/petPageHost.js?v=1';
import { notesStore, attachNotesHub } from './desktop/notesHookup.js';
import { invoke, listen, emitTo, isShellDesktop } from './ui/shellBridge.js?v=16';

const petPage = createPetPage({ stores: { notes: notesStore } });
petPage.boot().then(() => {
  if (!isShellDesktop()) return null;
  const hub = attachNotesHub(petPage, { invoke, listen, emitTo });
  return hub.start().then(() => petPage.attachNotes(hub));
  return null;
}).catch((error) => {
  console.error('pet page boot failed', error);
});
