#include "util/email_text.h"

#include <unicode/ustring.h>

#include <vector>

#include "util/utf8_text.h"

namespace pawvella {

std::optional<std::string> normalize_email_text(std::string_view text) {
  if (!is_valid_utf8(text)) return std::nullopt;
  const std::string_view trimmed = trim_unicode(text);
  if (trimmed.empty()) return std::string();

  UErrorCode status = U_ZERO_ERROR;
  int32_t wide_length = 0;
  u_strFromUTF8(nullptr, 0, &wide_length, trimmed.data(), static_cast<int32_t>(trimmed.size()), &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::nullopt;
  std::vector<UChar> wide(static_cast<size_t>(wide_length) + 1);
  status = U_ZERO_ERROR;
  u_strFromUTF8(wide.data(), static_cast<int32_t>(wide.size()), &wide_length, trimmed.data(),
                static_cast<int32_t>(trimmed.size()), &status);
  if (U_FAILURE(status)) return std::nullopt;

  // The root locale: no Turkish or Lithuanian special cases, the same result on every machine.
  std::vector<UChar> lower(wide.size() * 3 + 1);
  status = U_ZERO_ERROR;
  int32_t lower_length = u_strToLower(lower.data(), static_cast<int32_t>(lower.size()), wide.data(), wide_length, "", &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    lower.resize(static_cast<size_t>(lower_length) + 1);
    status = U_ZERO_ERROR;
    lower_length = u_strToLower(lower.data(), static_cast<int32_t>(lower.size()), wide.data(), wide_length, "", &status);
  }
  if (U_FAILURE(status)) return std::nullopt;

  int32_t out_length = 0;
  status = U_ZERO_ERROR;
  u_strToUTF8(nullptr, 0, &out_length, lower.data(), lower_length, &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::nullopt;
  std::string out(static_cast<size_t>(out_length), '\0');
  status = U_ZERO_ERROR;
  u_strToUTF8(out.data(), out_length, &out_length, lower.data(), lower_length, &status);
  if (U_FAILURE(status)) return std::nullopt;
  return out;
}

}  // namespace pawvella
