const HOOD_FAMILY = [];
HOOD_FAMILY.preview = () => null;
export { HOOD_FAMILY };
