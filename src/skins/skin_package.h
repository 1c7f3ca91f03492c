// The signed skin package (".pavoskin"): envelope, payload, verification and the record pages see.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "skins/package_codec.h"

namespace pawvella {

inline constexpr size_t kMaxSkinFileBytes = 4'194'304;
inline constexpr size_t kMaxSkinTextureTextBytes = 2'097'184;
inline constexpr size_t kMaxSkinTextureBytes = 1'572'864;
inline constexpr uint32_t kMaxSkinTexturePixels = 1024;
inline constexpr const char* kSkinFormatTag = "pawvella-skin";

struct SkinTexture {
  const char* key;    // member of `assets`
  const char* label;  // name in messages
  const char* slot;   // name in inspection answers
};
inline constexpr std::array<SkinTexture, 6> kSkinTextures = {{
    {"headPngB64", "头部", "head"},
    {"bodyPngB64", "身体", "body"},
    {"tailPngB64", "尾巴", "tail"},
    {"armLPngB64", "左前肢", "armL"},
    {"armRPngB64", "右前肢", "armR"},
    {"splootPngB64", "趴睡背部", "sploot"},
}};

struct SkinPayload {
  uint32_t v = 0;
  std::string id;
  uint32_t skin_version = 1;
  std::string species;
  std::string name;
  std::string author;
  std::string description;
  int64_t created_at = 0;
  std::optional<std::string> marketplace_skin_id;
  std::optional<std::string> author_user_id;
  bool allow_remix = false;
  nlohmann::json appearance;
  std::array<std::optional<std::string>, 6> textures;  // in the order of kSkinTextures
};

using SignedSkinEnvelope = packages::PackageEnvelope;

struct VerifiedSkinPackage {
  SignedSkinEnvelope envelope;
  SkinPayload payload;
  bool is_official = false;
  bool is_marketplace = false;
};

// The verified package, or the one message of the first failing check.
std::variant<VerifiedSkinPackage, std::string> parse_skin_package(std::string_view file, std::string_view public_key_hex);
bool is_valid_skin_id(std::string_view text);
std::optional<std::string> check_skin_texture_png(std::string_view label, std::string_view text);
// Pretty JSON (two-space indent), keys in envelope order, no trailing newline.
std::string serialize_skin_envelope(const SignedSkinEnvelope& envelope);
// The page record of a stored skin (compact JSON form: dump()); `stored_id` is its key in the store when
// that is not the package id (a market copy).
nlohmann::ordered_json build_custom_skin_info(const SkinPayload& payload, bool is_official, bool is_marketplace,
                                              uint64_t imported_at, std::string_view stored_id = {});

}  // namespace pawvella
