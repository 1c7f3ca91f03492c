#include "manifest/context.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <pthread.h>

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
    auto built = build_manifest_context(job->version_text);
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

std::variant<ManifestContext, std::string> build_manifest_context(std::string_view version_text) {
  auto version = parse_semver(version_text);
  if (!version) return "the version \"" + std::string(version_text) + "\" is not a semantic version";
  const PackageInfoTexts& texts = package_info_texts();
  ManifestContext context{app_identity(),
                          PackageInfo{std::string(texts.name), *version, texts.authors, texts.description,
                                      texts.package_name},
                          window_definitions()};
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
