// Entry of the restaurant window: builds the card and exports it, so tests can read its live session.
import './ui/desktopHardening.js?v=1';  // first: the page guard
import { createRestaurantPage } from './restaurant/page.js?v=1';

const restaurantPage = createRestaurantPage();
const ready = restaurantPage.start();

export { restaurantPage, ready };
