// The package key in force: PAWVELLA_PACKAGE_PUBKEY when it holds a usable key, else the build's.
#include <gtest/gtest.h>

#include <cstdlib>

#include "package_builder.h"
#include "skins/package_key.h"

namespace pawvella {
namespace {

TEST(PackageKeySetting, UsableKeysOnly) {
  const std::string test_key = testing::test_public_key_hex();
  const struct {
    const char* name;
    const char* value;  // null: unset
    std::string want;
  } cases[] = {
      {"unset", nullptr, kPackagePublicKeyHex},
      {"empty", "", kPackagePublicKeyHex},
      {"the test pair", test_key.c_str(), test_key},
      {"too short", "abcd", kPackagePublicKeyHex},
      {"not hexadecimal", "zz89f3882a5fc35c93456667c3f22fe98c4367dd96ca4ed15f85c7687d1ca8ff", kPackagePublicKeyHex},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.value)
      ::setenv("PAWVELLA_PACKAGE_PUBKEY", c.value, 1);
    else
      ::unsetenv("PAWVELLA_PACKAGE_PUBKEY");
    EXPECT_EQ(package_public_key_hex(), c.want);
  }
  ::unsetenv("PAWVELLA_PACKAGE_PUBKEY");
}

}  // namespace
}  // namespace pawvella
