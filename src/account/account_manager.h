// The one in-memory owner of the signed-in state, its session file and its change notices.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "account/account_records.h"
#include "account/account_status.h"
#include "account/token_protector.h"
#include "platform/secret_store.h"

namespace pawvella {

inline constexpr const char* kAccountUpdatedEvent = "account-updated";
inline constexpr const char* kSessionExpiredText = "登录状态已过期或已被其他设备下线，请重新登录";
inline constexpr const char* kSessionSerializeFailedPrefix = "序列化账号会话失败：";

// Where account changes are announced: the windows, the skin list and the tray.
class AccountPublisher {
 public:
  virtual ~AccountPublisher() = default;
  // To every window; a failed emit is dropped.
  virtual void emit_to_all(const std::string& event, const nlohmann::ordered_json& payload) = 0;
  // Sends the custom skin list again; does nothing when no skin store is registered.
  virtual void emit_custom_skins_updated() = 0;
  virtual void refresh_tray() = 0;
};

// The outcome of a change made for a session that may have been replaced meanwhile.
enum class SessionUpdateKind {
  kStored,          // the change was saved
  kSessionChanged,  // another session (or none) is stored now: nothing was written
  kFailed,          // the save failed; `error` says why
};

struct SessionUpdate {
  SessionUpdateKind kind = SessionUpdateKind::kStored;
  std::string error;
};

class AccountManager {
 public:
  // `session_path` none keeps the session in memory only.
  AccountManager(std::optional<std::filesystem::path> session_path, std::shared_ptr<SecretStore> secrets,
                 std::optional<PersistedAccountSession> session);

  const std::optional<std::filesystem::path>& session_path() const { return session_path_; }

  // A copy of the stored session, or `signed_out_text` when nobody is signed in.
  std::variant<PersistedAccountSession, std::string> current_session_token(const std::string& signed_out_text) const;
  bool is_session_current(const std::string& token) const;
  bool signed_in() const;
  void set_last_notice(std::optional<std::string> notice);
  AccountStatus account_get_status() const;

  // Stores the session (writes the file first, then swaps) or, with none, the signed-out state.
  // Whole saves are serialised, so the file and memory always hold the same record.
  [[nodiscard]] std::optional<std::string> save_account_session(std::optional<PersistedAccountSession> session);

  // Applies `change` to the stored session and saves it, only while `token` is still the stored one.
  [[nodiscard]] SessionUpdate update_session_if_current(const std::string& token,
                                                        const std::function<void(PersistedAccountSession&)>& change);

  void emit_account_updated(AccountPublisher& publisher) const;
  // Signs out, announces it, and answers the expiry text (as the operation's error).
  std::string invalidate_session(AccountPublisher& publisher);
  // The same, only while `token` is still stored: none, and nothing done, when another session (or
  // none) is stored now, so a sign-in that landed meanwhile is kept.
  std::optional<std::string> invalidate_session_if_current(const std::string& token, AccountPublisher& publisher);

  // Held for a whole sync run, preferences upload or pull; always taken before `library_lock`.
  std::mutex& sync_run_lock() { return sync_run_lock_; }
  std::mutex& library_lock() { return library_lock_; }

 private:
  std::optional<std::string> save_locked(std::optional<PersistedAccountSession> session);

  const std::optional<std::filesystem::path> session_path_;
  std::shared_ptr<SecretStore> secrets_;
  TokenProtector protector_;
  mutable std::shared_mutex session_mutex_;
  std::optional<PersistedAccountSession> session_;
  mutable std::shared_mutex notice_mutex_;
  std::optional<std::string> last_notice_;
  std::mutex save_mutex_;
  std::mutex sync_run_lock_;
  std::mutex library_lock_;
};

// Loads "account_session.json" from `data_dir` (none: memory only) and builds the manager. Never fails:
// any problem with the file means starting signed out, with the file untouched. A token found in clear
// is saved again, protected.
std::shared_ptr<AccountManager> init_account_manager(std::optional<std::filesystem::path> data_dir,
                                                     std::shared_ptr<SecretStore> secrets);

}  // namespace pawvella
