// Entry of the file-shelf window's page.
import './ui/desktopHardening.js?v=1';  // first: the page guard
import * as bridge from './ui/shellBridge.js?v=16';
import { createShelfPage } from './shelf/shelfPage.js';

const page = createShelfPage({ bridge });
page.start();
