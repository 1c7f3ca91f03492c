// Entry of the pet page.
import { createPetPage } from './desktop/petPageHost.js?v=1';
import { notesStore, attachNotesHub } from './desktop/notesHookup.js';
import { invoke, listen, emitTo, isShellDesktop } from './ui/shellBridge.js?v=16';

const petPage = createPetPage({ stores: { notes: notesStore } });
petPage.boot().then(() => {
  if (isShellDesktop()) return attachNotesHub(petPage, { invoke, listen, emitTo }).start();
  return null;
}).catch((error) => {
  console.error('pet page boot failed', error);
});
