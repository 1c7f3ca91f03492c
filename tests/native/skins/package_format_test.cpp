// Every validation message of both package formats, from the shared case table.
#include <gtest/gtest.h>

#include <sodium.h>

#include <cstdlib>
#include <fstream>

#include "package_builder.h"
#include "skins/keyboard_package.h"
#include "skins/package_codec.h"
#include "skins/skin_package.h"

namespace pawvella {
namespace {

using nlohmann::ordered_json;
using testing::build_package;
using testing::package_cases;
using testing::package_row;
using testing::test_public_key_hex;

// Builds package files from case rows or fixture text, runs them through the skin or keyboard
// parser and compares the refusal text, the parsed fields or the re-written envelope. A parser
// answers a variant whose string alternative is the refusal message, and the helper here turns
// that into an optional in which nullopt means accepted. Tests that need special contents pass
// member overrides to package_row before build_package makes the file. Most cases are checked with
// the fixed test key, while the shared table picks a key per row.
std::optional<std::string> parse_message(const std::string& kind, const std::string& file, const std::string& key) {
  if (kind == "skin") {
    auto result = parse_skin_package(file, key);
    if (auto* message = std::get_if<std::string>(&result)) return *message;
  } else {
    auto result = parse_keyboard_package(file, key);
    if (auto* message = std::get_if<std::string>(&result)) return *message;
  }
  return std::nullopt;
}

// Rows are told apart by their traced name, and a null "expect" means the parser must accept the
// package.
TEST(PackageFormat, EveryCaseGivesItsMessage) {
  for (const auto& row : package_cases()["cases"]) {
    SCOPED_TRACE(row["name"].get<std::string>());
    const std::string file = build_package(row);
    // Comparing the hash first separates a builder that drifted from a parser that answers
    // wrongly. It is an EXPECT, so the message is still checked when the bytes differ.
    EXPECT_EQ(packages::sha256_hex(file), row["sha256"].get<std::string>()) << "the Node twin builds other bytes";
    const auto message = parse_message(row["kind"].get<std::string>(), file, testing::case_key(row));
    if (row["expect"].is_null())
      EXPECT_EQ(message, std::nullopt);
    else
      EXPECT_EQ(message, row["expect"].get<std::string>());
  }
}

TEST(PackageFormat, ReadsTheKeyboardPackagesThePagesWrite) {
  // Without the variable the path is relative to the working directory, so the test must then run
  // from the source root.
  const char* root = std::getenv("PAWVELLA_SOURCE_DIR");
  std::ifstream in(std::string(root ? root : ".") + "/tests/fixtures/skins/page_keyboard_packages.json");
  ASSERT_TRUE(in) << "page_keyboard_packages.json not found";
  const auto fixture = ordered_json::parse(in);
  // An empty list would let the loop below pass without checking a single package.
  ASSERT_FALSE(fixture["cases"].empty());
  for (const auto& row : fixture["cases"]) {
    SCOPED_TRACE(row["name"].get<std::string>());
    auto result = parse_keyboard_package(row["file"].get<std::string>(), test_public_key_hex());
    if (auto* message = std::get_if<std::string>(&result)) {
      ADD_FAILURE() << *message;
      // The string alternative holds no package, so std::get below would throw and end the test;
      // skipping to the next row keeps the remaining cases running.
      continue;
    }
    const auto& parsed = std::get<ParsedKeyboardPackage>(result);
    const auto& want = row["expect"];
    EXPECT_EQ(parsed.schema_version, 2u);
    EXPECT_EQ(parsed.payload.id, want["id"].get<std::string>());
    EXPECT_EQ(parsed.payload.name, want["name"].get<std::string>());
    EXPECT_EQ(parsed.payload.author, want["author"].get<std::string>());
    EXPECT_EQ(parsed.payload.description, want["description"].get<std::string>());
    // The fixture's time is in milliseconds and the payload's in whole seconds: 1999 would become
    // 1.
    EXPECT_EQ(parsed.payload.created_at, row["now"].get<int64_t>() / 1000);
    EXPECT_TRUE(parsed.payload.appearance.is_object());
    // Slot 0 is the left image and slot 1 the right one; an absent image leaves its optional
    // empty.
    EXPECT_EQ(parsed.payload.images[0].has_value(), want["left"].get<bool>());
    EXPECT_EQ(parsed.payload.images[1].has_value(), want["right"].get<bool>());
  }
}

// Ties the test key to a known signature, so a wrong key or verifier shows up here and not as a
// puzzling refusal in the other tests.
TEST(PackageFormat, TestKeyMatchesThePublishedVector) {
  // RFC 8032 section 7.1, TEST 1: the signature of the empty message.
  const std::string signature_hex =
      "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24"
      "655141438e7a100b";
  std::string signature(64, '\0');
  // The 128 hexadecimal digits fill the 64-byte buffer exactly. With no end pointer passed, the
  // call also reports failure when it stops before the end of the text.
  ASSERT_EQ(sodium_hex2bin(reinterpret_cast<unsigned char*>(signature.data()), 64, signature_hex.data(),
                           signature_hex.size(), nullptr, nullptr, nullptr),
            0);
  auto key = packages::parse_public_key_hex(test_public_key_hex());
  ASSERT_TRUE(std::holds_alternative<packages::PublicKey>(key));
  // Both text arguments are empty, which must amount to the empty message of the vector. A prefix
  // or separator added before verifying would make this fail.
  EXPECT_TRUE(packages::verify_package_signature(std::get<packages::PublicKey>(key), signature, "", ""));
  // One flipped bit is enough to refuse: the first byte goes from e5 to e4.
  signature[0] ^= 1;
  EXPECT_FALSE(packages::verify_package_signature(std::get<packages::PublicKey>(key), signature, "", ""));
}

TEST(PackageFormat, NumbersOutOfRangeAreWrongTypes) {
  // "raw" is JSON source text, not a value, so 1.0 and 1 stay different; a null "expect" means the
  // package is accepted.
  struct Row {
    const char* name;
    const char* kind;
    const char* member;
    const char* raw;
    const char* expect;
  };
  // The rows sit on both sides of the limits: 9223372036854775807 is the largest signed 64-bit
  // value and passes, one more is refused, and 4294967296 is one past the largest unsigned 32-bit
  // value. A whole number spelled 1.0 is refused as well.
  const Row rows[] = {
      {"skin createdAt past i64", "skin", "createdAt", "9223372036854775808", "皮肤包配置数据损坏"},
      {"skin createdAt at i64 max", "skin", "createdAt", "9223372036854775807", nullptr},
      {"skin createdAt negative", "skin", "createdAt", "-5", nullptr},
      {"skin skinVersion past u32", "skin", "skinVersion", "4294967296", "皮肤包配置数据损坏"},
      {"keyboard keyboardVersion 1.0", "keyboard", "keyboardVersion", "1.0", "键盘包内容 JSON 格式无效"},
      {"keyboard allowRemix as text", "keyboard", "allowRemix", "\"yes\"", "键盘包内容 JSON 格式无效"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The member is appended as raw text (unsigned versions), so only its spelling decides.
    const std::string file = build_package(package_row(row.kind, 2, {{row.member, "$remove"}}));
    auto envelope = ordered_json::parse(file);
    auto payload = packages::decode_base64_url(envelope["payloadB64"].get<std::string>());
    ASSERT_TRUE(payload);
    // Cuts the closing brace and appends the member, so {"a":1} with createdAt -5 becomes
    // {"a":1,"createdAt":-5}. The member was removed from the row beforehand, or it would appear
    // twice, and the leading comma needs at least one other member in the payload.
    std::string text = payload->substr(0, payload->size() - 1) + ",\"" + row.member + "\":" + row.raw + "}";
    envelope["payloadB64"] = packages::encode_base64_url(text);
    const auto message = parse_message(row.kind, envelope.dump(), test_public_key_hex());
    EXPECT_EQ(message, row.expect ? std::optional<std::string>(row.expect) : std::nullopt);
  }
}

// Parses, writes and parses again. The second parse verifies the signature once more, so a writer
// that altered the signed payload text would be caught.
TEST(PackageFormat, EnvelopeRoundTripKeepsTheSignature) {
  const std::string file = build_package(package_row("skin", 4, {}, {{"payloadSuffixSigned", " "}}));
  auto first = parse_skin_package(file, test_public_key_hex());
  ASSERT_TRUE(std::holds_alternative<VerifiedSkinPackage>(first));
  const std::string written = serialize_skin_envelope(std::get<VerifiedSkinPackage>(first).envelope);
  // Fixes the written layout: two-space indentation and no newline at the end.
  EXPECT_EQ(written.substr(0, 2), "{\n");
  EXPECT_NE(written.find("\n  \"schemaVersion\": 4,\n"), std::string::npos);
  EXPECT_NE(written.back(), '\n');
  EXPECT_LT(written.find("\"format\""), written.find("\"sigB64\""));
  auto second = parse_skin_package(written, test_public_key_hex());
  ASSERT_TRUE(std::holds_alternative<VerifiedSkinPackage>(second));
  const auto& a = std::get<VerifiedSkinPackage>(first);
  const auto& b = std::get<VerifiedSkinPackage>(second);
  // The Base64 texts must match character for character. Decoding and re-encoding the payload JSON
  // could change its spacing and with it the signed bytes.
  EXPECT_EQ(a.envelope.payload_b64, b.envelope.payload_b64);
  EXPECT_EQ(a.envelope.sig_b64, b.envelope.sig_b64);
  EXPECT_EQ(a.payload.name, b.payload.name);
  EXPECT_TRUE(b.is_official);
}

// A version 2 package parses with an empty signature, and the writer keeps the member as an empty
// string instead of leaving it out.
TEST(PackageFormat, EmptySignatureIsWrittenForCommunityPackages) {
  auto parsed = parse_skin_package(build_package(package_row("skin", 2)), test_public_key_hex());
  ASSERT_TRUE(std::holds_alternative<VerifiedSkinPackage>(parsed));
  EXPECT_NE(serialize_skin_envelope(std::get<VerifiedSkinPackage>(parsed).envelope).find("\"sigB64\": \"\""),
            std::string::npos);
}

TEST(PackageFormat, SkinInfoHasThePageShape) {
  // The tail is given before the head on purpose, so that the slot order checked below can't come
  // from the input order.
  auto parsed = parse_skin_package(
      build_package(package_row("skin", 3, {{"assets", {{"tailPngB64", "$png:8x8"}, {"headPngB64", "$png:4x4"}}}})),
      test_public_key_hex());
  ASSERT_TRUE(std::holds_alternative<VerifiedSkinPackage>(parsed));
  const auto& package = std::get<VerifiedSkinPackage>(parsed);
  EXPECT_FALSE(package.is_official);
  EXPECT_TRUE(package.is_marketplace);
  // The flags and the time come from the caller, not from the payload: 42 must come back as
  // importedAt.
  const ordered_json info = build_custom_skin_info(package.payload, false, true, 42);
  std::vector<std::string> keys;
  for (const auto& [key, value] : info.items()) keys.push_back(key);
  // Comparing vectors checks the order of the keys as well as their names, which works because
  // ordered_json keeps insertion order.
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "rawId", "skinVersion", "species", "name", "author", "description",
                                            "createdAt", "importedAt", "isOfficial", "isMarketplace",
                                            "marketplaceSkinId", "allowRemix", "appearance", "assets"}));
  EXPECT_EQ(info["id"], "custom:mint-cat");
  EXPECT_EQ(info["importedAt"], 42);
  EXPECT_EQ(info["marketplaceSkinId"], "mk-1");
  std::vector<std::string> textures;
  for (const auto& [key, value] : info["assets"].items()) textures.push_back(key);
  EXPECT_EQ(textures, (std::vector<std::string>{"headPngB64", "tailPngB64"})) << "assets keep the slot order";
  // Without assets or a market id the keys are still there, as an empty object and a null, so a
  // reader of the info finds the same keys for both kinds.
  auto v2 = parse_skin_package(build_package(package_row("skin", 2, {{"assets", "$remove"}})), test_public_key_hex());
  ASSERT_TRUE(std::holds_alternative<VerifiedSkinPackage>(v2));
  const ordered_json community = build_custom_skin_info(std::get<VerifiedSkinPackage>(v2).payload, false, false, 0);
  EXPECT_EQ(community["assets"].dump(), "{}");
  EXPECT_TRUE(community["marketplaceSkinId"].is_null());
}

TEST(PackageFormat, KeyboardResultKeepsUntrimmedNameAndImages) {
  auto parsed = parse_keyboard_package(
      build_package(package_row("keyboard", 3, {{"name", " Clacky "}, {"assets", {{"rightAcrylicPngB64", "$data-png:9x9"}}}})),
      test_public_key_hex());
  ASSERT_TRUE(std::holds_alternative<ParsedKeyboardPackage>(parsed));
  const auto& package = std::get<ParsedKeyboardPackage>(parsed);
  EXPECT_EQ(package.schema_version, 3u);
  // The surrounding spaces survive parsing; code that wants a trimmed name has to trim it itself.
  EXPECT_EQ(package.payload.name, " Clacky ");
  EXPECT_EQ(package.payload.marketplace_id, "kb-1");
  EXPECT_FALSE(package.payload.images[0]);
  ASSERT_TRUE(package.payload.images[1]);
  // rfind with position 0 can match only at the start, so this tests for a prefix. The image keeps
  // its data URL header.
  EXPECT_EQ(package.payload.images[1]->rfind("data:image/png;base64,", 0), 0u);
}

TEST(PackageCodec, TrimsUnicodeWhiteSpaceOnly) {
  // Ideographic space, no-break space, tab and paragraph separator go from the ends, while the
  // space between the letters stays.
  EXPECT_EQ(packages::trim_unicode("\u3000\u00a0 a b\t\u2029"), "a b");
  EXPECT_EQ(packages::trim_unicode("\u200bx\u200b"), "\u200bx\u200b") << "a zero-width space is not White_Space";
  // Counts code points and not bytes: the three characters take 3 + 1 + 3 = 7 bytes in UTF-8.
  EXPECT_EQ(packages::count_scalars("猫a\u3000"), 3u);
}

}  // namespace
}  // namespace pawvella
