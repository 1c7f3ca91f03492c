// The species' own head, face and neck items of the head module: [id, build(h, anims), crown, scale mode, mount].
import * as C from './catHeadItems.js?v=1';
import * as S from './speciesHeadItems.js?v=1';

const hat = (id, fn, mode = 'bottom') => [id, (h, a) => fn(h, a), true, mode, 'head'];
const face = (id, fn) => [id, (h, a) => fn(h, a), false, 'center', 'head'];
const neck = (id, fn) => [id, (h, a) => fn(h, a), false, 'bodyWrap', 'neck'];

const SPECIES_HEAD_ITEMS = Object.freeze({
  cat: [
    ['fish_snack', (h, a) => C.buildCatFishSnack(h, a), false, 'bottom', 'head'],
    neck('bell_collar', C.buildCatBellCollar), neck('winter_scarf', C.buildCatWinterScarf),
    hat('wizard_hat', C.buildCatWizardHat), hat('cat_teacup_hat', C.buildCatTeacupHat),
  ],
  capybara: [
    hat('mini_orange', S.buildCapybaraOrange), hat('onsen_towel', S.buildCapybaraOnsenTowel), hat('head_sprout', S.buildCapybaraSprout),
    hat('bamboo_hat', S.buildCapybaraBambooHat, 'headWrap'),
  ],
  frog: [
    hat('lotus_leaf', S.buildFrogLotusLeaf), neck('travel_bandana', S.buildFrogTravelBandana), hat('lotus_flower', S.buildFrogLotusFlower),
    hat('frog_crown', S.buildFrogCrown),
  ],
  spider: [
    face('gold_monocle', S.buildSpiderGoldMonocle), hat('mini_pumpkin', S.buildSpiderMiniPumpkin), hat('spider_twintails', S.buildSpiderTwintails),
    hat('web_crown', S.buildSpiderWebCrown),
  ],
  corgi: [
    face('bone_snack', S.buildCorgiBoneSnack), neck('plaid_bowtie', S.buildCorgiPlaidBowtie), hat('toast_frame', S.buildCorgiToastFrame, 'headWrap'),
    hat('detective_hat', S.buildCorgiDetectiveHat),
  ],
  hamster: [
    hat('strawberry_hat', S.buildHamsterStrawberryHat), hat('chef_hat', S.buildHamsterChefHat),
    hat('sunflower_hood', S.buildHamsterSunflowerHood, 'center'),
  ],
  chinchilla: [
    hat('chinchilla_sprout', S.buildChinchillaSprout), hat('chinchilla_mushroom_hat', S.buildChinchillaMushroomHat),
    hat('chinchilla_acorn_beret', S.buildChinchillaAcornBeret),
  ],
  sheep: [hat('sheep_cloud_clip', S.buildSheepCloudClip), hat('sheep_pink_beret', S.buildSheepPinkBeret), hat('sheep_star_crown', S.buildSheepStarCrown)],
});

const CAT_WINTER_SCARF_SPEC = C.CAT_WINTER_SCARF_SPEC;
const computeCatWinterScarfTailRotations = C.computeCatWinterScarfTailRotations;

export { SPECIES_HEAD_ITEMS, CAT_WINTER_SCARF_SPEC, computeCatWinterScarfTailRotations };
