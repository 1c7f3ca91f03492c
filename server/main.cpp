// pawvella-server: reads the configuration, opens the store and serves until SIGINT or SIGTERM.
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <thread>

#include <sodium.h>

#include "config.h"
#include "crypto.h"
#include "http/api_server.h"
#include "mailer.h"
#include "password_workers.h"
#include "publish.h"
#include "skins/package_key.h"
#include "store/pruner.h"
#include "store/open_store.h"
#include "util/atomic_file.h"
#include "util/log.h"
#include "weather/weather_provider.h"

namespace {

using namespace pawvella;
using namespace pawvella::server;

constexpr size_t kMinPepperBytes = 16;
// Password hashing runs at a lower priority, so a flood of sign-ins leaves the cores to other requests.
constexpr int kPasswordNice = 10;

// A secret file's text without the line break at its end.
std::optional<std::string> read_secret(const std::string& path) {
  auto text = read_file(path, 64 * 1024);
  if (!text) return std::nullopt;
  while (!text->empty() && (text->back() == '\n' || text->back() == '\r')) text->pop_back();
  return text;
}

int fail(const std::string& text) {
  std::fprintf(stderr, "pawvella-server: %s\n", text.c_str());
  return 2;
}

uint64_t now_s() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

// "publish-work …" and "unpublish-work …": change the store and end.
int run_publish(bool unpublish, const std::vector<std::string>& args) {
  auto parsed = parse_publish_args(unpublish, args);
  if (auto* error = std::get_if<std::string>(&parsed)) return fail(*error + "\n" + publish_help_text());
  const auto& request = std::get<PublishRequest>(parsed);
  if (!init_crypto()) return fail("cannot start libsodium");
  umask(0077);
  if (std::string refused = check_database_setting(request.database); !refused.empty()) return fail(refused);
  auto opened = open_store(request.database, 1);
  if (auto* error = std::get_if<std::string>(&opened)) return fail(*error);
  auto& store = *std::get<std::unique_ptr<Store>>(opened);
  const std::string error = unpublish ? unpublish_work(store, request.work_id) : publish_work(store, request, now_s());
  if (!error.empty()) return fail(error);
  std::printf("%s %s\n", unpublish ? "unpublished" : "published", request.work_id.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Started by the server itself (see password_workers.h), on the socket it hands down.
  if (args.size() == 2 && args[0] == "password-worker") return run_password_worker(3, std::atoi(args[1].c_str()));
  if (!args.empty() && (args[0] == "publish-work" || args[0] == "unpublish-work")) {
    return run_publish(args[0] == "unpublish-work", std::vector<std::string>(args.begin() + 1, args.end()));
  }
  auto parsed = parse_args(args);
  if (auto* error = std::get_if<std::string>(&parsed)) return fail(*error);
  auto& config = std::get<ParsedArgs>(parsed);
  if (config.help) {
    std::fputs((help_text() + routes_help_text() + "\n" + publish_help_text()).c_str(), stdout);
    return 0;
  }
  if (const std::string error = check_config(config.config); !error.empty()) return fail(error);
  if (!init_crypto()) return fail("cannot start libsodium");

  ServerContext ctx;
  ctx.config = config.config;
  if (!ctx.config.otp_pepper_file.empty()) {
    auto pepper = read_secret(ctx.config.otp_pepper_file);
    if (!pepper || pepper->size() < kMinPepperBytes) {
      return fail("the pepper file must hold at least 16 bytes: " + ctx.config.otp_pepper_file);
    }
    ctx.pepper = std::move(*pepper);
  } else {
    ctx.pepper = random_token();
  }
  std::string smtp_password;
  if (!ctx.config.smtp_password_file.empty()) {
    auto secret = read_secret(ctx.config.smtp_password_file);
    if (!secret) return fail("cannot read the SMTP password file " + ctx.config.smtp_password_file);
    smtp_password = std::move(*secret);
  }
  ctx.skin_public_key = ctx.config.skin_public_key.empty() ? kPackagePublicKeyHex : ctx.config.skin_public_key;
  auto workers = PasswordWorkers::start(kConcurrentHashes, kPasswordNice);
  if (auto* error = std::get_if<std::string>(&workers)) return fail(*error);
  auto passwords = std::move(std::get<std::unique_ptr<PasswordWorkers>>(workers));
  ctx.passwords = passwords.get();
  auto dummy = passwords->hash(random_token());
  if (!dummy) return fail("cannot hash passwords (out of memory)");
  ctx.dummy_password_hash = std::move(*dummy);
  ctx.now_ms = [] {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
  };

  // The database, its WAL files and outbox mails hold user data: private to the server's user.
  umask(0077);
  auto opened = open_store(ctx.config.database, ctx.config.database_pool);
  if (auto* error = std::get_if<std::string>(&opened)) return fail(*error);
  auto store = std::move(std::get<std::unique_ptr<Store>>(opened));
  ctx.store = store.get();
  auto mailer = make_mailer(ctx.config, std::move(smtp_password));
  ctx.mailer = mailer.get();
  auto weather = make_weather_service(ctx.config.weather_fixture, ctx.config.weather_upstream,
                                      ctx.config.weather_upstream_ca, ctx.config.weather_places,
                                      ctx.config.weather_default_city);
  if (auto* error = std::get_if<std::string>(&weather)) return fail(*error);
  auto weather_service = std::move(std::get<std::unique_ptr<WeatherService>>(weather));
  ctx.weather = weather_service.get();

  // Signals are taken by one waiting thread, so stopping never runs inside a signal handler.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  // Large request bodies are mapped on their own and unmapped when freed, whichever thread frees them;
  // glibc would otherwise raise this threshold after the first one and keep later ones in its arenas.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  // One allocator arena per worker thread would keep what each large request left behind; a few shared
  // ones, trimmed after large requests, give it back.
  mallopt(M_ARENA_MAX, 4);
  // Every connection is a descriptor: the soft limit goes as high as the hard one allows.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < ctx.config.max_connections + 64) {
    log_line("warning: the open-file limit (" + std::to_string(files.rlim_cur) + ") is below --max-connections");
  }
  Pruner pruner(*store, [&ctx] { return ctx.now_ms() / 1000; }, ctx.config.prune_interval, ctx.config.tombstone_days,
                ctx.config.session_idle_days);

  ApiServer server(ctx);
  if (const std::string error = server.bind(); !error.empty()) return fail(error);
  if (!ctx.config.port_file.empty()) {
    if (auto error = write_file_atomically(ctx.config.port_file, std::to_string(server.port()) + "\n")) {
      return fail(*error);
    }
  }
  log_line("pawvella-server listening on https://" + ctx.config.listen_host + ":" + std::to_string(server.port()) +
           (ctx.config.dev_mode ? " (development mode)" : ""));
  std::thread waiter([&] {
    int received = 0;
    sigwait(&signals, &received);
    server.stop();
  });
  const bool served = server.run();
  // The listener may also end on its own; wake the waiter so it can be joined.
  pthread_kill(waiter.native_handle(), SIGTERM);
  waiter.join();
  return served ? 0 : 1;
}
