// The species renderer contract for the frog (engine_speciesContract.mjs).
import { speciesContract } from './engine_speciesContract.mjs';

await speciesContract('frog');
