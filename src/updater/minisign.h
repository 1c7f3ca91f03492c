// minisign signatures: the public key and signature texts, the prehashed ("ED") and legacy ("Ed")
// forms, the global signature over the trusted comment, and the signed version.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "manifest/semver.h"

namespace pawvella {

// Verifies `data` against the Base64 public-key text and the Base64 signature text. The trusted
// comment must carry "version:X" equal to `announced`: a signature without it could hand an older
// release to a newer announcement. The answer is the failure text, or nothing.
std::optional<std::string> verify_minisign(std::string_view data, std::string_view pubkey_base64,
                                           std::string_view signature_base64, const SemVer& announced);

}  // namespace pawvella
