// The pose gallery of the spider (tests/e2e/lib/poseGallery.mjs).
import { poseGallery } from '../lib/poseGallery.mjs';

poseGallery('spider');
