// The session file "account_session.json": its reading rules and its exact layout.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "account/account_records.h"
#include "account/token_protector.h"

namespace pawvella {

inline constexpr const char* kSessionFileName = "account_session.json";
inline constexpr size_t kMaxSessionFileBytes = 1024 * 1024;

struct LoadedSession {
  PersistedAccountSession session;
  bool token_was_clear = false;  // the file held "sessionToken": save it again, protected
};

// None for every file that means starting signed out (unreadable, unopenable token, blank token or id).
std::optional<LoadedSession> read_session_file(std::string_view text, const TokenProtector& protector);

struct FormattedSession {
  std::optional<std::string> text;  // the file text, with the token protected
  std::string error;                // else the failure's own text
};

FormattedSession format_session_file(const PersistedAccountSession& session, const TokenProtector& protector);

// True when the UTF-8 text holds a character that is not Unicode white space.
bool has_visible_character(std::string_view text);

}  // namespace pawvella
