// The pet page's configuration schema: defaults, timing tables, keyboard tables, skins and presets.
export * from './defaultPetConfig.js?v=1';
export * from './petTimingTables.js?v=1';
export * from './petSkins.js?v=1';
export * from './petPresets.js?v=1';
