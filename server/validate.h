// Checks and normal forms of the texts clients send.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace pawvella::server {

// Trimmed of Unicode white space and fully lower-cased (as the app does); none unless valid UTF-8 of 5 to 254 bytes with
// one "@" between a local part and a domain and no control characters or invisible marks.
[[nodiscard]] std::optional<std::string> normalize_email(std::string_view text);
// Trimmed, control characters removed.
[[nodiscard]] std::string clean_label(std::string_view text);
// Trimmed, control characters and invisible marks (below) removed: safe to show beside other text. Empty
// for text that is not valid UTF-8.
[[nodiscard]] std::string strip_hidden(std::string_view text);
// True when the text holds a character that shows nothing but changes how its neighbours read: zero-width
// characters and joiners, direction marks, embeddings, overrides and isolates, invisible operators and the
// byte-order mark. Texts that are not valid UTF-8 count as holding one.
[[nodiscard]] bool has_invisible_marks(std::string_view text);
[[nodiscard]] size_t count_chars(std::string_view utf8);
[[nodiscard]] bool is_valid_utf8(std::string_view bytes);
// Cuts to at most max characters on a character boundary.
[[nodiscard]] std::string cut_chars(std::string_view utf8, size_t max);
[[nodiscard]] std::string_view trim_white(std::string_view text);

// An avatar token: optional species prefix, then #rrggbb; lower-cased. None when it does not match.
[[nodiscard]] std::optional<std::string> normalize_avatar_color(std::string_view text);
[[nodiscard]] bool is_device_hash(std::string_view text);
[[nodiscard]] bool is_sign_in_code(std::string_view text);
[[nodiscard]] bool is_skin_id(std::string_view text);
// A market work id: 1 to 64 of A-Z, a-z, 0-9, "_" and "-".
[[nodiscard]] bool is_work_id(std::string_view text);
[[nodiscard]] bool is_client_type(std::string_view text);

}  // namespace pawvella::server
