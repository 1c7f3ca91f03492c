// Entry of recap.html.
import { createRecapPage } from './recapPage.js';

createRecapPage().start().catch((err) => console.warn('recapMain: start failed', err));
