// The accessory gallery's goldens on the cat (tests/e2e/lib/accessoryGallery.mjs).
import { accessoryGallery } from '../lib/accessoryGallery.mjs';

accessoryGallery('cat', { part: 'goldens' });
