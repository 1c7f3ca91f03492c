// The fishing game's drawing layer, in one module: sprites, the lakeside, fish, the aquarium and rods.
export { preloadFishingArtPack, getFishingBaitPixelUrl, getFishingBaitImage, getSpriteSourceSize, onSpriteReady, BAIT_SPRITE_IDS, spriteUrl } from './fishingArt/spriteStore.js?v=5';
export { drawArtLakeside, setLiveCompanionSprite, getLiveCompanionSprite, resolveLakesideTimeOfDay, resolveCompanionSpecies, LAKESIDE_TIME_PHASES, PIXEL_LAKE_W, PIXEL_LAKE_H, bobberTarget } from './fishingArt/lakeside.js?v=5';
export { drawArtFish, renderArtFishCardDataUrl, bakeSkinnedSpriteFrames, RIG_FRAME_COUNT, RIG_PAD_PX } from './fishingArt/fishSprites.js?v=5';
export { resolveSwimStyle, getSwimCycleHz, NEVER_TURN_STYLES, STRONG_BOB_STYLES } from './fishingArt/swimStyles.js?v=5';
export { applyShinyPixelTransform, applySilhouette, PRISM_ROD_COLORS, ENCHANT_TIP_COLORS, ENCHANT_CROWN_COLORS } from './fishingArt/pixelPrimitives.js?v=5';
export { resolveTankThemeForTime, drawAquariumBackdrop, drawAquariumForeground, fishTopLimit, rippleSurfaceY } from './fishingArt/aquariumBackdrop.js?v=5';
export { drawArtWorkshopRodStage, PART_BOXES } from './fishingArt/workshopRodStage.js?v=5';
export { drawArtFishingRodPreview } from './fishingArt/rodPreview.js?v=5';
