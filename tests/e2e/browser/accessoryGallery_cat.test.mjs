// The accessory gallery's checks on the cat (tests/e2e/lib/accessoryGallery.mjs); its goldens have a file of
// their own.
import { accessoryGallery } from '../lib/accessoryGallery.mjs';

accessoryGallery('cat', { part: 'checks' });
