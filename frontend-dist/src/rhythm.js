// Entry of the rhythm window: builds the card and exports it with its audio engine for tests.
import './ui/desktopHardening.js?v=1';  // first: the page guard
import { createRhythmPage } from './rhythm/page.js?v=1';

const rhythmPage = createRhythmPage();
const ready = rhythmPage.start();
const audioEngine = rhythmPage.engine;

export { rhythmPage, audioEngine, ready };
