function mountBodyShopAccessories() {}
function buildStandaloneBodyAccessory() { return null; }
export { mountBodyShopAccessories, buildStandaloneBodyAccessory };
