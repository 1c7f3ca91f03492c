#include "manifest/context.h"

#include <gtest/gtest.h>

namespace pawvella {
namespace {

TEST(ManifestContext, CarriesIdentityPackageAndWindows) {
  const ManifestContext context = build_manifest_context_or_exit(app_identity().version);
  EXPECT_EQ(context.identity.product_name, "Pawvella");
  EXPECT_EQ(context.identity.identifier, "com.pawvella.desktop");
  EXPECT_EQ(context.package.version.to_string(), "2.0.0");
  EXPECT_EQ(context.package.description, "帕维 Pawvella · 极简 3D 桌面陪伴宠物");
  EXPECT_EQ(context.package.package_name, "tovalynx");
  EXPECT_EQ(context.package.authors, "Pawvella");
  EXPECT_EQ(context.windows.size(), 18u);
}

TEST(ManifestContextDeathTest, UnusableManifestExitsWith101) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(build_manifest_context_or_exit("2.0"), testing::ExitedWithCode(101),
              "\\[Pawvella\\] the generated application context panicked during its creation");
}

TEST(ManifestContext, BadVersionIsAnErrorText) {
  const auto built = build_manifest_context("two");
  ASSERT_TRUE(std::holds_alternative<std::string>(built));
  EXPECT_NE(std::get<std::string>(built).find("\"two\""), std::string::npos);
}

}  // namespace
}  // namespace pawvella
