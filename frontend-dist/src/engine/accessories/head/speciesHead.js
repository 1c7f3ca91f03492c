// Species head items (filled below).
const SPECIES_HEAD_ITEMS = {};
const CAT_WINTER_SCARF_SPEC = null;
function computeCatWinterScarfTailRotations() { return null; }
export { SPECIES_HEAD_ITEMS, CAT_WINTER_SCARF_SPEC, computeCatWinterScarfTailRotations };
