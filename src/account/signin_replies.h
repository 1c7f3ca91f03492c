// The records of the sign-in and profile replies: null counts as missing (except "ok"), unknown keys
// are skipped, and a repeat, a wrong kind or a missing "ok" makes the reply unreadable.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "account/account_records.h"

namespace pawvella {

// POST "/v1/auth/send-code".
struct SendCodeApiResp {
  bool ok = false;
  std::optional<std::string> email;
  std::optional<uint64_t> cooldown_seconds;
  std::optional<uint64_t> expires_in;
  std::optional<std::string> dev_code;
  std::optional<std::string> message;
};

// POST "/v1/auth/verify-code" and "/v1/auth/login-password".
struct VerifyCodeApiResp {
  bool ok = false;
  std::optional<std::string> code;
  std::optional<std::string> email;
  std::optional<uint64_t> cooldown_seconds;
  std::optional<std::string> dev_code;
  std::optional<std::string> session_token;
  std::optional<AccountUser> user;
  std::optional<std::string> message;
};

// POST "/v1/auth/set-password" and PATCH "/v1/auth/profile".
struct ProfileApiResp {
  bool ok = false;
  std::optional<AccountUser> user;
  std::optional<std::string> message;
};

std::optional<SendCodeApiResp> read_send_code_reply(const nlohmann::json& value);
std::optional<VerifyCodeApiResp> read_verify_code_reply(const nlohmann::json& value);
std::optional<ProfileApiResp> read_profile_reply(const nlohmann::json& value);

}  // namespace pawvella
