// The accessory gallery on the sheep (tests/e2e/lib/accessoryGallery.mjs).
import { accessoryGallery } from '../lib/accessoryGallery.mjs';

accessoryGallery('sheep');
