// Entry of the pet page.
import { createPetPage } from './desktop/petPageHost.js?v=1';

const petPage = createPetPage();
petPage.boot().catch((error) => {
  console.error('pet page boot failed', error);
});
