// What a sync run, upload or pull works with; the app fills it from its shared states, tests from their
// own parts.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "account/account_manager.h"
#include "account/api_client.h"
#include "account/sync_run_result.h"

namespace pawvella {

class CustomSkinStore;
class StateStore;

struct SyncContext {
  const ApiClient& client;
  AccountManager& manager;
  AccountPublisher& publisher;
  const StateStore* store = nullptr;  // none: no state file is read or written
  CustomSkinStore* skins = nullptr;   // none: the skin step does nothing
  std::string device_hash;
  // The cloud library step; empty while nothing provides it.
  std::function<void()> library_sync;
  // Milliseconds since the Unix epoch (0 before it).
  std::function<uint64_t()> now_ms;

  uint64_t now_milliseconds() const;
  uint64_t now_seconds() const { return now_milliseconds() / 1000; }
};

namespace sync {

// One request of cloud sync with the session token; `fits` says whether a parsed answer fits, and with
// `strict_keys` a key given twice anywhere in the answer makes it unreadable.
ApiRequest sync_request(HttpMethod method, std::string path, const std::string& token,
                        std::function<bool(const nlohmann::json&)> fits, std::chrono::milliseconds timeout,
                        bool strict_keys);

// Compact text with members sorted; none when a string is not valid UTF-8.
std::optional<std::string> state_text(const nlohmann::json& value);
// The value as the pages receive it (members in the same sorted order).
nlohmann::ordered_json event_payload(const nlohmann::json& value);

}  // namespace sync

// The cloud skin backup step; true when a local copy was removed or stored.
bool sync_skins(const SyncContext& context, const std::string& token);

// Stores the run-owned fields of `copy` (cursor when given, lastSyncAt, the cloud summary) while `token` is
// still stored; its user only while the stored user is still `start_user`.
SessionUpdate store_run_session(const SyncContext& context, const std::string& token, const AccountUser& start_user,
                                const PersistedAccountSession& copy, const std::optional<SyncCursor>& cursor,
                                bool stamp_sync_time = true);

// The full sync run under `sync_run_lock`.
SyncRunOutcome run_account_sync(const SyncContext& context);

inline constexpr const char* kUploadNothingChosenText = "请至少勾选一项要上传的内容（装饰穿戴或设置配置）";
inline constexpr const char* kPullNothingChosenText = "请至少勾选一项要拉取的内容（装饰穿戴或设置配置）";

SyncRunOutcome account_upload_preferences(const SyncContext& context, bool include_cosmetics, bool include_settings);
SyncRunOutcome account_pull_preferences(const SyncContext& context, bool include_cosmetics, bool include_settings);

}  // namespace pawvella
