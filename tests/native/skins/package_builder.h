// Test-only builder of signed skin and keyboard packages from the cases of
// tests/fixtures/skins/package_cases.json (the Node twin is tests/pages/skins/packageBuilder.mjs).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace pawvella::testing {

// The whole fixture document.
const nlohmann::ordered_json& package_cases();
std::string test_public_key_hex();

// The file bytes of one case, and the key text it is parsed with.
std::string build_package(const nlohmann::ordered_json& row);
std::string case_key(const nlohmann::ordered_json& row);

// A case row built from scratch: kind "skin" or "keyboard", with payload overrides and tampering.
nlohmann::ordered_json package_row(const std::string& kind, uint32_t schema_version,
                                   nlohmann::ordered_json payload = nlohmann::ordered_json::object(),
                                   nlohmann::ordered_json tamper = nlohmann::ordered_json::object());
// A package of `kind` with the given id, schema version and payload overrides.
std::string package_file(const std::string& kind, const std::string& id, uint32_t schema_version,
                         nlohmann::ordered_json extra = nlohmann::ordered_json::object());
std::string b64(const std::string& bytes);
// The raw ids of a skin or keyboard list, in list order.
std::vector<std::string> raw_ids(const nlohmann::ordered_json& list);

// A PNG header of `total` bytes declaring width x height.
std::string png_bytes(uint32_t width, uint32_t height, size_t total = 34);

}  // namespace pawvella::testing
