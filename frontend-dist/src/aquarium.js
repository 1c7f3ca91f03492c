// Entry of the aquarium window: builds the page and exports it for tests.
import './ui/desktopHardening.js?v=1';  // first: the page guard
import { createAquariumPage } from './aquarium/page.js?v=1';

const aquariumPage = createAquariumPage();
const ready = aquariumPage.start();

export { aquariumPage, ready };
