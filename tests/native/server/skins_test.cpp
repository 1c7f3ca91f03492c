// Cloud skin backups: verified uploads, the manifest, downloads and deletes, each account on its own.
#include <gtest/gtest.h>

#include "api_helpers.h"
#include "package_builder.h"

namespace pawvella::testing {
namespace {

class Skins : public ::testing::Test {
 protected:
  void SetUp() override {
    mine_ = sign_in(server_, "ann@example.com", 1);
    theirs_ = sign_in(server_, "ben@example.com", 2);
    ASSERT_FALSE(mine_.empty());
    ASSERT_FALSE(theirs_.empty());
  }
  HttpReply put(const std::string& id, const std::string& file, const std::string& token) {
    return server_.send_json("PUT", "/v1/sync/skins/" + id, {{"package_b64", b64(file)}}, token);
  }

  TempDir dir_;
  ServerProcess server_{dir_.path(), {"--code-cooldown", "0", "--skin-public-key", test_public_key_hex()}};
  std::string mine_;
  std::string theirs_;
};

TEST_F(Skins, UploadListDownloadDeleteForOneAccountOnly) {
  const std::string file = package_file("skin", "tabby-01", 4, {{"skinVersion", 3}});
  const HttpReply stored = put("tabby-01", file, mine_);
  ASSERT_EQ(stored.status, 200) << stored.raw;
  EXPECT_EQ(stored.body, (Json{{"ok", true}}));

  const Json manifest = server_.send("GET", "/v1/sync/skins", {}, mine_).body;
  ASSERT_EQ(manifest["skins"].size(), 1u) << manifest.dump();
  const Json& row = manifest["skins"][0];
  EXPECT_EQ(row["skin_id"], "tabby-01");
  EXPECT_EQ(row["source"], "upload");
  EXPECT_EQ(row["skin_version"], 3);
  EXPECT_EQ(row["package_sha256"].get<std::string>().size(), 64u);
  EXPECT_GT(row["updated_at"].get<uint64_t>(), 1700000000u);
  EXPECT_EQ(manifest["deleted"], Json::array());

  const HttpReply download = server_.send("GET", "/v1/sync/skins/tabby-01", {}, mine_);
  ASSERT_EQ(download.status, 200);
  EXPECT_EQ(download.body, (Json{{"ok", true}, {"skin", {{"package_b64", b64(file)}}}}));

  // The other account sees nothing, and its delete leaves the backup alone.
  EXPECT_EQ(server_.send("GET", "/v1/sync/skins", {}, theirs_).body["skins"], Json::array());
  const HttpReply foreign = server_.send("GET", "/v1/sync/skins/tabby-01", {}, theirs_);
  EXPECT_EQ(foreign.status, 404);
  EXPECT_EQ(foreign.body["ok"], false);
  EXPECT_EQ(server_.send("DELETE", "/v1/sync/skins/tabby-01", {}, theirs_).status, 200);
  EXPECT_EQ(server_.send("GET", "/v1/sync/skins/tabby-01", {}, mine_).status, 200);
  EXPECT_EQ(server_.send("GET", "/v1/sync/skins", {}, mine_).body["deleted"], Json::array());

  const HttpReply deleted = server_.send("DELETE", "/v1/sync/skins/tabby-01", {}, mine_);
  EXPECT_EQ(deleted.body, (Json{{"ok", true}}));
  EXPECT_EQ(server_.send("GET", "/v1/sync/skins/tabby-01", {}, mine_).status, 404);
  const Json after = server_.send("GET", "/v1/sync/skins", {}, mine_).body;
  EXPECT_EQ(after["skins"], Json::array());
  ASSERT_EQ(after["deleted"].size(), 1u);
  EXPECT_EQ(after["deleted"][0]["skin_id"], "tabby-01");

  // Uploading again lifts the tombstone.
  ASSERT_EQ(put("tabby-01", file, mine_).status, 200);
  EXPECT_EQ(server_.send("GET", "/v1/sync/skins", {}, mine_).body["deleted"], Json::array());
}

TEST_F(Skins, DeletingMadeUpIdsLeavesNoTombstones) {
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(server_.send("DELETE", "/v1/sync/skins/made-up-" + std::to_string(i), {}, mine_).status, 200);
  }
  EXPECT_EQ(server_.send("GET", "/v1/sync/skins", {}, mine_).body["deleted"], Json::array());
}

TEST_F(Skins, OnlyVerifiedAccountSkinsOfThatIdAreStored) {
  struct Row {
    const char* name;
    std::string path_id;
    Json body;
    int status;
  };
  const std::string good = package_file("skin", "calico", 4);
  const Row rows[] = {
      {"path id with capitals", "Calico", {{"package_b64", b64(good)}}, 400},
      {"path id too short", "c", {{"package_b64", b64(good)}}, 400},
      {"id differs from the path", "tabby", {{"package_b64", b64(good)}}, 422},
      {"creator skin, not an account skin", "calico", {{"package_b64", b64(package_file("skin", "calico", 2))}}, 422},
      {"signed by another key",
       "calico",
       {{"package_b64", b64(build_package(package_row("skin", 4, {{"id", "calico"}}, {{"signer", "foreign"}})))}},
       422},
      {"not Base64", "calico", {{"package_b64", "@@@@"}}, 422},
      {"inner white space", "calico", {{"package_b64", "QUJD RA=="}}, 422},
      {"extra member", "calico", {{"package_b64", b64(good)}, {"other", 1}}, 422},
      {"no package", "calico", Json::object(), 422},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const HttpReply reply = server_.send_json("PUT", "/v1/sync/skins/" + row.path_id, row.body, mine_);
    EXPECT_EQ(reply.status, row.status) << reply.raw;
    EXPECT_EQ(reply.body["ok"], false);
    EXPECT_TRUE(reply.body["message"].is_string());
  }
  EXPECT_EQ(server_.send("GET", "/v1/sync/skins", {}, mine_).body["skins"], Json::array());
  EXPECT_EQ(server_.send("GET", "/v1/sync/skins/Calico", {}, mine_).status, 400);
  EXPECT_EQ(server_.send("GET", "/v1/sync/skins", {}).status, 401);
}

TEST(SkinQuota, AccountCapIsKept) {
  TempDir dir;
  ServerProcess server(dir.path(),
                       {"--code-cooldown", "0", "--skin-public-key", test_public_key_hex(), "--skin-limit", "1"});
  const std::string token = sign_in(server, "cap@example.com");
  const auto put = [&](const std::string& id) {
    return server.send_json("PUT", "/v1/sync/skins/" + id, {{"package_b64", b64(package_file("skin", id, 4))}}, token);
  };
  EXPECT_EQ(put("first").status, 200);
  EXPECT_EQ(put("first").status, 200) << "a replacement is not an extra skin";
  const HttpReply over = put("second");
  EXPECT_EQ(over.status, 422);
  EXPECT_EQ(over.body["message"], "云端皮肤备份已达上限");
}

}  // namespace
}  // namespace pawvella::testing
