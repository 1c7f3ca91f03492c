// Entry of the shop window: builds the page and starts it; `ready` settles once its listeners are on.
import './ui/desktopHardening.js?v=1';  // first: the page guard
import { createShopPage } from './shop/shopPage.js?v=1';

const shopPage = createShopPage();
const ready = shopPage.start();
window.pawvellaShop = { ctx: shopPage.ctx, render: shopPage.render, ready };

export { shopPage, ready };
