// The pose gallery of the corgi (tests/e2e/lib/poseGallery.mjs).
import { poseGallery } from '../lib/poseGallery.mjs';

poseGallery('corgi');
