// Desktop pins of library items: set one pin on the server, then bring the local stores in line.
#pragma once

#include <string_view>

#include "account/market/library_sync.h"

namespace pawvella {

inline constexpr const char* kSkinIdInvalidText = "皮肤 ID 无效";
inline constexpr const char* kPinChangeFailedText = "切换桌面皮肤槽位失败";

// `pinned` is the state wanted. The id is checked before the library lock is taken; the lock is held
// across the PATCH and the full library sync that follows it.
LibraryResult toggle_cloud_skin_pin(const MarketContext& context, std::string_view skin_id, bool pinned);

}  // namespace pawvella
