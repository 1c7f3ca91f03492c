/*
 * Gives threads a full name for logs plus a short OS name, and runs their bodies behind a
 * catch-all. spawn_named claims an OS name before the thread starts; the new thread sets both
 * names, runs the body in run_guarded and gives the OS name back last. The set of live names and
 * the counter behind shortened names share g_names_mutex, while the failure hook is atomic, so a
 * failing thread reads it without that lock.
 */
#include "util/thread.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <pthread.h>
#include <set>

#include "util/log.h"

namespace pawvella {
namespace {

std::mutex g_names_mutex;
std::atomic<GuardedFailureHook> g_failure_hook{nullptr};
// Never destroyed: detached pool workers may still release their names while the process exits.
std::set<std::string>& live_os_names() {
  static auto* names = new std::set<std::string>;
  return *names;
}
unsigned g_name_counter = 0;

thread_local std::string t_full_name;

// Fixed-width digits filled from the right: 37 at width 2 gives "11". Higher digits are dropped,
// so the value has to stay below 36^width to remain distinct.
std::string base36(unsigned value, size_t width) {
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string out(width, '0');
  for (size_t i = width; i-- > 0;) {
    out[i] = kDigits[value % 36];
    value /= 36;
  }
  return out;
}

// Cuts at a byte count without splitting a UTF-8 sequence.
std::string_view utf8_prefix(std::string_view text, size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  // text[end] is the first byte left out; while it is a continuation byte the cut moves back. With
  // a three-byte character at bytes 10 to 12 and a limit of 12, the cut lands on 10.
  size_t end = max_bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace

void set_guarded_failure_hook(GuardedFailureHook hook) noexcept { g_failure_hook.store(hook); }

bool run_guarded(std::string_view what, const std::function<void()>& body) noexcept {
  try {
    body();
    return true;
  } catch (const std::exception& error) {
    log_line(std::string(what) + " ended by an exception: " + error.what());
  } catch (...) {
    log_line(std::string(what) + " ended by an unknown exception");
  }
  if (const GuardedFailureHook hook = g_failure_hook.load()) hook();
  return false;
}

std::string claim_os_thread_name(std::string_view full_name) {
  std::lock_guard lock(g_names_mutex);
  auto& names = live_os_names();
  std::string candidate(utf8_prefix(full_name, kMaxOsThreadNameBytes));
  // Equal sizes mean nothing was cut, so a free name of up to 15 bytes is used unchanged.
  if (candidate.size() == full_name.size() && !names.contains(candidate)) {
    names.insert(candidate);
    return candidate;
  }
  // Shortened or taken: a 12-byte stem, "~" and a two-character counter keep it unique.
  const std::string stem(utf8_prefix(full_name, kMaxOsThreadNameBytes - 3));
  for (unsigned tries = 0; tries < 36 * 36; ++tries) {
    candidate = stem + "~" + base36(g_name_counter++ % (36 * 36), 2);
    if (!names.contains(candidate)) {
      names.insert(candidate);
      return candidate;
    }
  }
  return stem;  // 1296 live threads of one stem: give up on uniqueness, never fail the spawn.
}

void release_os_thread_name(const std::string& os_name) {
  std::lock_guard lock(g_names_mutex);
  live_os_names().erase(os_name);
}

const std::string& current_thread_name() { return t_full_name; }

void name_current_thread(std::string full_name) { t_full_name = std::move(full_name); }

std::thread spawn_named(std::string full_name, std::function<void()> body) {
  std::string os_name = claim_os_thread_name(full_name);
  try {
    return std::thread([full = std::move(full_name), os = os_name, fn = std::move(body)]() mutable {
      t_full_name = full;
      pthread_setname_np(pthread_self(), os.c_str());
      run_guarded("thread " + full, fn);
      release_os_thread_name(os);
    });
  } catch (...) {
    // No thread started that could release the name, so it is given back before the error reaches
    // the caller.
    release_os_thread_name(os_name);
    throw;
  }
}

}  // namespace pawvella
