/*
 * Keeps the signed-in session in memory with a copy in a file, and announces changes to it.
 * Readers copy the session under a shared lock on session_mutex_. Writers hold save_mutex_ for the
 * whole save, write or remove the file first, and take session_mutex_ exclusively just for the
 * swap in memory; the order is save_mutex_ before session_mutex_. Announcements are sent after
 * those locks are released, because they read the status again.
 */
#include "account/account_manager.h"

#include <system_error>

#include "account/session_file.h"
#include "state_store/state_files.h"
#include "util/atomic_file.h"

namespace pawvella {

// `secrets` must not be null. The protector is built from the member, since the parameter has been
// moved from by then; this relies on secrets_ being declared before protector_.
AccountManager::AccountManager(std::optional<std::filesystem::path> session_path, std::shared_ptr<SecretStore> secrets,
                               std::optional<PersistedAccountSession> session)
    : session_path_(std::move(session_path)),
      secrets_(std::move(secrets)),
      protector_(*secrets_),
      session_(std::move(session)) {}

std::variant<PersistedAccountSession, std::string> AccountManager::current_session_token(
    const std::string& signed_out_text) const {
  std::shared_lock lock(session_mutex_);
  if (!session_) return signed_out_text;
  return *session_;
}

bool AccountManager::is_session_current(const std::string& token) const {
  std::shared_lock lock(session_mutex_);
  return session_ && session_->session_token.size() == token.size() && session_->session_token == token;
}

bool AccountManager::signed_in() const {
  std::shared_lock lock(session_mutex_);
  return session_.has_value();
}

void AccountManager::set_last_notice(std::optional<std::string> notice) {
  std::unique_lock lock(notice_mutex_);
  last_notice_ = std::move(notice);
}

AccountStatus AccountManager::account_get_status() const {
  std::optional<PersistedAccountSession> session;
  {
    // Session and notice are copied under separate locks, one after the other, so the two may come
    // from slightly different moments.
    std::shared_lock lock(session_mutex_);
    session = session_;
  }
  std::optional<std::string> notice;
  {
    std::shared_lock lock(notice_mutex_);
    notice = last_notice_;
  }
  return make_account_status(session, std::move(notice));
}

// The caller holds save_mutex_ and must not hold session_mutex_, which is locked here and is not
// recursive.
std::optional<std::string> AccountManager::save_locked(std::optional<PersistedAccountSession> session) {
  if (!session) {
    if (session_path_) {
      std::error_code ignored;
      std::filesystem::remove(*session_path_, ignored);
    }
    std::unique_lock lock(session_mutex_);
    session_.reset();
    return std::nullopt;
  }
  if (session_path_) {
    // Formatting or writing can fail; both return before session_ is touched, so the previous
    // session stays in use.
    auto formatted = format_session_file(*session, protector_);
    if (!formatted.text) return kSessionSerializeFailedPrefix + formatted.error;
    if (auto error = write_file_locked(*session_path_, *formatted.text)) return error;
  }
  std::unique_lock lock(session_mutex_);
  session_ = std::move(session);
  return std::nullopt;
}

std::optional<std::string> AccountManager::save_account_session(std::optional<PersistedAccountSession> session) {
  std::lock_guard save(save_mutex_);
  return save_locked(std::move(session));
}

SessionUpdate AccountManager::update_session_if_current(const std::string& token,
                                                        const std::function<void(PersistedAccountSession&)>& change) {
  // `change` edits a copy while save_mutex_ is held, so it must not call a saving method of this
  // manager. If "a" was the token when the work began and a new sign-in has stored "b", nothing is
  // changed and kSessionChanged is returned.
  std::lock_guard save(save_mutex_);
  std::optional<PersistedAccountSession> stored;
  {
    std::shared_lock lock(session_mutex_);
    if (session_ && session_->session_token == token) stored = session_;
  }
  if (!stored) return {SessionUpdateKind::kSessionChanged, {}};
  change(*stored);
  if (auto error = save_locked(std::move(stored))) return {SessionUpdateKind::kFailed, std::move(*error)};
  return {};
}

void AccountManager::emit_account_updated(AccountPublisher& publisher) const {
  publisher.emit_to_all(kAccountUpdatedEvent, account_status_json(account_get_status()));
  publisher.emit_custom_skins_updated();
  publisher.refresh_tray();
}

std::string AccountManager::invalidate_session(AccountPublisher& publisher) {
  (void)save_account_session(std::nullopt);
  emit_account_updated(publisher);
  return kSessionExpiredText;
}

std::optional<std::string> AccountManager::invalidate_session_if_current(const std::string& token,
                                                                         AccountPublisher& publisher) {
  {
    // Check and removal share one hold of save_mutex_; otherwise a sign-in saved between them
    // would be wiped. save_locked is used because save_account_session would lock the same mutex
    // again.
    std::lock_guard save(save_mutex_);
    if (!is_session_current(token)) return std::nullopt;
    (void)save_locked(std::nullopt);
  }
  emit_account_updated(publisher);
  return kSessionExpiredText;
}

std::shared_ptr<AccountManager> init_account_manager(std::optional<std::filesystem::path> data_dir,
                                                     std::shared_ptr<SecretStore> secrets) {
  if (!data_dir) return std::make_shared<AccountManager>(std::nullopt, std::move(secrets), std::nullopt);
  auto path = *data_dir / kSessionFileName;
  std::optional<LoadedSession> loaded;
  // The file must be read before the next statement moves `secrets` away.
  if (auto text = read_file(path, kMaxSessionFileBytes)) loaded = read_session_file(*text, TokenProtector(*secrets));
  auto manager = std::make_shared<AccountManager>(path, std::move(secrets),
                                                  loaded ? std::optional(loaded->session) : std::nullopt);
  // A failure here is ignored: the session stays loaded and the old file waits for the next save.
  if (loaded && loaded->token_was_clear) (void)manager->save_account_session(loaded->session);
  return manager;
}

}  // namespace pawvella
