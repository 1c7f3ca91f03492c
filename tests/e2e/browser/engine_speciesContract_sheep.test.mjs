// The species renderer contract for the sheep (engine_speciesContract.mjs).
import { speciesContract } from './engine_speciesContract.mjs';

await speciesContract('sheep');
