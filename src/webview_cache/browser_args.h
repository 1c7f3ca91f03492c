// The fixed browser arguments every web view of the app runs with.
#pragma once

#include <string_view>

namespace pawvella {

// Keep pages rendering and ticking while hidden or covered, allow sound without a gesture, and turn off
// browser features the pages never use.
inline constexpr std::string_view kWebviewBrowserArgs =
    "--autoplay-policy=no-user-gesture-required --disable-backgrounding-occluded-windows "
    "--disable-renderer-backgrounding --disable-background-networking --disable-component-update "
    "--disable-domain-reliability --disable-extensions --disable-sync --disable-default-apps "
    "--disable-speech-api --disk-cache-size=1 --media-cache-size=1 "
    "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection,Translate,OptimizationHints,MediaRouter,"
    "BackForwardCache,Prerender2,AutofillServerCommunication,InterestFeedContentSuggestions,PaintHolding,"
    "CalculateNativeWinOcclusion,ElasticOverscroll";

// Engine-wide memory settings, after the fixed arguments: the audio process ends 5 s after its last stream
// closed, and page content is rastered in the page process (on software GL the GPU path holds a raster
// context of ~15 MB).
inline constexpr std::string_view kEngineMemoryArgs =
    "--audio-service-quit-timeout-ms=5000 --disable-gpu-rasterization";

}  // namespace pawvella
