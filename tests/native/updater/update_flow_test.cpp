// The release check against three HTTPS servers on loopback, the cached record and its event, and
// installing a signed archive beside a stand-in executable.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <mutex>

#include "loopback_https_server.h"
#include "release_fixture.h"
#include "support/temp_dir.h"
#include "updater/self_install.h"
#include "updater/update_flow.h"

namespace pawvella {
namespace {

using testing::LoopbackHttpsServer;
using testing::ScriptedReply;
using testing::SeenRequest;
using testing::TempDir;

// Runs the release check and the installation against local HTTPS servers and compares answers,
// events and files. UpdateServers gives each test three fresh servers and settings that name them
// in order; script fixes what one of them replies. InstallTest adds an installed program and a
// signed release to fetch. Recorder supplies hooks that log instead of sleeping or restarting, so
// the order of side effects can be compared. UpdaterState carries the cached record, the kept
// download and the busy flag from one call to the next within a test.
ScriptedReply json_reply(const std::string& body, int status = 200) {
  ScriptedReply reply;
  reply.status = status;
  reply.body = body;
  return reply;
}

// With the defaults this is a manifest that offers the version for the archive platform. The
// checks only report the URL and signature; the install tests pass real ones.
std::string manifest(const std::string& version, const std::string& url = "https://127.0.0.1:1/x.zip",
                     const std::string& signature = "c2ln", const std::string& platform = "linux-x86_64-zip") {
  return nlohmann::json{{"version", version},
                        {"notes", "新版本"},
                        {"pub_date", "2026-01-15T20:05:09.120+08:00"},
                        {"platforms", {{platform, {{"url", url}, {"signature", signature}}}}}}
      .dump();
}

class UpdateServers : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A proxy set in the environment could otherwise receive the requests meant for loopback.
    for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) unsetenv(name);
    dir_ = new TempDir("pawvella-updater");
    // The certificate and the key pairs are made once for the suite, while the servers are new for
    // each test.
    certificate_ = new testing::TestCertificate(testing::make_test_certificate(dir_->path()));
    keys_ = new testing::MinisignKeys(dir_->path() / "keys");
    other_keys_ = new testing::MinisignKeys(dir_->path() / "other");
  }
  static void TearDownTestSuite() {
    delete other_keys_;
    delete keys_;
    delete certificate_;
    delete dir_;
  }

  void SetUp() override {
    // New servers start with no recorded requests and no script from the test before.
    for (auto& server : servers_) server = std::make_unique<LoopbackHttpsServer>(*certificate_);
    // The position in this list is the order in which the check asks, and servers_ uses the same
    // indexes as script().
    settings_.endpoints = {servers_[0]->base() + "/updates/latest.json", servers_[1]->base() + "/updates/latest.json",
                           servers_[2]->base() + "/releases/latest/download/latest.json"};
    // The servers show a certificate made for the test, which the client accepts through this
    // extra CA file.
    settings_.extra_ca_file = certificate_->cert_file.string();
    settings_.pubkey = keys_->pubkey_base64();
  }

  void script(int index, ScriptedReply reply) {
    // The reply is captured by value because the server answers after this call has returned. It
    // is the same for each path.
    servers_[index]->set_script([reply](const SeenRequest&) { return reply; });
  }

  // Reads settings_ at the time of the call, so a test may change an endpoint between two checks.
  ReleaseCheck check() { return run_release_check(settings_); }

  static inline TempDir* dir_ = nullptr;
  static inline testing::TestCertificate* certificate_ = nullptr;
  static inline testing::MinisignKeys* keys_ = nullptr;
  static inline testing::MinisignKeys* other_keys_ = nullptr;
  std::unique_ptr<LoopbackHttpsServer> servers_[3];
  UpdaterSettings settings_;
};

// A ReleaseCheck holds either an error text or an optional update. An error is reported as a test
// failure here, so it cannot pass for "no update" in tests that expect nullopt.
std::optional<PendingUpdate> found(const ReleaseCheck& result) {
  if (auto* error = std::get_if<std::string>(&result)) ADD_FAILURE() << *error;
  return std::holds_alternative<std::string>(result) ? std::nullopt : std::get<std::optional<PendingUpdate>>(result);
}

TEST_F(UpdateServers, A204EndsTheCheckWithNoUpdate) {
  script(0, json_reply("", 204));
  // The second server offers a far newer version, which would be found if the check went on after
  // the 204.
  script(1, json_reply(manifest("9.0.0")));
  EXPECT_FALSE(found(check()));
  EXPECT_TRUE(servers_[1]->requests().empty()) << "later endpoints are not asked";
}

TEST_F(UpdateServers, SkipsAnUnreachableAndA404EndpointForTheThird) {
  // Nothing listens on this port, so the first endpoint fails at the connection and the second by
  // its status.
  settings_.endpoints[0] = "https://127.0.0.1:" + std::to_string(testing::closed_loopback_port()) + "/u.json";
  script(1, json_reply("{}", 404));
  // The manifest says v2.0.1 and the update reports 2.0.1. The date is rewritten too: the fraction
  // .120 comes back as .12 and the offset gains seconds.
  script(2, json_reply(manifest("v2.0.1")));
  auto update = found(check());
  ASSERT_TRUE(update);
  EXPECT_EQ(update->version, "2.0.1");
  EXPECT_EQ(update->pub_date, "2026-01-15 20:05:09.12 +08:00:00");
  EXPECT_EQ(update->url, "https://127.0.0.1:1/x.zip");
  const auto seen = servers_[2]->requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].headers.at("accept"), "application/json");
  EXPECT_EQ(seen[0].path, "/releases/latest/download/latest.json");
}

TEST_F(UpdateServers, FailsWithTheRememberedErrorOrTheFetchText) {
  script(1, json_reply("{}", 404));
  script(2, json_reply("{}", 500));
  script(0, json_reply("{}", 404));
  // Error statuses alone leave no remembered error, so the general text is the answer.
  EXPECT_EQ(std::get<std::string>(check()), "Could not fetch a valid release JSON from the remote");

  const std::string closed = "https://127.0.0.1:" + std::to_string(testing::closed_loopback_port()) + "/u.json";
  settings_.endpoints[0] = closed;
  // The connection error of the first endpoint outlives the 404 and 500 that follow it. Only the
  // start is compared, since the reason after the colon comes from the system.
  const auto error = std::get<std::string>(check());
  EXPECT_EQ(error.rfind("error sending request for url (" + closed + "): ", 0), 0u) << error;

  settings_.endpoints[0] = servers_[0]->base() + "/updates/latest.json";
  // The other two servers still answer 404 and 500 from the scripts above, so the error about this
  // manifest is what remains.
  script(0, json_reply(R"({"notes":"no version"})"));
  EXPECT_EQ(std::get<std::string>(check()), "the `version` field was not set on the updater response")
      << "a manifest error is remembered when nothing better comes";
}

TEST_F(UpdateServers, ABodyThatIsNotJsonEndsTheCheck) {
  // A 404 moves on to the next endpoint, but a successful reply that is not JSON stops the check,
  // even though the second server has a good manifest.
  script(0, json_reply("<html>maintenance</html>"));
  script(1, json_reply(manifest("2.0.1")));
  EXPECT_EQ(std::get<std::string>(check()).rfind("the release manifest is not JSON", 0), 0u);
  EXPECT_TRUE(servers_[1]->requests().empty());
}

TEST_F(UpdateServers, ComparesVersionsAndPicksThePlatformEntry) {
  // The expected values fit a running version of 2.0.0: an equal or lower version is no update,
  // and 2.0.1-beta.1 is one because a prerelease of 2.0.1 still ranks above 2.0.0. The last two
  // rows show the plain platform name and a manifest with its URL and signature at the top level.
  struct Row {
    std::string body;
    bool update;
  } rows[] = {{manifest("vv2.0.1"), true},   {manifest("2.0.0"), false},
              {manifest("1.9.9"), false},    {manifest("2.0.1-beta.1"), true},
              {manifest("2.0.1", "https://127.0.0.1:1/y", "c2ln", "linux-x86_64"), true},
              {R"({"version":"2.0.1","url":"https://127.0.0.1:1/top","signature":"c2ln"})", true}};
  for (const Row& row : rows) {
    script(0, json_reply(row.body));
    EXPECT_EQ(found(check()).has_value(), row.update) << row.body;
  }
  // A newer version without an entry for this platform is an error and not "no update". The text
  // lists the names in the order they are tried, and it begins with a space.
  script(0, json_reply(manifest("2.0.1", "https://a/x", "c2ln", "windows-x86_64")));
  EXPECT_EQ(std::get<std::string>(check()),
            " None of the fallback platforms `[\"linux-x86_64-zip\", \"linux-x86_64\"]` were found in the response "
            "`platforms` object");
}

// Hooks that record what the flows did, in order.
struct Recorder {
  // The hooks append to the lists below under this lock. The tests read the lists without it,
  // after the flow has returned.
  std::mutex mutex;
  std::vector<std::string> log;
  std::vector<nlohmann::ordered_json> progress;
  std::vector<nlohmann::ordered_json> available;

  void note(std::string line) {
    std::lock_guard lock(mutex);
    log.push_back(std::move(line));
  }
  // The hooks keep a pointer to this recorder, so it must outlive them. The check hook is not set
  // here; the CheckForUpdate test fills it in itself.
  UpdaterHooks hooks(const std::filesystem::path& target) {
    UpdaterHooks h;
    h.emit = [this](const std::string& event, const nlohmann::ordered_json& payload) {
      // Both lists are extended under one lock. Calling note() here would lock the same mutex a
      // second time, which std::mutex does not allow.
      std::lock_guard lock(mutex);
      // A payload without a stage leaves a trailing space, which is why the expected log below
      // holds "app-update-available " with one.
      log.push_back(event + " " + payload.value("stage", std::string()));
      (event == kUpdateProgressEvent ? progress : available).push_back(payload);
    };
    h.refresh_tray = [this] { note("refresh_tray"); };
    h.restore_cursors = [this] { note("restore_cursors"); };
    h.release_guard = [this] { note("release_guard"); };
    h.restart = [this] { note("restart"); };
    // Only the length of the pause is logged, so the tests do not wait but can still compare it.
    h.sleep = [this](std::chrono::milliseconds pause) { note("sleep " + std::to_string(pause.count())); };
    h.install_target = target;
    return h;
  }
};

TEST(CheckForUpdate, CachesTheRecordFeedsTheTrayAndAnnouncesOnlyNewReleases) {
  UpdaterState state;
  Recorder recorder;
  UpdaterHooks hooks = recorder.hooks("/unused");
  UpdaterSettings settings;
  settings.endpoints = {"https://u.example/latest.json"};
  settings.pubkey = testing::base64("untrusted comment: k\nRWQAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\n");
  ReleaseCheck next = std::optional<PendingUpdate>(
      PendingUpdate{"2.0.0", "2.0.1", *parse_semver("2.0.1"), std::nullopt, "", "https://u.example/a.zip", "s"});
  // next is captured by reference, so each assignment to it below decides what the following check
  // finds, without a network.
  hooks.check = [&](const UpdaterSettings&) { return next; };

  auto first = check_for_update(settings, state, hooks);
  ASSERT_TRUE(std::holds_alternative<UpdateInfo>(first)) << std::get<std::string>(first);
  const UpdateInfo info = std::get<UpdateInfo>(first);
  // Comparing the dumped text also fixes the order of the keys, and it shows that a missing date
  // becomes null.
  EXPECT_EQ(info.to_json().dump(),
            R"({"hasUpdate":true,"currentVersion":"2.0.0","latestVersion":"2.0.1","notes":"","pubDate":null,)"
            R"("canAutoInstall":true,"fallbackUrl":"https://pawvella.app"})");
  EXPECT_EQ(cached_update_info(state), info);
  EXPECT_EQ(update_tray_label(*updater_latest_version(state)), "发现新版本 v2.0.1 · 立即更新…");
  ASSERT_EQ(recorder.available.size(), 1u);
  EXPECT_EQ(recorder.available[0], info.to_json());
  // The tray is refreshed before the event is sent.
  EXPECT_EQ(recorder.log, (std::vector<std::string>{"refresh_tray", "app-update-available "}));

  next = std::string("connection refused");
  // The error of the check comes back behind a prefix, and the record from the first check stays
  // cached.
  EXPECT_EQ(std::get<std::string>(check_for_update(settings, state, hooks)), "检查更新失败：connection refused");
  EXPECT_EQ(cached_update_info(state), info) << "a failed check keeps the cache";

  // A check that succeeds without an update differs from a failed one: it clears the latest
  // version and the pending update that the first check stored.
  next = std::optional<PendingUpdate>();
  EXPECT_FALSE(std::get<UpdateInfo>(check_for_update(settings, state, hooks)).has_update);
  EXPECT_FALSE(updater_latest_version(state));
  EXPECT_FALSE(take_pending_update(state)) << "the earlier pending update is dropped";
  EXPECT_EQ(recorder.available.size(), 1u) << "no event without an update";

  // The hook would still answer "no update", so this error comes from the empty endpoint list and
  // not from the check.
  settings.endpoints.clear();
  EXPECT_EQ(std::get<std::string>(check_for_update(settings, state, hooks)),
            "初始化更新模块失败：no update endpoint is configured");
}

// Adds an installed program and a published release 2.0.1 to the servers. state_ and recorder_
// last for one test, so repeated install() calls in a test share the busy flag, the kept download
// and the log.
class InstallTest : public UpdateServers {
 protected:
  void SetUp() override {
    // The servers and the public key in settings_ have to exist before publish() below uses them.
    UpdateServers::SetUp();
    install_dir_ = std::make_unique<TempDir>("pawvella-install");
    target_ = install_dir_->path() / "pawvella";
    testing::write_all(target_, old_program_);
    ::chmod(target_.c_str(), 0755);
    program_ = testing::fake_elf(std::string(300000, 'n'));
    // The archive is written beside the install folder and not in it, because a test counts the
    // entries of that folder.
    const std::string zip = testing::make_zip(install_dir_->path() / "../pawvella-release.zip", {{"pawvella", program_}});
    publish(zip, keys_->sign(zip, "version:2.0.1"));
  }
  // The archive lies outside install_dir_, so it is removed separately. Its path leads through
  // that folder, which must still exist at this point.
  void TearDown() override { std::filesystem::remove(install_dir_->path() / "../pawvella-release.zip"); }

  // Serves a manifest for 2.0.1 on the first endpoint and `archive` under /dl/pawvella.zip.
  void publish(std::string archive, std::string signature, ScriptedReply download = {}) {
    // The parameter is a copy, so a caller may pass archive_ itself. The member then holds the
    // release published last, which republish_signed_by signs again.
    archive_ = std::move(archive);
    const std::string body = manifest("2.0.1", servers_[0]->base() + "/dl/pawvella.zip", signature);
    // Only the body and the content type are replaced; a status or stall that the caller set in
    // the reply stays in force.
    download.body = archive_;
    download.content_type = "application/zip";
    // Both replies are captured by value. A path other than the archive's gets the manifest, so
    // one server plays both parts.
    servers_[0]->set_script([body, download](const SeenRequest& request) {
      return request.path == "/dl/pawvella.zip" ? download : json_reply(body);
    });
  }
  void republish_signed_by(const testing::MinisignKeys& keys, const std::string& comment = "version:2.0.1") {
    publish(archive_, keys.sign(archive_, comment));
  }

  // The hooks are built anew for each call but write to the same recorder_, so its lists grow
  // until a test clears them.
  std::optional<std::string> install() { return install_app_update(settings_, state_, recorder_.hooks(target_)); }

  // Checks a refusal from outside: the answer, the untouched program, a closing error event with
  // its counts reset, and a cleared busy flag that lets a retry start.
  void expect_failed_unchanged(const std::optional<std::string>& answer, const std::string& text) {
    EXPECT_EQ(answer, text);
    EXPECT_TRUE(testing::read_all(target_) == old_program_) << "the installed program changed";
    // A failed ASSERT leaves only this helper, and it protects the back() call below from an empty
    // list.
    ASSERT_FALSE(recorder_.progress.empty());
    EXPECT_EQ(recorder_.progress.back().dump(),
              nlohmann::ordered_json({{"stage", "error"}, {"downloaded", 0}, {"total", nullptr}, {"percent", nullptr},
                                      {"message", text}})
                  .dump());
    // This walks the log from its last clearing, so earlier attempts in the same test must not
    // have handed over either.
    for (const auto& line : recorder_.log) {
      EXPECT_NE(line, "release_guard") << "a failed installation keeps the single-instance guard";
      EXPECT_NE(line, "restore_cursors");
    }
    EXPECT_FALSE(state_.installing.load());
  }

  std::unique_ptr<TempDir> install_dir_;
  std::filesystem::path target_;
  const std::string old_program_ = testing::fake_elf("old build");
  std::string program_;
  std::string archive_;
  UpdaterState state_;
  Recorder recorder_;
};

TEST_F(InstallTest, ReplacesTheExecutableAfterVerifyingAndThenHandsOver) {
  EXPECT_EQ(install(), std::nullopt);
  EXPECT_TRUE(testing::read_all(target_) == program_) << "the new program is not in place";
  struct stat info {};
  ASSERT_EQ(::stat(target_.c_str(), &info), 0);
  // The new file has the 0755 that SetUp gave the old one.
  EXPECT_EQ(info.st_mode & 0777, 0755u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(install_dir_->path()), {}), 1)
      << "no temporary file is left";

  // Four is the least: connecting, one downloaded chunk, verifying and restarting. The last three
  // places are therefore known however many chunks arrive.
  ASSERT_GE(recorder_.progress.size(), 4u);
  EXPECT_EQ(recorder_.progress.front().dump(),
            R"({"stage":"downloading","downloaded":0,"total":null,"percent":0,"message":"正在连接更新服务器…"})");
  const auto& last_chunk = recorder_.progress[recorder_.progress.size() - 3];
  EXPECT_EQ(last_chunk["downloaded"], archive_.size());
  EXPECT_EQ(last_chunk["percent"], 100);
  EXPECT_EQ(recorder_.progress[recorder_.progress.size() - 2]["message"], "下载完成，正在校验签名并安装…");
  EXPECT_EQ(recorder_.progress.back()["message"], "安装完成，正在重启帕维…");

  // The number of download events varies, so only the last eight entries are compared. They fix
  // that the guard is released and the cursors restored before the restart.
  std::vector<std::string> tail(recorder_.log.end() - 8, recorder_.log.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"app-update-progress installing", "sleep 150", "restore_cursors",
                                            "release_guard", "refresh_tray", "app-update-progress restarting",
                                            "sleep 220", "restart"}));
  EXPECT_FALSE(cached_update_info(state_));
  // The last request is the download, which asks for bytes where the manifest request asked for
  // JSON.
  EXPECT_EQ(servers_[0]->requests().back().headers.at("accept"), "application/octet-stream");
}

TEST_F(InstallTest, RefusesTamperedOrMisleadingReleasesAndChangesNothing) {
  // settings_ still holds the public key of keys_, so a release signed by the other pair must
  // fail.
  republish_signed_by(*other_keys_);
  expect_failed_unchanged(install(), "更新安装失败：the update was signed with another key");

  // Clearing the list makes the last progress event belong to the next attempt.
  recorder_.progress.clear();
  republish_signed_by(*keys_, "version:2.0.0");
  EXPECT_EQ(install()->rfind("更新安装失败：The update was signed for version 2.0.0", 0), 0u);

  std::string flipped = archive_;
  // One changed bit in the middle of the archive is enough. The signature passed below is made
  // from archive_ before publish() replaces it with the flipped bytes.
  flipped[flipped.size() / 2] ^= 1;
  publish(flipped, keys_->sign(archive_, "version:2.0.1"));
  recorder_.progress.clear();
  expect_failed_unchanged(install(), "更新安装失败：the update signature does not match the downloaded file");

  // These archives carry valid signatures, so it is their contents that get them refused: a path
  // outside the folder and a second entry.
  for (const auto& entries : {std::vector<testing::ZipEntry>{{"../pawvella", program_}},
                              std::vector<testing::ZipEntry>{{"pawvella", program_}, {"extra", "x"}}}) {
    const std::string zip = testing::make_zip(install_dir_->path() / "../pawvella-release.zip", entries);
    publish(zip, keys_->sign(zip, "version:2.0.1"));
    recorder_.progress.clear();
    const auto answer = install();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->rfind("更新安装失败：", 0), 0u);
    // The answer serves as its own expected text; only its prefix is fixed above, and this call
    // checks that the error event repeats it and the program is unchanged.
    expect_failed_unchanged(answer, *answer);
  }

  // A signed executable that is no archive: releases are ZIPs.
  publish(program_, keys_->sign(program_, "version:2.0.1"));
  recorder_.progress.clear();
  expect_failed_unchanged(install(), "更新安装失败：invalid updater binary format");
}

TEST_F(InstallTest, ReportsA404AndAStalledDownloadThenARetryWorks) {
  // publish() puts the archive in place of the body "gone", so the refusal rests on the status
  // alone.
  publish(archive_, keys_->sign(archive_, "version:2.0.1"), json_reply("gone", 404));
  expect_failed_unchanged(install(), "更新安装失败：Download request failed with status: 404 Not Found");

  const auto usual_window = settings_.stall_window;
  // The window is one second and the body pauses for eight, so an answer in under eight seconds
  // shows that the download was given up during the pause.
  settings_.stall_window = std::chrono::seconds(1);
  ScriptedReply stalled;
  constexpr auto kStall = std::chrono::milliseconds(8000);
  stalled.stall_in_body = kStall;
  publish(archive_, keys_->sign(archive_, "version:2.0.1"), stalled);
  const auto started = std::chrono::steady_clock::now();
  const auto answer = install();
  EXPECT_LT(std::chrono::steady_clock::now() - started, kStall) << "the stall guard fired before the body went on";
  ASSERT_TRUE(answer);
  expect_failed_unchanged(answer, *answer);

  // The retry downloads with the usual window: a loaded machine's slow second is no stall.
  settings_.stall_window = usual_window;
  publish(archive_, keys_->sign(archive_, "version:2.0.1"));
  // Success on the same state_ shows that the two failures left nothing behind that blocks a
  // retry.
  EXPECT_EQ(install(), std::nullopt);
  EXPECT_TRUE(testing::read_all(target_) == program_) << "the new program is not in place";
}

TEST_F(InstallTest, InTwoStepsTheDownloadVerifiesAndKeepsTheProgramAndTheInstallationPutsItInPlace) {
  EXPECT_EQ(install_downloaded_update(state_, recorder_.hooks(target_)), "更新安装失败：no update has been downloaded");
  EXPECT_TRUE(recorder_.progress.empty()) << "nothing to install: no progress";

  EXPECT_EQ(download_app_update(settings_, state_, recorder_.hooks(target_)), std::nullopt);
  EXPECT_TRUE(testing::read_all(target_) == old_program_) << "a download alone installs nothing";
  for (const auto& line : recorder_.log) {
    EXPECT_NE(line, "restart");
    EXPECT_NE(line, "release_guard");
    EXPECT_NE(line, "app-update-progress installing") << "the download does not say it installs";
  }
  EXPECT_FALSE(state_.installing.load());

  // The kept program survives a failed installation and goes in on the next try.
  const std::filesystem::path unwritable = "/nonexistent/pawvella";
  // value_or turns an unexpected success into an empty text, which fails the prefix comparison
  // instead of throwing.
  EXPECT_EQ(install_downloaded_update(state_, recorder_.hooks(unwritable)).value_or("").rfind("更新安装失败：", 0), 0u);
  // With the log emptied, the whole of it can be compared below, which also shows that the second
  // step downloads nothing.
  recorder_.log.clear();
  EXPECT_EQ(install_downloaded_update(state_, recorder_.hooks(target_)), std::nullopt);
  EXPECT_TRUE(testing::read_all(target_) == program_) << "the new program is not in place";
  EXPECT_EQ(recorder_.log, (std::vector<std::string>{"app-update-progress installing", "sleep 150", "restore_cursors",
                                                     "release_guard", "refresh_tray", "app-update-progress restarting",
                                                     "sleep 220", "restart"}));
  // After a success the busy flag stays set, unlike after a failure, so this call is refused as
  // busy and not for lack of a download.
  EXPECT_EQ(install_downloaded_update(state_, recorder_.hooks(target_)), "更新正在下载安装中，请稍候")
      << "the handed-over process takes no second installation";
}

TEST_F(InstallTest, ADownloadOfATamperedReleaseKeepsNothing) {
  republish_signed_by(*other_keys_);
  // The signature is already checked in the download step, so the refused program is not kept and
  // the second step finds nothing to install.
  EXPECT_EQ(download_app_update(settings_, state_, recorder_.hooks(target_)), "更新安装失败：the update was signed with another key");
  EXPECT_EQ(recorder_.progress.back()["stage"], "error");
  EXPECT_EQ(install_downloaded_update(state_, recorder_.hooks(target_)), "更新安装失败：no update has been downloaded");
  EXPECT_TRUE(testing::read_all(target_) == old_program_);
}

TEST_F(InstallTest, RefusesWhileBusyAndWhenNothingIsNewer) {
  // Setting the flag by hand plays an installation that is already running. The refused call must
  // leave it set, since it belongs to the other one.
  state_.installing.store(true);
  EXPECT_EQ(install(), "更新正在下载安装中，请稍候");
  EXPECT_TRUE(state_.installing.load()) << "the running installation keeps its flag";
  state_.installing.store(false);

  // The manifest names the running version. The answer is a text and not nullopt, but no progress
  // event is sent and the flag is cleared again.
  script(0, json_reply(manifest("2.0.0")));
  EXPECT_EQ(install(), "当前已是最新版本，无需更新");
  EXPECT_TRUE(recorder_.progress.empty());
  EXPECT_FALSE(state_.installing.load());
}

TEST(SelfInstall, AnUnwritableFolderIsReportedAndNothingChanges) {
  // A regular file in a folder nobody may create files in (sysfs refuses even root).
  std::filesystem::path target;
  // Takes the first regular file found there; the assertion below stops the test if there is none.
  for (const auto& entry : std::filesystem::directory_iterator("/sys/kernel"))
    if (entry.is_regular_file()) {
      target = entry.path();
      break;
    }
  ASSERT_FALSE(target.empty());
  // The target is a regular file and the new bytes look like an executable, so the folder is what
  // is left to refuse.
  EXPECT_EQ(install_executable(target, testing::fake_elf("x")), kInstallDirNotWritableText);
  // A missing target is reported by its path, ahead of any complaint about the folder or about "x"
  // not being an executable.
  EXPECT_EQ(install_executable("/nonexistent/pawvella", "x"), "the installed program /nonexistent/pawvella is not a regular file");
}

}  // namespace
}  // namespace pawvella
