// The pose gallery of the hamster (tests/e2e/lib/poseGallery.mjs).
import { poseGallery } from '../lib/poseGallery.mjs';

poseGallery('hamster');
