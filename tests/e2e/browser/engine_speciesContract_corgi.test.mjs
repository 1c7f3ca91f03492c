// The species renderer contract for the corgi (engine_speciesContract.mjs).
import { speciesContract } from './engine_speciesContract.mjs';

await speciesContract('corgi');
