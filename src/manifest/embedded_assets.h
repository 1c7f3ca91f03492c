// The asset tables generated at build time.
#pragma once

#include "manifest/asset_table.h"

namespace pawvella {

// Every file of the page folder.
const AssetTable& page_assets();

#ifdef PAWVELLA_TEST_HOOKS
// Test builds only: the fixture pages the end-to-end tests load in the real app.
const AssetTable& fixture_assets();
#endif

}  // namespace pawvella
