// Entry of the aquarium window: builds the page and exports it for tests.
import { createAquariumPage } from './aquarium/page.js?v=1';

const aquariumPage = createAquariumPage();
const ready = aquariumPage.start();

export { aquariumPage, ready };
