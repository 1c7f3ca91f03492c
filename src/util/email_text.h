// The one normal form of an e-mail address, shared by the app and the server: Unicode white space
// trimmed at both ends, then the full Unicode lower-case mapping.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pawvella {

// Inner blanks stay and nothing is checked; the result may be longer than the input ("İ" becomes
// "i" and a combining dot). None when the text is not valid UTF-8.
std::optional<std::string> normalize_email_text(std::string_view text);

}  // namespace pawvella
