// The session key on Linux: an item of the Secret Service, else a private key file bound to machine and user.
#include "platform/secret_store.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include <libsecret/secret.h>

#include "util/atomic_file.h"
#include "util/paths.h"

namespace pawvella {
namespace {

// Hands out a fixed-size random key, kept either as a hex string in the Secret Service or as raw
// bytes in a file. `sealing_key` may create a key: it tries the service first and falls back to
// the file when the service yields nothing. `existing_key` asks one place, chosen by scheme, and
// never creates. Both run under one mutex and return either a key tagged with its scheme or an
// error text. The binding string is built once in the constructor and handed out separately from
// the key.
constexpr const char* kKeyFileName = ".session_key";
constexpr const char* kSchemaName = "com.pawvella.desktop.SessionKey";
constexpr const char* kItemLabel = "Pawvella session key";

// With DONT_MATCH_NAME a search goes by the two attributes alone, so the schema name plays no part
// in finding the item. The null entry ends the attribute list. The object is static because
// libsecret gets a pointer to it.
const SecretSchema& session_key_schema() {
  static const SecretSchema schema = {kSchemaName,
                                      SECRET_SCHEMA_DONT_MATCH_NAME,
                                      {{"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {"v", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                      0,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr};
  return schema;
}

// Reads `errno`, so call it straight after the failing call, before anything else can overwrite
// it.
std::string errno_text(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// `getrandom` may be interrupted by a signal or return fewer bytes than asked, so the loop
// continues from `done` until the array is full. On false the array may be partly filled and must
// not be used as a key.
bool fill_random(std::array<unsigned char, kSecretKeyBytes>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = getrandom(bytes.data() + done, bytes.size() - done, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(got);
  }
  return true;
}

// Two lowercase digits per byte, high half first: 167 gives 167 >> 4 = 10, 'a', and 167 & 15 = 7,
// '7', so "a7". `from_hex` accepts exactly this form.
std::string to_hex(const std::array<unsigned char, kSecretKeyBytes>& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

// Strict inverse of `to_hex`: a wrong length, an uppercase digit or any other character gives
// nullopt, so a damaged item is never taken for a key.
std::optional<std::array<unsigned char, kSecretKeyBytes>> from_hex(std::string_view text) {
  if (text.size() != kSecretKeyBytes * 2) return std::nullopt;
  std::array<unsigned char, kSecretKeyBytes> out{};
  for (size_t i = 0; i < out.size(); ++i) {
    int value = 0;
    for (char c : text.substr(i * 2, 2)) {
      // Shifts the first digit up before the second is merged in: "a7" goes 0, 10, then 160 | 7 =
      // 167.
      value <<= 4;
      if (c >= '0' && c <= '9')
        value |= c - '0';
      else if (c >= 'a' && c <= 'f')
        value |= c - 'a' + 10;
      else
        return std::nullopt;
    }
    out[i] = static_cast<unsigned char>(value);
  }
  return out;
}

// Cancels a D-Bus call that has not finished by its deadline, so a hung service cannot hold up start.
class DeadlineCancel {
 public:
  explicit DeadlineCancel(std::chrono::milliseconds deadline) : cancellable_(g_cancellable_new()) {
    // Started in the constructor body, when the mutex, the condition variable and `done_` that the
    // thread uses already exist.
    timer_ = std::thread([this, deadline] {
      std::unique_lock lock(mutex_);
      // The predicate covers a destructor that set `done_` before this wait began, and spurious
      // wake-ups. Only a deadline that passes with `done_` still false cancels.
      if (!done_cv_.wait_for(lock, deadline, [this] { return done_; })) g_cancellable_cancel(cancellable_);
    });
  }
  ~DeadlineCancel() {
    {
      std::lock_guard lock(mutex_);
      // Set under the mutex so the timer cannot miss it between testing the predicate and going to
      // sleep.
      done_ = true;
    }
    done_cv_.notify_all();
    // The join must come before the unref, because the timer thread may still be cancelling the
    // object. It returns promptly, as the notify ends the wait early.
    timer_.join();
    g_object_unref(cancellable_);
  }
  DeadlineCancel(const DeadlineCancel&) = delete;
  DeadlineCancel& operator=(const DeadlineCancel&) = delete;
  // Borrowed pointer, valid only while this object lives; callers must not unref it.
  GCancellable* get() const { return cancellable_; }

 private:
  GCancellable* cancellable_;
  std::mutex mutex_;
  std::condition_variable done_cv_;
  bool done_ = false;
  std::thread timer_;
};

// Shared by search and creation so that a stored item is found again; changing a value here makes
// existing items unfindable. The table has no free functions, so its string literals are left
// alone when the caller unrefs it.
GHashTable* key_attributes() {
  GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
  g_hash_table_insert(attributes, const_cast<char*>("purpose"), const_cast<char*>("session-token-key"));
  g_hash_table_insert(attributes, const_cast<char*>("v"), const_cast<char*>("1"));
  return attributes;
}

// Finds the stored key without unlocking anything: a locked item reads as absent.
std::optional<std::array<unsigned char, kSecretKeyBytes>> secret_service_find(SecretService* service,
                                                                              GCancellable* cancellable) {
  GHashTable* attributes = key_attributes();
  GError* error = nullptr;
  GList* items = secret_service_search_sync(service, &session_key_schema(), attributes, SECRET_SEARCH_LOAD_SECRETS,
                                            cancellable, &error);
  g_hash_table_unref(attributes);
  // A failed or cancelled search is not reported separately: the list is then empty and the result
  // reads as no key.
  if (error) g_error_free(error);
  std::optional<std::array<unsigned char, kSecretKeyBytes>> found;
  for (GList* at = items; at && !found; at = at->next) {
    // Null when the secret was not loaded, as for a locked item; the loop then moves on to the
    // next one. A non-null value is a reference owned here, hence the unref below.
    SecretValue* value = secret_item_get_secret(SECRET_ITEM(at->data));
    if (!value) continue;
    gsize length = 0;
    const gchar* text = secret_value_get(value, &length);
    // Text that is not a well-formed key leaves `found` empty, so the loop goes on.
    found = from_hex(std::string_view(text, length));
    secret_value_unref(value);
  }
  g_list_free_full(items, g_object_unref);
  return found;
}

// Stores a new key into the default collection only when it is already unlocked.
bool secret_service_create(SecretService* service, const std::array<unsigned char, kSecretKeyBytes>& key,
                           GCancellable* cancellable) {
  GError* error = nullptr;
  SecretCollection* collection =
      secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, cancellable, &error);
  if (error) g_error_free(error);
  // Tested apart from the error, since a missing default collection can give null with no error
  // set.
  if (!collection) return false;
  bool stored = false;
  if (!secret_collection_get_locked(collection)) {
    std::string hex = to_hex(key);
    SecretValue* value = secret_value_new(hex.c_str(), static_cast<gssize>(hex.size()), "text/plain");
    GHashTable* attributes = key_attributes();
    // Without the replace flag an item that already has these attributes is not overwritten.
    SecretItem* item = secret_item_create_sync(collection, &session_key_schema(), attributes, kItemLabel, value,
                                               SECRET_ITEM_CREATE_NONE, cancellable, &error);
    g_hash_table_unref(attributes);
    secret_value_unref(value);
    std::fill(hex.begin(), hex.end(), '\0');
    if (error) g_error_free(error);
    if (item) {
      stored = true;
      g_object_unref(item);
    }
  }
  g_object_unref(collection);
  return stored;
}

class LinuxSecretStore final : public SecretStore {
 public:
  explicit LinuxSecretStore(LinuxSecretStoreOptions options) : options_(std::move(options)) {
    // For machine id "ab12" and uid 1000 this is "machine-id:ab12", a newline, then "uid:1000". If
    // no id can be read, that part stays empty. `options_` is declared before `binding_` and is
    // already set when `read_machine_id` uses it.
    binding_ = "machine-id:" + read_machine_id() + "\nuid:" + std::to_string(getuid());
  }

  // The lock spans both lookup and creation, so two threads cannot each make a key. The scheme in
  // the result tells the caller which place to name later in `existing_key`.
  SecretKeyResult sealing_key() override {
    std::lock_guard lock(mutex_);
    if (auto key = from_secret_service(true)) return *key;
    return key_file(true);
  }

  // No fallback to the other place: a missing key comes back as an error, not as a different key.
  SecretKeyResult existing_key(SecretKeyScheme scheme) override {
    std::lock_guard lock(mutex_);
    if (scheme == SecretKeyScheme::kSecretService) {
      if (auto key = from_secret_service(false)) return *key;
      return std::string("the secret service holds no session key");
    }
    return key_file(false);
  }

  std::string binding() const override { return binding_; }

 private:
  std::string read_machine_id() const {
    // The first path that gives non-blank text wins. Trailing newlines and spaces are cut so that
    // they do not alter the binding.
    for (const auto& path : {options_.machine_id_path, std::filesystem::path("/var/lib/dbus/machine-id")}) {
      if (auto text = read_file(path, 256)) {
        while (!text->empty() && (text->back() == '\n' || text->back() == ' ')) text->pop_back();
        if (!text->empty()) return *text;
      }
    }
    return {};
  }

  std::optional<SecretKey> from_secret_service(bool create) {
    if (!options_.use_secret_service) return std::nullopt;
    // One deadline covers connecting, searching and creating together, so time spent on the first
    // leaves less for the others.
    DeadlineCancel deadline(options_.secret_service_deadline);
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, deadline.get(), &error);
    if (error) g_error_free(error);
    if (!service) return std::nullopt;
    SecretKey key{SecretKeyScheme::kSecretService, {}};
    std::optional<SecretKey> answer;
    if (auto found = secret_service_find(service, deadline.get())) {
      key.bytes = *found;
      // The new key is returned only after the service has stored it. If storing fails it is
      // dropped, and `sealing_key` goes on to the key file.
      answer = key;
    } else if (create && fill_random(key.bytes) && secret_service_create(service, key.bytes, deadline.get())) {
      answer = key;
    }
    g_object_unref(service);
    return answer;
  }

  SecretKeyResult read_key_file(const std::filesystem::path& path) const {
    // O_NOFOLLOW refuses a symbolic link at the final name. The checks below use the open
    // descriptor, so they describe the very file that is read.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno_text("cannot open the key file");
    struct stat info {};
    SecretKey key{SecretKeyScheme::kKeyFile, {}};
    std::string problem;
    // The first failed check sets the problem and skips the rest, so nothing is read from a file
    // that fails one. Any group or other permission bit is refused: 0640 & 077 is 040, while 0600
    // & 077 is 0.
    if (fstat(fd, &info) != 0)
      problem = errno_text("cannot inspect the key file");
    else if (!S_ISREG(info.st_mode) || info.st_uid != getuid() || (info.st_mode & 077) != 0)
      problem = "the key file is not a private file of this user";
    else if (info.st_size != static_cast<off_t>(kSecretKeyBytes))
      problem = "the key file has the wrong size";
    else if (read(fd, key.bytes.data(), key.bytes.size()) != static_cast<ssize_t>(key.bytes.size()))
      problem = "cannot read the key file";
    close(fd);
    if (!problem.empty()) return problem;
    return key;
  }

  SecretKeyResult key_file(bool create) {
    if (options_.data_dir.empty()) return std::string("no private folder for the key file");
    const auto path = options_.data_dir / kKeyFileName;
    struct stat info {};
    // Only a name that is surely absent leads to creation. An existing entry, even a dangling
    // link, or any other lstat error goes to `read_key_file`, which reports the problem instead of
    // replacing the key.
    if (lstat(path.c_str(), &info) == 0 || errno != ENOENT || !create) return read_key_file(path);
    if (auto problem = ensure_private_dir(options_.data_dir)) return *problem;
    SecretKey key{SecretKeyScheme::kKeyFile, {}};
    if (!fill_random(key.bytes)) return errno_text("no random bytes");
    // Written under a temporary name and linked into place, so a reader never sees a partial key and two
    // processes starting together agree on one.
    const auto temp = options_.data_dir / (std::string(kKeyFileName) + "." + random_temp_token() + ".tmp");
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return errno_text("cannot create the key file");
    // The sync comes before the link, so the final name is not given to data that has yet to reach
    // the disk.
    const bool written =
        write(fd, key.bytes.data(), key.bytes.size()) == static_cast<ssize_t>(key.bytes.size()) && fsync(fd) == 0;
    close(fd);
    // Unlike a rename, `link` fails with EEXIST when the name is taken, so an existing key is
    // never overwritten.
    const bool linked = written && link(temp.c_str(), path.c_str()) == 0;
    // Saved because the `unlink` below may change `errno`.
    const int link_errno = errno;
    unlink(temp.c_str());
    if (linked) return key;
    // Another process stored its key first: this one is discarded and the other is read and
    // returned.
    if (written && link_errno == EEXIST) return read_key_file(path);
    errno = link_errno;
    return errno_text("cannot store the key file");
  }

  LinuxSecretStoreOptions options_;
  std::string binding_;
  std::mutex mutex_;
};

}  // namespace

std::unique_ptr<SecretStore> make_linux_secret_store(LinuxSecretStoreOptions options) {
  return std::make_unique<LinuxSecretStore>(std::move(options));
}

}  // namespace pawvella
