#include "manifest/identity.h"

namespace pawvella {

const AppIdentity& app_identity() {
  static constexpr AppIdentity kIdentity{"Pawvella", "2.0.0", "com.pawvella.desktop"};
  return kIdentity;
}

const PackageInfoTexts& package_info_texts() {
  static constexpr PackageInfoTexts kPackage{
      "Pawvella", "2.0.0", "Pawvella", "帕维 Pawvella · 极简 3D 桌面陪伴宠物", "tovalynx"};
  return kPackage;
}

}  // namespace pawvella
