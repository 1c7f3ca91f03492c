// The accessory gallery on the chinchilla (tests/e2e/lib/accessoryGallery.mjs).
import { accessoryGallery } from '../lib/accessoryGallery.mjs';

accessoryGallery('chinchilla');
