// Entry of the rhythm window: builds the card and exports it with its audio engine for tests.
import { createRhythmPage } from './rhythm/page.js?v=1';

const rhythmPage = createRhythmPage();
const ready = rhythmPage.start();
const audioEngine = rhythmPage.engine;

export { rhythmPage, audioEngine, ready };
