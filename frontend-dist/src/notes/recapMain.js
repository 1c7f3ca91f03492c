// Entry of recap.html.
import '../ui/desktopHardening.js?v=1';  // first: the page guard
import { createRecapPage } from './recapPage.js';

createRecapPage().start().catch((err) => console.warn('recapMain: start failed', err));
