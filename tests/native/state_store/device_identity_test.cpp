// The device hash: its vector, and where the identifier comes from and is kept.
#include "state_store/device_identity.h"

#include "platform/fake/fake_machine_id.h"
#include "platform/linux/machine_id_linux.h"
#include "store_fixture.h"

namespace pawvella::testing {
namespace {

// sha256("lorbanix:signet:q4:0123456789abcdef0123456789abcdef"), computed with sha256sum.
constexpr const char* kIdHash = "adbd8eb2bfb4ef748d129cda87d0e932376c53e472c6db04b7ce01ab5ba6e579";
// Bare 32-digit form, without surrounding space; the tests add the blanks themselves.
constexpr const char* kId = "0123456789abcdef0123456789abcdef";

TEST(DeviceHash, MatchesTheVectorWhateverTheSurroundingSpace) {
  EXPECT_EQ(device_hash_of(kId), kIdHash);
  // A file holding the identifier normally ends in a newline; without the trimming its hash would
  // differ from that of the bare text.
  EXPECT_EQ(device_hash_of(std::string(kId) + "\n"), kIdHash);
  EXPECT_EQ(device_hash_of(std::string("  ") + kId + "\t\n"), kIdHash);
}

class DeviceIdentityTest : public StoreTest {};

TEST_F(DeviceIdentityTest, MachineIdentifierNeedsNoFiles) {
  FakeMachineIdSource machine(std::string(kId) + "\n");
  EXPECT_EQ(derive_device_hash(store(), machine)->deviceHash, kIdHash);
  // With an identifier from the machine itself, the fallback file is written to neither folder.
  EXPECT_FALSE(std::filesystem::exists(app(kDeviceIdFileName)));
  EXPECT_FALSE(std::filesystem::exists(legacy(kDeviceIdFileName)));
}

TEST_F(DeviceIdentityTest, LegacyIdentifierIsUsedAndCopied) {
  // A source built without text offers no identifier, so the lookup moves on to the files.
  FakeMachineIdSource machine;
  write_text(legacy(kDeviceIdFileName), std::string(kId) + "\n");
  EXPECT_EQ(derive_device_hash(store(), machine)->deviceHash, kIdHash);
  // The copy is the trimmed text: the legacy file had a trailing newline, this one equals kId
  // exactly.
  EXPECT_EQ(read_text(app(kDeviceIdFileName)), kId);
}

TEST_F(DeviceIdentityTest, BlankFilesGetANewFallbackIdentifierKeptAcrossStarts) {
  FakeMachineIdSource machine;
  // A file of white space counts as no identifier, so it is replaced and not hashed.
  write_text(app(kDeviceIdFileName), "  \n");
  const std::string first = derive_device_hash(store(), machine)->deviceHash;
  const std::string stored = read_text(app(kDeviceIdFileName));
  // rfind from position 0 is a prefix test. The digits are the fixture's clock in nanoseconds:
  // 1740812709 s gives 1740812709000000000.
  EXPECT_EQ(stored.rfind("fallback-1740812709000000000-", 0), 0u);
  EXPECT_EQ(read_text(legacy(kDeviceIdFileName)), stored);
  EXPECT_EQ(first, device_hash_of(stored));
  // Once the clock has moved, a newly made identifier would carry another time and hash; an equal
  // hash means the stored one was read back.
  ++wall_ms_;
  EXPECT_EQ(derive_device_hash(store(), machine)->deviceHash, first);
  EXPECT_EQ(first.size(), 64u);
}

TEST_F(DeviceIdentityTest, NoFolderGivesAnEphemeralIdentifier) {
  FakeMachineIdSource machine;
  // Empty folders leave nowhere to keep an identifier, so it is built from the process id and
  // holds for this process only.
  StateStore nowhere(StoreFolders{}, files_, clock_);
  EXPECT_EQ(derive_device_hash(nowhere, machine)->deviceHash,
            device_hash_of("ephemeral-" + std::to_string(::getpid())));
}

TEST(LinuxMachineId, ReadsTheFirstFileWithAnIdentifier) {
  TempDir dir;
  write_text(dir.path() / "empty", "\n");
  write_text(dir.path() / "dbus", std::string(kId) + "\n");
  // Candidates are tried in order: the absent file and the blank one are both passed over before
  // the third answers.
  LinuxMachineIdSource source({dir.path() / "missing", dir.path() / "empty", dir.path() / "dbus"});
  EXPECT_EQ(source.machine_id(), std::optional<std::string>(kId));
  LinuxMachineIdSource none({dir.path() / "missing"});
  EXPECT_EQ(none.machine_id(), std::nullopt);
  // This machine's own file, when it has one, is a 32-digit hex identifier.
  if (std::filesystem::exists("/etc/machine-id")) {
    const auto real = LinuxMachineIdSource().machine_id();
    ASSERT_TRUE(real.has_value());
    EXPECT_EQ(real->size(), 32u);
  }
}

}  // namespace
}  // namespace pawvella::testing
