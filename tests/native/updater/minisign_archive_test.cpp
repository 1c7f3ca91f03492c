// Signatures made by Debian's minisign and archives made by libzip, checked the way an update is.
#include <gtest/gtest.h>

#include "release_fixture.h"
#include "support/temp_dir.h"
#include "updater/minisign.h"
#include "updater/update_archive.h"

namespace pawvella {
namespace {

using testing::TempDir;

// Checks verify_minisign and unpack_update with keys and signatures that the minisign tool made
// and archives that libzip wrote. The suite makes two key pairs once and shares them; settings of
// a right and a wrong signer come from using keys_ for the public key and other_ for the
// signature. verify_minisign answers nullopt for success and otherwise an error text, while
// unpack_update answers a variant of program bytes or UnpackError. Each function is first shown a
// good input and then a table of bad ones, whose errors are compared by their exact text.
class MinisignTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir("pawvella-minisign");
    keys_ = new testing::MinisignKeys(dir_->path() / "keys");
    other_ = new testing::MinisignKeys(dir_->path() / "other");
  }
  static void TearDownTestSuite() {
    delete other_;
    delete keys_;
    delete dir_;
  }
  static inline TempDir* dir_ = nullptr;
  static inline testing::MinisignKeys* keys_ = nullptr;
  static inline testing::MinisignKeys* other_ = nullptr;
  // Signatures have to name this version. The dereference relies on the literal being one that
  // parse_semver accepts.
  const SemVer announced_ = *parse_semver("2.0.1");
  const std::string data_ = "the update bytes";
};

// The signature text with one line replaced, Base64 again.
std::string with_line(const std::string& signature_b64, size_t line, const std::string& text) {
  // Base64 turns four characters into at most three bytes, so a buffer as long as the text is big
  // enough; the resize below cuts it to the decoded length.
  std::string decoded(signature_b64.size(), '\0');
  size_t length = 0;
  sodium_base642bin(reinterpret_cast<unsigned char*>(decoded.data()), decoded.size(), signature_b64.data(),
                    signature_b64.size(), nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL);
  decoded.resize(length);
  std::vector<std::string> lines;
  std::stringstream in(decoded);
  // getline drops the line ends, and the loop below writes one after each line, so the lines that
  // are not replaced keep their bytes.
  for (std::string part; std::getline(in, part);) lines.push_back(part);
  // Lines count from zero: the tests use 2 for the trusted comment and 3 for the global signature.
  // at() throws when the signature has fewer lines.
  lines.at(line) = text;
  std::string out;
  for (const auto& part : lines) out += part + "\n";
  return testing::base64(out);
}

TEST_F(MinisignTest, AcceptsPrehashedAndLegacySignaturesOfTheAnnouncedVersion) {
  for (bool legacy : {false, true}) {
    // The signed comment says v2.0.1 behind a timestamp field and a tab, while announced_ is
    // 2.0.1, so the version must be found among the fields and its leading v ignored.
    const std::string signature = keys_->sign(data_, "timestamp:1\tversion:v2.0.1", legacy);
    EXPECT_EQ(verify_minisign(data_, keys_->pubkey_base64(), signature, announced_), std::nullopt)
        << (legacy ? "legacy" : "prehashed");
  }
}

TEST_F(MinisignTest, RefusesEveryTamperedOrDowngradedSignature) {
  const std::string good = keys_->sign(data_, "version:2.0.1");
  // A row states its whole input. The changed trusted comment differs by one trailing space,
  // enough to break the global signature that covers it. The replaced global signature is 64 bytes
  // long, the length of an Ed25519 signature, so it is refused for its value and not its size.
  struct Row {
    const char* name;
    std::string data, pubkey, signature;
    std::string error;
  } rows[] = {
      {"changed byte", "the update byteS", keys_->pubkey_base64(), good,
       "the update signature does not match the downloaded file"},
      {"other key", data_, keys_->pubkey_base64(), other_->sign(data_, "version:2.0.1"),
       "the update was signed with another key"},
      {"changed trusted comment", data_, keys_->pubkey_base64(), with_line(good, 2, "trusted comment: version:2.0.1 "),
       "the trusted comment of the update signature was changed"},
      {"changed global signature", data_, keys_->pubkey_base64(),
       with_line(good, 3, testing::base64(std::string(64, 'x'))),
       "the trusted comment of the update signature was changed"},
      {"older version signed", data_, keys_->pubkey_base64(), keys_->sign(data_, "version:2.0.0"),
       "The update was signed for version 2.0.0 but the update endpoint announced version 2.0.1. The endpoint "
       "response may have been tampered with to force installing a different release."},
      {"no version", data_, keys_->pubkey_base64(), keys_->sign(data_, "timestamp:1"),
       "The update signature carries no version"},
      {"not base64", data_, keys_->pubkey_base64(), "%%%", "the update signature cannot be decoded"},
      {"broken key", data_, "AAAA", good, "the update public key cannot be decoded"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(verify_minisign(row.data, row.pubkey, row.signature, announced_), row.error) << row.name;
}

TEST(UpdateArchive, UnpacksOnlyOneRegularExecutableNamedLikeTheProgram) {
  TempDir dir("pawvella-zip");
  // Each call overwrites the same a.zip, but make_zip returns the bytes, so the rows below keep
  // their own archives.
  const auto zip = [&](std::vector<testing::ZipEntry> entries) { return testing::make_zip(dir.path() / "a.zip", entries); };
  const std::string program = testing::fake_elf("new build");
  // The limit of 1 << 20 is 1048576 bytes, the number in the error text. The row that is too large
  // adds 2 << 20, or 2097152, bytes to the program.
  auto good = unpack_update(zip({{"pawvella", program}}), 1 << 20);
  ASSERT_TRUE(std::holds_alternative<std::string>(good)) << std::get<UnpackError>(good).text;
  // Comparing inside EXPECT_TRUE keeps the binary bytes out of a failure message.
  EXPECT_TRUE(std::get<std::string>(good) == program);

  struct Row {
    const char* name;
    std::string download;
    const char* error;
  } rows[] = {
      {"path outside", zip({{"../pawvella", program}}), "binary for the current target not found in the archive"},
      {"in a folder", zip({{"bin/pawvella", program}}), "binary for the current target not found in the archive"},
      {"two entries", zip({{"pawvella", program}, {"README", "x"}}), "the update archive must hold only the binary"},
      {"link", zip({{"pawvella", "/bin/sh", S_IFLNK | 0777}}), "the binary in the update archive is not a regular file"},
      {"not ELF", zip({{"pawvella", "#!/bin/sh\necho hi\n"}}),
       "the binary in the update archive is not an x86-64 Linux executable"},
      {"too large", zip({{"pawvella", program + std::string(2 << 20, 'x')}}),
       "the binary in the update archive is larger than 1048576 bytes"},
      {"a bare executable", program, "invalid updater binary format"},
      {"anything else", "MZ\x90\x00 windows", "invalid updater binary format"},
  };
  for (const Row& row : rows) {
    auto unpacked = unpack_update(row.download, 1 << 20);
    // std::get would throw on the other alternative, so a row that unpacks by mistake ends the
    // test here with its name.
    ASSERT_TRUE(std::holds_alternative<UnpackError>(unpacked)) << row.name;
    EXPECT_EQ(std::get<UnpackError>(unpacked).text, row.error) << row.name;
  }
}

}  // namespace
}  // namespace pawvella
