// Entry of the file-shelf window's page.
import * as bridge from './ui/shellBridge.js?v=16';
import { createShelfPage } from './shelf/shelfPage.js';

const page = createShelfPage({ bridge });
page.start();
