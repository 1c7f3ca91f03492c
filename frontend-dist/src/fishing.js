// Entry of the fishing window: builds the card and exports it, so tests can read its live session.
import { createFishingPage } from './fishing/page.js?v=1';

const fishingPage = createFishingPage();
const ready = fishingPage.start();
const { session } = fishingPage;

export { fishingPage, session, ready };
