// Entry of the quick-menu window: builds the card and exports it, so tests can read its state.
import './ui/desktopHardening.js?v=1';  // first: the page guard
import { createQuickMenuPage } from './quickMenu/page.js?v=1';

const quickMenuPage = createQuickMenuPage();
const ready = quickMenuPage.start();

export { quickMenuPage, ready };
