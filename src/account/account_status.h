// The account state as the pages see it, and the cloud summary records of "/v1/auth/me".
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "account/account_records.h"

namespace pawvella {

struct AccountStatus {
  bool authenticated = false;
  std::optional<AccountUser> user;
  uint64_t last_sync_at = 0;
  uint64_t last_revision = 0;
  CloudProgress cloud;
  std::optional<std::string> last_notice;
};

AccountStatus make_account_status(const std::optional<PersistedAccountSession>& session,
                                  std::optional<std::string> notice);
nlohmann::ordered_json account_status_json(const AccountStatus& status);
// The compact text, keys in their fixed order.
std::string account_status_to_json(const AccountStatus& status);

// The reply of GET "/v1/auth/me".
struct AuthMeApiResp {
  bool ok = false;
  bool authenticated = false;
  std::optional<AccountUser> user;
  std::optional<CloudProgress> cloud_summary;
};

std::optional<CloudProgress> read_cloud_summary(const nlohmann::json& value);
std::optional<AuthMeApiResp> read_auth_me_reply(const nlohmann::json& value);

}  // namespace pawvella
