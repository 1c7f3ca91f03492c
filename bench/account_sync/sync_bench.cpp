// Starts pawvella-server on loopback and measures the client's cloud sync:
//   - a full sync round without skins against one GET /v1/auth/me through the same client, medians of
//     40 each (goal: the round at most 6 x the request);
//   - the peak resident memory growth of a round that uploads 64 skin packages of about 1 MiB each
//     (goal: at most 4 x one package, since each package is read only when it is sent).
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "account/account_cmds.h"
#include "account/sync/sync_context.h"
#include "package_builder.h"
#include "platform/fake/fake_secret_store.h"
#include "server_process.h"
#include "skins/skin_store.h"
#include "skins/skin_sync_ops.h"
#include "state_store/guarded_save.h"
#include "state_store/state_store.h"

namespace {

using namespace pawvella;
using namespace pawvella::testing;
using Steady = std::chrono::steady_clock;

class Quiet final : public AccountPublisher {
 public:
  void emit_to_all(const std::string&, const nlohmann::ordered_json&) override {}
  void emit_custom_skins_updated() override {}
  void refresh_tray() override {}
};

uint64_t status_kib(const char* key) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key, 0) == 0) return std::stoull(line.substr(line.find_first_of("0123456789")));
  return 0;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double ms_since(Steady::time_point start) {
  return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

}  // namespace

int main() {
  TempDir dir("pawvella-sync-bench");
  ServerProcess server(dir.path(), {"--code-cooldown", "0", "--skin-public-key", test_public_key_hex()});
  ApiConfig config;
  config.primary_base = server.base();
  config.secondary_base = server.base();
  config.extra_ca_file = server.ca_file().string();
  ApiClient client(config);

  StoreFolders folders;
  folders.app_data = dir.path() / "home" / "data";
  StateStore store(folders);
  AccountManager manager(dir.path() / "home" / "session.json", std::make_shared<FakeSecretStore>(), std::nullopt);
  Quiet quiet;
  const std::string device(64, 'b');
  AccountCommandContext account{client, manager, quiet, device, [] { return SyncRunOutcome(std::string("skipped")); }};
  const std::string email = "bench@example.com";
  if (!account_send_otp(account, email).is_ok()) return std::fprintf(stderr, "send-code failed\n"), 1;
  (void)account_verify_otp(account, email, server.take_mailed_code(email));
  if (!manager.signed_in()) return std::fprintf(stderr, "sign-in failed\n"), 1;
  (void)write_shop_state(store, R"({"version":3,"stars":12,"lifetimeStars":40,"unlockedIds":["a","b"],"updatedAt":1})");
  (void)write_fishing_state(store, R"({"speciesRecords":{"carp":{"speciesId":"carp","catchCount":3}}})");

  SyncContext context{client, manager, quiet, &store, nullptr, device, {}, {}};
  const std::string token = std::get<PersistedAccountSession>(manager.current_session_token("")).session_token;
  std::vector<double> rounds, single;
  for (int i = 0; i < 40; ++i) {
    auto started = Steady::now();
    if (!std::holds_alternative<SyncRunResult>(run_account_sync(context))) return std::fprintf(stderr, "sync failed\n"), 1;
    rounds.push_back(ms_since(started));
    ApiRequest me;
    me.path = "/v1/auth/me";
    me.session_token = token;
    started = Steady::now();
    (void)client.request(me);
    single.push_back(ms_since(started));
  }
  const double ratio = median(rounds) / median(single);
  std::printf("sync round without skins: median %.2f ms; GET /v1/auth/me: median %.2f ms; ratio %.2f (goal <= 6) %s\n",
              median(rounds), median(single), ratio, ratio <= 6 ? "ok" : "OVER");

  auto skins = load_skin_store(test_public_key_hex(), dir.path() / "home" / "skins", std::nullopt);
  size_t package_bytes = 0;
  for (int i = 0; i < 64; ++i) {
    const std::string package = package_file(
        "skin", "big-" + std::to_string(100 + i), 4,
        nlohmann::ordered_json{{"assets", {{"headPngB64", "$png:64x64:560000"}}}});
    package_bytes = std::max(package_bytes, package.size());
    if (!std::holds_alternative<bool>(install_synced_skin(*skins, package)))
      return std::fprintf(stderr, "install failed: %s\n", std::get<std::string>(install_synced_skin(*skins, package)).c_str()), 1;
  }
  context.skins = skins.get();
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";  // resets the peak to the current size
  const uint64_t before = status_kib("VmRSS:");
  const auto started = Steady::now();
  if (!std::holds_alternative<SyncRunResult>(run_account_sync(context))) return std::fprintf(stderr, "skin sync failed\n"), 1;
  const double took = ms_since(started);
  const uint64_t peak = status_kib("VmHWM:");
  const double growth = static_cast<double>(peak - std::min(peak, before)) * 1024.0;
  const double limit = 4.0 * static_cast<double>(package_bytes);
  std::printf("round uploading 64 skins of %.2f MiB: %.0f ms; peak memory growth %.2f MiB (goal <= %.2f MiB) %s\n",
              static_cast<double>(package_bytes) / (1 << 20), took, growth / (1 << 20), limit / (1 << 20),
              growth <= limit ? "ok" : "OVER");
  return 0;
}
