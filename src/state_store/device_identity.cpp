/*
 * Turns an identifier for this computer into a hash. The identifier is the machine's own, else one
 * stored in a state folder, else a newly made one, and it is digested together with the fixed
 * prefix. A stored or new identifier is also written to the folders that lack one, so that later
 * runs can find the same value.
 */
#include "state_store/device_identity.h"

#include <sodium.h>
#include <unistd.h>
#include <vector>

namespace pawvella {
namespace {

constexpr size_t kMaxIdFileBytes = 4096;

std::string trimmed(std::string_view text) {
  const char* space = " \t\r\n\f\v";
  const size_t begin = text.find_first_not_of(space);
  if (begin == std::string_view::npos) return {};
  return std::string(text.substr(begin, text.find_last_not_of(space) - begin + 1));
}

std::vector<std::filesystem::path> id_folders(const StateStore& store) {
  std::vector<std::filesystem::path> out;
  if (store.folders().app_data) out.push_back(*store.folders().app_data);
  if (store.folders().legacy) out.push_back(*store.folders().legacy);
  return out;
}

std::string stored_id(FileOps& files, const std::filesystem::path& folder) {
  const std::optional<std::string> text = files.read_file(folder / kDeviceIdFileName, kMaxIdFileBytes);
  return text ? trimmed(*text) : std::string();
}

// Writes the identifier into every folder that holds none (a blank file counts as none); failures are dropped.
void store_id_where_missing(FileOps& files, const std::vector<std::filesystem::path>& folders, const std::string& id) {
  for (const auto& folder : folders) {
    // An identifier already there is never replaced, even when it differs from the one passed in.
    if (!stored_id(files, folder).empty()) continue;
    if (files.create_dirs(folder)) continue;
    (void)files.write_file(folder / kDeviceIdFileName, id, CreateMode::kTruncate, true);
  }
}

std::string device_id(const StateStore& store, MachineIdSource& machine) {
  // A blank machine identifier counts as absent; otherwise all computers that report one would
  // share a hash.
  if (std::optional<std::string> id = machine.machine_id(); id && !trimmed(*id).empty()) return trimmed(*id);
  const std::vector<std::filesystem::path> folders = id_folders(store);
  // With no folder to store it in, the value rests on the process id and changes from run to run.
  if (folders.empty()) return "ephemeral-" + std::to_string(::getpid());
  // The app-data folder is asked first, so its identifier wins when the two folders differ.
  for (const auto& folder : folders) {
    std::string id = stored_id(store.files(), folder);
    if (id.empty()) continue;
    store_id_where_missing(store.files(), folders, id);
    return id;
  }
  const auto now = store.unix_now();
  // A missing or non-positive clock reading becomes 0; with process id 4242 the identifier is then
  // "fallback-0-4242".
  const long long nanos = now && now->count() > 0 ? static_cast<long long>(now->count()) : 0;
  std::string id = "fallback-" + std::to_string(nanos) + "-" + std::to_string(::getpid());
  store_id_where_missing(store.files(), folders, id);
  return id;
}

}  // namespace

std::string device_hash_of(std::string_view identifier) {
  const std::string input = std::string(kDeviceHashPrefix) + trimmed(identifier);
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(input.data()), input.size());
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(sizeof(digest) * 2);
  // The high half goes first: byte 0xA7 gives "a7", and the 32 bytes give 64 digits.
  for (const unsigned char byte : digest) {
    out.push_back(kHex[byte >> 4]);
    out.push_back(kHex[byte & 0x0F]);
  }
  return out;
}

std::shared_ptr<DeviceIdentity> derive_device_hash(const StateStore& store, MachineIdSource& machine) {
  auto identity = std::make_shared<DeviceIdentity>();
  identity->deviceHash = device_hash_of(device_id(store, machine));
  return identity;
}

}  // namespace pawvella
