/*
 * Cleans a reason in a fixed order: UTF-8 is repaired first because the byte scan relies on
 * well-formed sequences, and trimming precedes the cut so that outer white space does not use up
 * the limit.
 */
#include "webview_cache/recovery_text.h"

#include "util/utf8_text.h"

namespace pawvella {

std::string clean_reason(std::string_view text, size_t max_chars) {
  const std::string valid = replace_invalid_utf8(text);
  std::string kept;
  for (size_t i = 0; i < valid.size(); ++i) {
    const auto byte = static_cast<unsigned char>(valid[i]);
    if (byte < 0x20 || byte == 0x7F) continue;
    // C1 controls are U+0080..U+009F, encoded as C2 80..C2 9F.
    if (byte == 0xC2 && i + 1 < valid.size() && static_cast<unsigned char>(valid[i + 1]) <= 0x9F) {
      // Skips the second byte too, which would otherwise remain as a stray continuation byte.
      ++i;
      continue;
    }
    kept += valid[i];
  }
  return std::string(take_scalars(trim_unicode(kept), max_chars));
}

}  // namespace pawvella
