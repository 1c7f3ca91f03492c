// The account commands of the pages: sign-in by e-mail code or password, password and profile changes,
// signed-in devices and sign-out. Each answers its JSON value or the error text the page shows.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "account/account_manager.h"
#include "account/api_client.h"
#include "account/signin_replies.h"
#include "account/sync_run_result.h"
#include "commands/command_outcome.h"

namespace pawvella {

inline constexpr const char* kDeviceLabel = "Windows";  // the wire value every desktop sends
inline constexpr const char* kClientType = "desktop";
inline constexpr const char* kNewDeviceMarker = "__PV_NEW_DEVICE_OTP__:";
inline constexpr const char* kNewDeviceCode = "NEW_DEVICE_OTP_REQUIRED";
inline constexpr const char* kLoginNotice = "登录成功，星星与小游戏进度已自动同步；云端已有装扮/设置备份，可随时手动拉取";

inline constexpr const char* kInvalidEmailText = "请输入有效的邮箱地址";
inline constexpr const char* kInvalidCodeText = "请输入 6 位数字验证码";
inline constexpr const char* kSendCodeFailedText = "发送验证码失败，请稍后重试";
inline constexpr const char* kVerifyCodeFailedText = "验证码校验失败，请重试";
inline constexpr const char* kNoTokenText = "服务器未返回有效登录凭证";
inline constexpr const char* kNoUserText = "服务器未返回用户信息";
inline constexpr const char* kMissingCredentialsText = "请输入邮箱和密码";
inline constexpr const char* kPasswordRefusedText = "邮箱或密码不正确，请重试";
inline constexpr const char* kNewDeviceDefaultMessage = "检测到新设备登录，已向邮箱发送 6 位安全验证码";
inline constexpr const char* kSetPasswordFailedText = "设置密码失败，请稍后重试";
inline constexpr const char* kUpdateProfileFailedText = "更新账号资料失败，请稍后重试";
inline constexpr const char* kListSessionsFailedText = "获取登录设备列表失败";
inline constexpr const char* kRevokeSessionFailedText = "移除设备失败";

// What the bodies work with; the binding fills it from the app, tests from their own parts.
struct AccountCommandContext {
  const ApiClient& client;
  AccountManager& manager;
  AccountPublisher& publisher;
  std::string device_hash;
  // The first full sync after a sign-in.
  std::function<SyncRunOutcome()> run_sync;
};

CommandOutcome account_send_otp(const AccountCommandContext& context, const std::string& email);
CommandOutcome account_verify_otp(const AccountCommandContext& context, const std::string& email,
                                  const std::string& code);
CommandOutcome account_login_password(const AccountCommandContext& context, const std::string& email,
                                      const std::string& password);
// Stores the session of an accepted sign-in reply, announces it and runs the first sync.
SyncRunOutcome complete_login(const AccountCommandContext& context, VerifyCodeApiResp reply);

CommandOutcome account_set_password(const AccountCommandContext& context, const std::string& new_password,
                                    const std::optional<std::string>& current_password);
CommandOutcome account_update_profile(const AccountCommandContext& context,
                                      const std::optional<std::string>& display_name,
                                      const std::optional<std::string>& avatar_color);

CommandOutcome account_list_sessions(const AccountCommandContext& context);
CommandOutcome account_revoke_session(const AccountCommandContext& context, const std::optional<std::string>& session_id,
                                      bool revoke_others);
CommandOutcome account_logout(const AccountCommandContext& context);

// The answer of a command that failed or succeeded with a `SyncRunResult`.
CommandOutcome sync_outcome(SyncRunOutcome outcome);

}  // namespace pawvella
