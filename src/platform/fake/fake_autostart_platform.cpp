/*
 * Keeps a login entry and an elevated task as optional strings under one mutex. Scripted errors
 * are checked before either is changed, so a failed write, create or remove leaves the stored
 * values as they were. Task queries can be parked on a condition variable until the gate opens;
 * the other calls keep working meanwhile, because the wait gives the mutex up.
 */
#include "platform/fake/fake_autostart_platform.h"

#include <algorithm>
#include <cctype>

namespace pawvella {
namespace {

// Narrows the view instead of copying, so the result points into the caller's text and must not
// outlive it. The casts are needed because std::isspace is undefined for negative char values,
// which non-ASCII bytes can be.
std::string_view trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<std::string> FakeAutostartPlatform::executable_path(std::string& error) {
  std::lock_guard lock(mutex_);
  if (!path_) error = "no path";
  return path_;
}

std::optional<std::string> FakeAutostartPlatform::read_login_entry() {
  std::lock_guard lock(mutex_);
  // A blank entry reads as absent here, while login_entry() still returns it; other text comes
  // back untrimmed.
  if (!login_ || trim(*login_).empty()) return std::nullopt;
  return login_;
}

std::optional<std::string> FakeAutostartPlatform::write_login_entry(bool enabled) {
  std::lock_guard lock(mutex_);
  // Counted before the error check, so failed attempts are in login_writes() too.
  ++login_writes_;
  if (login_error_) return login_error_;
  if (!enabled) {
    login_.reset();
    return std::nullopt;
  }
  // Only enabling needs a path; disabling has already returned above.
  if (!path_) return "无法获取当前程序路径：no path";
  // Must stay in step with login_entry_command(), or a fresh entry would not match the expected
  // command.
  login_ = "\"" + *path_ + "\" --autostart";
  return std::nullopt;
}

bool FakeAutostartPlatform::same_login_command(std::string_view stored, std::string_view expected) {
  stored = trim(stored);
  expected = trim(expected);
  // The four-iterator form answers false for unequal lengths instead of reading past the shorter
  // text.
  return std::equal(stored.begin(), stored.end(), expected.begin(), expected.end(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

bool FakeAutostartPlatform::query_elevated_task() {
  std::unique_lock lock(mutex_);
  ++task_queries_;
  // The answer is what the system said when asked, however long the reply takes to come back.
  const bool present = task_.has_value();
  // Waiting releases the mutex, which lets hold_queries(false) in. A task created meanwhile does
  // not change the answer taken above.
  released_.wait(lock, [&] { return !held_; });
  return present;
}

TaskChange FakeAutostartPlatform::create_elevated_task(const std::string& path) {
  std::lock_guard lock(mutex_);
  if (create_error_) return {create_error_, std::nullopt, true};
  task_ = path;
  return {std::nullopt, true, false};
}

TaskChange FakeAutostartPlatform::remove_elevated_task() {
  std::lock_guard lock(mutex_);
  if (remove_error_) return {remove_error_, task_.has_value(), false};
  task_.reset();
  return {std::nullopt, false, false};
}

void FakeAutostartPlatform::set_path(std::optional<std::string> path) {
  std::lock_guard lock(mutex_);
  path_ = std::move(path);
}
void FakeAutostartPlatform::set_login_entry(std::optional<std::string> command) {
  std::lock_guard lock(mutex_);
  login_ = std::move(command);
}
std::optional<std::string> FakeAutostartPlatform::login_entry() const {
  std::lock_guard lock(mutex_);
  return login_;
}
void FakeAutostartPlatform::set_task(std::optional<std::string> command) {
  std::lock_guard lock(mutex_);
  task_ = std::move(command);
}
std::optional<std::string> FakeAutostartPlatform::task() const {
  std::lock_guard lock(mutex_);
  return task_;
}
void FakeAutostartPlatform::fail_login_write(std::optional<std::string> error) {
  std::lock_guard lock(mutex_);
  login_error_ = std::move(error);
}
void FakeAutostartPlatform::fail_task_create(std::optional<std::string> error) {
  std::lock_guard lock(mutex_);
  create_error_ = std::move(error);
}
void FakeAutostartPlatform::fail_task_remove(std::optional<std::string> error) {
  std::lock_guard lock(mutex_);
  remove_error_ = std::move(error);
}
void FakeAutostartPlatform::hold_queries(bool held) {
  {
    std::lock_guard lock(mutex_);
    held_ = held;
  }
  released_.notify_all();
}
int FakeAutostartPlatform::login_writes() const {
  std::lock_guard lock(mutex_);
  return login_writes_;
}
int FakeAutostartPlatform::task_queries() const {
  std::lock_guard lock(mutex_);
  return task_queries_;
}

}  // namespace pawvella
