// The accessory gallery on the capybara (tests/e2e/lib/accessoryGallery.mjs).
import { accessoryGallery } from '../lib/accessoryGallery.mjs';

accessoryGallery('capybara');
