// The Linux secret store's key file, for real: created private, bound to machine and user, never loose.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "account/token_protector.h"
#include "platform/secret_store.h"

namespace pawvella {
namespace {

// Gives each test its own directory, named by process id and test name, so parallel runs do not
// share keys. The machine id is a file in it, which a test can rewrite to play another machine.
class KeyFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() / ("pawvella-keys-" + std::to_string(getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    machine_id_ = root_ / "machine-id";
    std::ofstream(machine_id_) << "0123456789abcdef\n";
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  // Each call builds a new store, so a token sealed by one and opened by the next proves the key
  // came from disk.
  std::unique_ptr<SecretStore> store() const { return make_linux_secret_store({root_ / "data", false, machine_id_}); }
  std::filesystem::path root_;
  std::filesystem::path machine_id_;
};

TEST_F(KeyFileTest, CreatesAPrivateKeyAndReopensAcrossInstances) {
  auto first = store();
  auto sealed = TokenProtector(*first).protect("tok");
  ASSERT_TRUE(sealed.bytes) << sealed.error;
  // Byte 4 is 2 when the key file was used; the keyring tests expect 1 there for the keyring.
  EXPECT_EQ(static_cast<unsigned char>((*sealed.bytes)[4]), 2);
  struct stat info {};
  ASSERT_EQ(stat((root_ / "data" / ".session_key").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(info.st_size, 32);
  ASSERT_EQ(stat((root_ / "data").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(TokenProtector(*store()).unprotect(*sealed.bytes).bytes, "tok");
}

// Each condition is put back before the next is broken, so every refusal has a single cause.
TEST_F(KeyFileTest, RefusesOtherMachinesMissingAndLooseKeys) {
  auto sealed = *TokenProtector(*store()).protect("tok").bytes;
  std::ofstream(machine_id_) << "another-machine\n";
  EXPECT_FALSE(TokenProtector(*store()).unprotect(sealed).bytes);
  std::ofstream(machine_id_) << "0123456789abcdef\n";

  const auto key = root_ / "data" / ".session_key";
  chmod(key.c_str(), 0644);
  EXPECT_FALSE(TokenProtector(*store()).unprotect(sealed).bytes);
  chmod(key.c_str(), 0600);
  // Opening works again, so the refusals above neither replaced nor removed the key.
  EXPECT_TRUE(TokenProtector(*store()).unprotect(sealed).bytes);

  std::filesystem::remove(key);
  auto opened = TokenProtector(*store()).unprotect(sealed);
  EXPECT_FALSE(opened.bytes);
  EXPECT_FALSE(std::filesystem::exists(key));  // opening never creates a key
}

TEST_F(KeyFileTest, SymlinkedKeyIsRefused) {
  std::filesystem::create_directories(root_ / "data");
  chmod((root_ / "data").c_str(), 0700);
  // The target has the right size and mode, in a private directory, so the link itself is the only
  // reason left to refuse.
  std::ofstream(root_ / "elsewhere") << std::string(32, 'k');
  chmod((root_ / "elsewhere").c_str(), 0600);
  std::filesystem::create_symlink(root_ / "elsewhere", root_ / "data" / ".session_key");
  auto sealed = TokenProtector(*store()).protect("tok");
  EXPECT_FALSE(sealed.bytes);
}

}  // namespace
}  // namespace pawvella
