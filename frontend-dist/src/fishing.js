// Entry of the fishing window: builds the card and exports it, so tests can read its live session.
import './ui/desktopHardening.js?v=1';  // first: the page guard
import { createFishingPage } from './fishing/page.js?v=1';

const fishingPage = createFishingPage();
const ready = fishingPage.start();
const { session } = fishingPage;

export { fishingPage, session, ready };
