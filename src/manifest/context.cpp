#include "manifest/context.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <pthread.h>

#include "manifest/embedded_assets.h"
#include "util/log.h"

namespace pawvella {
namespace {

constexpr size_t kContextStackBytes = 8 * 1024 * 1024;

struct ContextJob {
  std::string_view version_text;
  std::optional<ManifestContext> context;
  std::string error;
};

void* build_on_thread(void* arg) {
  auto* job = static_cast<ContextJob*>(arg);
  try {
    auto built = build_manifest_context(job->version_text, ManifestSettings::from_process());
    if (auto* context = std::get_if<ManifestContext>(&built))
      job->context = *context;
    else
      job->error = std::get<std::string>(built);
  } catch (const std::exception& error) {
    job->error = error.what();
  } catch (...) {
    job->error = "unknown failure";
  }
  return nullptr;
}

}  // namespace

ManifestSettings ManifestSettings::from_process() {
  ManifestSettings settings;
  if (const char* key = std::getenv("PAWVELLA_UPDATER_PUBKEY"); key && *key) settings.updater_pubkey = key;
  return settings;
}

std::variant<ManifestContext, std::string> build_manifest_context(std::string_view version_text,
                                                                  const ManifestSettings& settings) {
  auto version = parse_semver(version_text);
  if (!version) return "the version \"" + std::string(version_text) + "\" is not a semantic version";
  auto updater = updater_config(settings.updater_pubkey);
  if (auto* error = std::get_if<std::string>(&updater)) {
    // A broken setting keeps the shipped key rather than leaving the updater without one.
    log_line("PAWVELLA_UPDATER_PUBKEY is ignored: " + *error);
    updater = updater_config(std::nullopt);
  }
  const PackageInfoTexts& texts = package_info_texts();
  ManifestContext context{app_identity(),
                          PackageInfo{std::string(texts.name), *version, texts.authors, texts.description,
                                      texts.package_name},
                          window_definitions(),
                          &security_policy(),
                          &page_permissions(),
                          std::get<UpdaterConfig>(std::move(updater)),
                          &page_assets()};
  return context;
}

ManifestContext build_manifest_context_or_exit(std::string_view version_text) {
  ContextJob job{version_text, std::nullopt, {}};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kContextStackBytes);
  pthread_t thread;
  const int created = pthread_create(&thread, &attributes, build_on_thread, &job);
  pthread_attr_destroy(&attributes);
  if (created != 0) {
    log_line(std::string("unable to create thread with 8MiB stack: ") + std::strerror(created));
    std::abort();
  }
  pthread_setname_np(thread, "pavo-context");
  pthread_join(thread, nullptr);
  if (!job.context) {
    log_line("the generated application context panicked during its creation: " + job.error);
    std::_Exit(kContextFailureExitCode);
  }
  return *job.context;
}

}  // namespace pawvella
