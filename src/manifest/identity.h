// Who the application is: names, version, identifier and package information.
#pragma once

#include <string_view>

namespace pawvella {

struct AppIdentity {
  std::string_view product_name;
  std::string_view version;
  std::string_view identifier;
};

struct PackageInfoTexts {
  std::string_view name;
  std::string_view version;
  std::string_view authors;
  std::string_view description;
  std::string_view package_name;
};

const AppIdentity& app_identity();
const PackageInfoTexts& package_info_texts();

}  // namespace pawvella
