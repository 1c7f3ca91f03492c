// The accessory gallery on the corgi (tests/e2e/lib/accessoryGallery.mjs).
import { accessoryGallery } from '../lib/accessoryGallery.mjs';

accessoryGallery('corgi');
