#include <cstdlib>
#include <variant>

#include "skins/package_codec.h"
#include "skins/package_key.h"
#include "util/log.h"

namespace pawvella {

std::string package_public_key_hex() {
  const char* setting = std::getenv("PAWVELLA_PACKAGE_PUBKEY");
  if (!setting || !*setting) return kPackagePublicKeyHex;
  if (std::holds_alternative<packages::PublicKey>(packages::parse_public_key_hex(setting))) return setting;
  log_line("PAWVELLA_PACKAGE_PUBKEY is ignored: it is not 64 hexadecimal digits of a usable key");
  return kPackagePublicKeyHex;
}

}  // namespace pawvella
