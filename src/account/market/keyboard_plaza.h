// The keyboard plaza: one page of the public feed (signed in or not), and getting one keyboard into the
// cloud library, a desktop slot and the local keyboard store.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "account/market/market_context.h"
#include "account/market/market_records.h"

namespace pawvella {

inline constexpr const char* kFeedFailedText = "拉取键盘广场列表失败，请稍后重试";
inline constexpr const char* kWorkIdInvalidText = "键盘作品 ID 无效";
inline constexpr const char* kAcquireSignedOutText = "请先登录帕维账号后再获取广场键盘";
inline constexpr const char* kAcquireFailedText = "获取广场键盘失败，请稍后重试";
inline constexpr const char* kAcquireSessionChangedText = "登录会话已变更，请重试";
inline constexpr const char* kPackageRefusedText = "已领养到云端，但下载键盘包失败，请点击「同步云端」重试";
inline constexpr const char* kInstallSessionChangedText = "登录会话已变更，已取消本地安装";
inline constexpr const char* kNotKeyboardText = "该作品不是键盘包，无法安装到创意键盘";
inline constexpr const char* kKeyboardStoreMissingText = "本地键盘库不可用，请重启帕维后重试";
inline constexpr const char* kKeyboardWrongWorkText = "键盘包不属于这件广场作品，已拒绝安装";

inline constexpr const char* kAcquiredSlotFullText =
    "已领养存入云端键盘库！当前桌面槽位已满，请先在「我的云端键盘」移出一把后再装到桌面";
inline constexpr const char* kAcquiredOwnedText = "已同步安装到桌面创意键盘";
inline constexpr const char* kAcquiredFreeText = "已免费装到本地创意键盘！";

inline constexpr size_t kFeedSearchChars = 48;
inline constexpr uint32_t kFeedMaxPage = 50;

// "/v1/market/skins?kind=keyboard&sort=…&page=…&limit=24[&q=…]".
std::string build_keyboard_feed_path(const std::optional<std::string>& sort, const std::optional<std::string>& q,
                                     std::optional<uint32_t> page);

std::variant<MarketKeyboardPage, std::string> list_market_keyboards(const MarketContext& context,
                                                                    const std::optional<std::string>& sort,
                                                                    const std::optional<std::string>& q,
                                                                    std::optional<uint32_t> page);

// The id is checked before the library lock, which is then held for every request and the install.
std::variant<MarketAcquireReply, std::string> acquire_market_keyboard(const MarketContext& context,
                                                                      std::string_view skin_id);

}  // namespace pawvella
