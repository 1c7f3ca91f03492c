#include <cstdlib>
#include <variant>

#include "skins/package_codec.h"
#include "skins/package_key.h"
#include "util/log.h"

namespace pawvella {

std::string package_public_key_hex() {
#ifdef PAWVELLA_TEST_HOOKS
  // Test builds only: whoever sets a user's environment must not make a package pass as official.
  const char* setting = std::getenv("PAWVELLA_PACKAGE_PUBKEY");
  if (!setting || !*setting) return kPackagePublicKeyHex;
  if (std::holds_alternative<packages::PublicKey>(packages::parse_public_key_hex(setting))) return setting;
  log_line("PAWVELLA_PACKAGE_PUBKEY is ignored: it is not 64 hexadecimal digits of a usable key");
#endif
  return kPackagePublicKeyHex;
}

}  // namespace pawvella
