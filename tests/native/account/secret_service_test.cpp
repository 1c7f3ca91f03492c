// The Secret Service side of the Linux secret store, against a real keyring on a private session bus.
#include <gtest/gtest.h>

#include <chrono>

#include <libsecret/secret.h>

#include "account/token_protector.h"
#include "platform/secret_store.h"

namespace pawvella {
namespace {

class SecretServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "run under with-keyring";
    dir_ = std::filesystem::temp_directory_path() / ("pawvella-keyring-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // Each call to the keyring may take long on a loaded machine; a call that waits for a prompt takes
  // the whole of it.
  static constexpr std::chrono::milliseconds kDeadline{10000};
  std::unique_ptr<SecretStore> store() const {
    LinuxSecretStoreOptions options{dir_, true};
    options.secret_service_deadline = kDeadline;
    return make_linux_secret_store(options);
  }
  bool key_file_exists() const { return std::filesystem::exists(dir_ / ".session_key"); }
  std::filesystem::path dir_;
};

TEST_F(SecretServiceTest, KeepsTheKeyInTheUnlockedKeyring) {
  auto sealed = TokenProtector(*store()).protect("tok");
  ASSERT_TRUE(sealed.bytes) << sealed.error;
  EXPECT_EQ(static_cast<unsigned char>((*sealed.bytes)[4]), 1);
  EXPECT_FALSE(key_file_exists());
  EXPECT_EQ(TokenProtector(*store()).unprotect(*sealed.bytes).bytes, "tok");
}

// Runs last: the keyring stays locked, and unlocking it would need a prompt.
TEST_F(SecretServiceTest, LockedKeyringFallsBackWithoutPrompting) {
  auto sealed = *TokenProtector(*store()).protect("tok").bytes;
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, &error);
  ASSERT_TRUE(service);
  GList* collections = secret_service_get_collections(service);
  ASSERT_GE(secret_service_lock_sync(service, collections, nullptr, nullptr, &error), 1);
  g_list_free_full(collections, g_object_unref);
  g_object_unref(service);

  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(TokenProtector(*store()).unprotect(sealed).bytes);
  auto fallback = TokenProtector(*store()).protect("tok");
  ASSERT_TRUE(fallback.bytes) << fallback.error;
  EXPECT_EQ(static_cast<unsigned char>((*fallback.bytes)[4]), 2);
  EXPECT_TRUE(key_file_exists());
  EXPECT_LT(std::chrono::steady_clock::now() - started, kDeadline - std::chrono::seconds(1)) << "no call waited for a prompt";
}

}  // namespace
}  // namespace pawvella
