// The pose gallery of the sheep (tests/e2e/lib/poseGallery.mjs).
import { poseGallery } from '../lib/poseGallery.mjs';

poseGallery('sheep');
