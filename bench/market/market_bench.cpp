// Starts pawvella-server on loopback and measures, medians of 30 each, in the same run:
//   - account_sync_cloud_skins with nothing to change (one pinned skin and keyboard already installed)
//     against its floor: one library GET plus list_custom_skins and list_custom_keyboards (goal <= 2 x);
//   - the acquisition of a fresh 256 KiB keyboard (acquire, package GET, install) against one GET of the
//     same package plus import_custom_keyboard of the same bytes (goal <= 2 x).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "account/account_cmds.h"
#include "account/market/keyboard_plaza.h"
#include "account/market/library_pins.h"
#include "account/market/library_sync.h"
#include "market_helpers.h"
#include "platform/fake/fake_secret_store.h"
#include "skins/keyboard_cmds.h"
#include "skins/keyboard_store.h"
#include "skins/package_codec.h"
#include "skins/skin_cmds.h"
#include "skins/skin_store.h"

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

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double ms_since(Steady::time_point start) { return std::chrono::duration<double, std::milli>(Steady::now() - start).count(); }

constexpr int kRounds = 30;

}  // namespace

int main() {
  TempDir dir("pawvella-market-bench");
  ServerProcess server(dir.path(), {"--code-cooldown", "0", "--skin-public-key", test_public_key_hex()});
  ApiConfig config;
  config.primary_base = server.base();
  config.secondary_base = server.base();
  config.extra_ca_file = server.ca_file().string();
  ApiClient client(config);
  AccountManager manager(dir.path() / "session.json", std::make_shared<FakeSecretStore>(), std::nullopt);
  Quiet quiet;
  AccountCommandContext account{client, manager, quiet, std::string(64, 'b'), [] { return SyncRunOutcome(std::string("skipped")); }};
  const std::string email = "bench@example.com";
  if (!account_send_otp(account, email).is_ok()) return std::fprintf(stderr, "send-code failed\n"), 1;
  (void)account_verify_otp(account, email, server.take_mailed_code(email));
  if (!manager.signed_in()) return std::fprintf(stderr, "sign-in failed\n"), 1;
  const auto session = std::get<PersistedAccountSession>(manager.current_session_token(""));

  auto skins = load_skin_store(test_public_key_hex(), dir.path() / "skins", std::nullopt);
  auto keyboards = std::make_shared<CustomKeyboardStore>(dir.path() / "keyboards", test_public_key_hex());
  // Events are written out as the app's emit writes them.
  const StoreEvents events{[](const std::string&, const nlohmann::ordered_json& payload) { (void)payload.dump(); }, {}};
  const MarketContext context{client, manager, skins.get(), keyboards.get(), events, {}};
  // A 256 KiB keyboard package: most of it one acrylic image.
  const auto big_keyboard = [](const std::string& id) {
    return market_package("keyboard", id, 1, {{"assets", {{"leftAcrylicPngB64", "$png:64x64:147000"}}}});
  };
  for (const auto& [kind, id] : std::vector<std::pair<std::string, std::string>>{{"skin", "sk-idle"}, {"keyboard", "kb-idle"}}) {
    const auto done = publish(server, kind, id, kind == "skin" ? market_package(kind, id, 1) : big_keyboard(id));
    if (done.status != 0) return std::fprintf(stderr, "publish failed: %s\n", done.error_text.c_str()), 1;
  }
  (void)server.send_json("POST", "/v1/market/skins/sk-idle/acquire", nlohmann::json::object(), session.session_token);
  if (!std::holds_alternative<MarketAcquireReply>(acquire_market_keyboard(context, "kb-idle")) ||
      !std::holds_alternative<CloudLibraryReply>(toggle_cloud_skin_pin(context, "sk-idle", true)))
    return std::fprintf(stderr, "setting up the library failed\n"), 1;

  // 1. A sync with nothing to change against its floor.
  std::vector<double> syncs, floors;
  for (int i = 0; i < kRounds; ++i) {
    auto started = Steady::now();
    auto result = sync_cloud_skins_task(context);
    syncs.push_back(ms_since(started));
    if (!std::holds_alternative<CloudLibraryReply>(result) || std::get<CloudLibraryReply>(result).synced_count != 0)
      return std::fprintf(stderr, "the idle sync changed something\n"), 1;
    ApiRequest library;
    library.path = "/v1/market/library";
    library.session_token = session.session_token;
    started = Steady::now();
    (void)client.request(library);
    (void)list_custom_skins_cmd(*skins).to_json_text();
    (void)list_custom_keyboards_cmd(*keyboards).to_json_text();
    floors.push_back(ms_since(started));
  }
  double ratio = median(syncs) / median(floors);
  std::printf("library sync with nothing to change: median %.2f ms; library GET + both lists: median %.2f ms; "
              "ratio %.2f (goal <= 2) %s\n", median(syncs), median(floors), ratio, ratio <= 2 ? "ok" : "OVER");

  // 2. A fresh 256 KiB keyboard each round (its slot and copy freed after), against GET + import.
  std::vector<std::string> works;
  size_t bytes = 0;
  for (int i = 0; i < kRounds; ++i) {
    const std::string id = "kb-big-" + std::to_string(i);
    const std::string package = big_keyboard(id);
    bytes = package.size();
    const auto done = publish(server, "keyboard", id, package);
    if (done.status != 0) return std::fprintf(stderr, "publish failed: %s\n", done.error_text.c_str()), 1;
    works.push_back(id);
  }
  std::vector<double> acquisitions, baseline;
  auto plain = std::make_shared<CustomKeyboardStore>(dir.path() / "imported", test_public_key_hex());
  for (const std::string& id : works) {
    auto started = Steady::now();
    auto acquired = acquire_market_keyboard(context, id);
    acquisitions.push_back(ms_since(started));
    if (!std::holds_alternative<MarketAcquireReply>(acquired) || !std::get<MarketAcquireReply>(acquired).keyboard)
      return std::fprintf(stderr, "acquisition of %s failed\n", id.c_str()), 1;
    ApiRequest package;
    package.path = "/v1/market/skins/" + id + "/package";
    package.session_token = session.session_token;
    package.timeout = std::chrono::seconds(30);
    started = Steady::now();
    auto got = client.request(package);
    double floor_ms = ms_since(started);
    if (!std::holds_alternative<ApiResponse>(got)) return std::fprintf(stderr, "package GET failed\n"), 1;
    const std::string file_b64 = packages::encode_base64_standard(std::get<ApiResponse>(got).reply.at("envelope").dump());
    started = Steady::now();
    const auto imported = import_custom_keyboard_cmd(*plain, {}, file_b64);
    baseline.push_back(floor_ms + ms_since(started));
    if (!imported.is_ok()) return std::fprintf(stderr, "import failed: %s\n", imported.error_text().c_str()), 1;
    (void)toggle_cloud_skin_pin(context, id, false);
  }
  ratio = median(acquisitions) / median(baseline);
  std::printf("acquisition of a %.0f KiB keyboard: median %.2f ms; package GET + import: median %.2f ms; "
              "ratio %.2f (goal <= 2) %s\n", static_cast<double>(bytes) / 1024, median(acquisitions), median(baseline),
              ratio, ratio <= 2 ? "ok" : "OVER");
  return 0;
}
