// The pose gallery of the chinchilla (tests/e2e/lib/poseGallery.mjs).
import { poseGallery } from '../lib/poseGallery.mjs';

poseGallery('chinchilla');
