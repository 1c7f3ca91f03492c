// Every sound of the application, synthesised with WebAudio; importing it sets the idle suspend to 3000 ms.
import { configureAudioIdleSuspendMs } from './sound/audioContextCore.js?v=1';

export * from './sound/audioContextCore.js?v=1';
export * from './sound/keySoundPresets.js?v=1';
export * from './sound/desktopAndSpeciesSfx.js?v=1';
export * from './sound/minigameAndRecycleSfx.js?v=1';

configureAudioIdleSuspendMs(3000);
