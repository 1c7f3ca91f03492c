// The cloud library sync: every pinned skin and keyboard installed locally in its current version, every
// local market copy no longer pinned removed, and the whole library answered.
#pragma once

#include <string>
#include <set>
#include <variant>
#include <vector>

#include "account/market/market_context.h"
#include "account/market/market_records.h"

namespace pawvella {

inline constexpr const char* kLibraryFetchFailedText = "拉取云端皮肤库失败";
// The pages did not make up the whole library (a page short, a cursor missing, more entries than the total).
inline constexpr const char* kLibraryIncompleteText = "云端作品库未能完整读取，本地作品未做改动，请稍后重试";
inline constexpr const char* kLibrarySessionCancelledText = "登录会话已变更，已取消本次云端皮肤同步";
inline constexpr const char* kLibrarySkinAbortedText = "登录会话已变更，已中止本次云端皮肤同步";
inline constexpr const char* kLibraryWorkAbortedText = "登录会话已变更，已中止本次云端作品同步";
// A package whose payload names another work or version than its library item.
inline constexpr const char* kPackageMismatchText = "作品包与云端库条目不符（作品 ID 或版本不同）";

using LibraryResult = std::variant<CloudLibraryReply, std::string>;

// The valid ids of the pinned items.
std::set<std::string> pinned_item_id_set(const std::vector<CloudMarketSkinItem>& items);
void collect_pinned_item_ids(const std::vector<CloudMarketSkinItem>& items, std::set<std::string>& into);

// One run; the caller holds the library lock.
LibraryResult sync_cloud_skins(const MarketContext& context);
// Waits for the library lock, runs, releases it.
LibraryResult sync_cloud_skins_task(const MarketContext& context);

}  // namespace pawvella
