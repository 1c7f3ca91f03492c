// The session file: which files are read and which mean starting signed out, and its exact layout.
#include <gtest/gtest.h>

#include <sodium.h>

#include "account/session_file.h"
#include "platform/fake/fake_secret_store.h"

namespace pawvella {
namespace {

// Runs the session file reader and writer, and the token protector beneath them, over a fake
// secret store. A token is sealed by a TokenProtector, placed in JSON text as base64, and handed
// to read_session_file, which gives back either a session with the opened token or no value. The
// store's binding decides whose sealed tokens can be opened and its sealing scheme whether sealing
// works, so the refusal cases are made by changing those two. The write test closes the circle by
// reading back the text that format_session_file made.
std::string base64(const std::string& bytes) {
  // The macro's length includes the closing NUL: 7 bytes need 12 characters of base64, so the
  // buffer is 13 long.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  // Drops the NUL that sodium wrote. Left in, it would end up inside the JSON string and spoil the
  // rows that are meant to be readable.
  out.pop_back();
  return out;
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  // The search goes on behind the inserted text, so a replacement that itself contains the
  // searched text is not replaced again. The searched text must not be empty, since an empty one
  // is found at every position and the loop would not end.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

constexpr const char* kUser = R"({"id":"u1","shortUid":"S1","email":"a@b.c","displayName":"Nick"})";

TEST(SessionFile, ReadsOrRefusesByTheRules) {
  FakeSecretStore store;
  TokenProtector protector(store);
  const std::string sealed = base64(*protector.protect("tok-123").bytes);
  FakeSecretStore other_store;
  other_store.set_binding("machine-id:other\nuid:1001");
  // Sealed properly, but under another binding: this value is valid base64 and well formed, so the
  // row that uses it can be refused for its owner alone.
  const std::string foreign = base64(*TokenProtector(other_store).protect("tok-123").bytes);

  struct Row {
    const char* name;
    std::string text;
    bool readable;
    // Compared for readable rows only; refused rows can leave it out.
    bool was_clear = false;
  };
  const std::string user = kUser;
  const std::string p = "\"sessionTokenProtected\":\"" + sealed + "\"";
  // In "both token keys" the clear token is "other", so the token check below shows which key was
  // used, while the flag still reports that a clear token was present. "AAAA" is valid base64 for
  // three zero bytes, so that row fails at opening and not at decoding, and the clear token beside
  // it must not serve as a fallback. The user object takes either spelling of its keys but not
  // both at once, whereas a snake case key at the top level is merely unknown and may hold a value
  // of another type.
  const Row rows[] = {
      {"protected token", "{" + p + ",\"user\":" + user + "}", true},
      {"reordered, white space around", " \r\n\t{\"lastSyncAt\":5,\"user\":" + user + "," + p + "}\n ", true},
      {"unknown keys", "{" + p + ",\"user\":" + user + ",\"later\":{\"a\":[1,2]},\"x\":null}", true},
      {"clear token", "{\"sessionToken\":\"tok-123\",\"user\":" + user + "}", true, true},
      {"both token keys", "{\"sessionToken\":\"other\"," + p + ",\"user\":" + user + "}", true, true},
      {"snake case user", "{" + p + R"(,"user":{"id":"u1","short_uid":"S1","email":"a@b.c","display_name":"Nick"}})",
       true},
      {"empty object", "{}", false},
      {"no user", "{" + p + "}", false},
      {"no token key", "{\"user\":" + user + "}", false},
      {"repeated key", "{" + p + ",\"user\":" + user + ",\"lastSyncAt\":1,\"lastSyncAt\":2}", false},
      {"both spellings in user",
       "{" + p + R"(,"user":{"id":"u1","shortUid":"S1","short_uid":"S1","email":"a@b.c","displayName":"Nick"}})",
       false},
      {"snake case session key is unknown", "{" + p + ",\"user\":" + user + ",\"last_sync_at\":\"x\"}", true},
      {"negative lastSyncAt", "{" + p + ",\"user\":" + user + ",\"lastSyncAt\":-1}", false},
      {"fraction lastSyncAt", "{" + p + ",\"user\":" + user + ",\"lastSyncAt\":1.5}", false},
      {"exponent lastSyncAt", "{" + p + ",\"user\":" + user + ",\"lastSyncAt\":1e3}", false},
      {"null lastSyncAt", "{" + p + ",\"user\":" + user + ",\"lastSyncAt\":null}", false},
      {"string flag", "{" + p + ",\"user\":" + user + ",\"cloudHasSettings\":\"true\"}", false},
      {"null cursor", "{" + p + ",\"user\":" + user + ",\"syncCursor\":null}", false},
      {"token of another kind", "{\"sessionToken\":5,\"user\":" + user + "}", false},
      {"blank clear token", "{\"sessionToken\":\" \\t\",\"user\":" + user + "}", false},
      {"ideographic space token", "{\"sessionToken\":\"\u3000\",\"user\":" + user + "}", false},
      {"empty user id", "{" + p + R"(,"user":{"id":"","shortUid":"S1","email":"a@b.c","displayName":"Nick"}})", false},
      {"protected not base64", "{\"sessionTokenProtected\":\"@@@\",\"user\":" + user + "}", false},
      {"protected for another user", "{\"sessionTokenProtected\":\"" + foreign + "\",\"user\":" + user + "}", false},
      {"protected broken, clear present",
       "{\"sessionTokenProtected\":\"AAAA\",\"sessionToken\":\"tok\",\"user\":" + user + "}", false},
      {"byte-order mark", "\xEF\xBB\xBF{" + p + ",\"user\":" + user + "}", false},
      {"trailing garbage", "{" + p + ",\"user\":" + user + "} x", false},
      {"two objects", "{" + p + ",\"user\":" + user + "}{}", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto loaded = read_session_file(row.text, protector);
    // Has to be an ASSERT: the lines below look into the result, which holds nothing when the
    // reader refused the text.
    ASSERT_EQ(loaded.has_value(), row.readable);
    if (!row.readable) continue;
    EXPECT_EQ(loaded->session.session_token, "tok-123");  // the protected key wins over a clear one
    EXPECT_EQ(loaded->token_was_clear, row.was_clear);
    EXPECT_EQ(loaded->session.user.id, "u1");
  }
}

TEST(SessionFile, WritesTheExactLayoutWithTheTokenProtected) {
  FakeSecretStore store;
  TokenProtector protector(store);
  PersistedAccountSession session;
  // The word "secret" is what the search below looks for in the written text, and the quotes show
  // that the token comes back unchanged from the round trip.
  session.session_token = "tok-\"secret\"";
  // The line break in the name must be written as an escape, while the Chinese characters stay as
  // UTF-8.
  session.user = {"u1", "S1", "a@b.c", "小猫\n", "#c97b3e", false, 0};
  session.last_sync_at = 1700000000;
  session.sync_cursor = {10, 2, 300, 4};
  // Two cloud fields are set and the others keep their defaults, which shows that zero and false
  // are written out and not skipped.
  session.cloud.stars = 8;
  session.cloud.has_cosmetics = true;
  auto formatted = format_session_file(session, protector);
  ASSERT_TRUE(formatted.text) << formatted.error;
  const std::string& text = *formatted.text;
  EXPECT_EQ(text.find("secret"), std::string::npos);

  // The first colon, space and quote in the text belong to the protected token, because that key
  // is written first; adding 3 steps past them. Base64 has no quote in it, so the next quote ends
  // the value. If another string key came first, the wrong value would be cut out.
  const auto start = text.find(": \"") + 3;
  const std::string protected_value = text.substr(start, text.find('"', start) - start);
  EXPECT_EQ(replace_all(text, protected_value, "<P>"),
            "{\n"
            "  \"sessionTokenProtected\": \"<P>\",\n"
            "  \"user\": {\n"
            "    \"id\": \"u1\",\n"
            "    \"shortUid\": \"S1\",\n"
            "    \"email\": \"a@b.c\",\n"
            "    \"displayName\": \"小猫\\n\",\n"
            "    \"avatarColor\": \"#c97b3e\",\n"
            "    \"hasPassword\": false,\n"
            "    \"createdAt\": 0\n"
            "  },\n"
            "  \"lastSyncAt\": 1700000000,\n"
            "  \"syncCursor\": {\n"
            "    \"lastLifetimeStars\": 10,\n"
            "    \"lastSpentStars\": 2,\n"
            "    \"lastLifetimeKeystrokes\": 300,\n"
            "    \"lastRevision\": 4\n"
            "  },\n"
            "  \"cloudStars\": 8,\n"
            "  \"cloudUnlockedCount\": 0,\n"
            "  \"cloudFishingDiscovered\": 0,\n"
            "  \"cloudFishingWorkshopLevel\": 0,\n"
            "  \"cloudRestaurantClearedStages\": 0,\n"
            "  \"cloudRhythmClearedTracks\": 0,\n"
            "  \"cloudHasCosmetics\": true,\n"
            "  \"cloudCosmeticsUpdatedAt\": 0,\n"
            "  \"cloudHasSettings\": false,\n"
            "  \"cloudSettingsUpdatedAt\": 0\n"
            "}");

  // Reading needs a protector with the same binding as the one that wrote, or the token would not
  // open.
  auto again = read_session_file(text, protector);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->session, session);
  EXPECT_FALSE(again->token_was_clear);
}

TEST(SessionFile, SealingFailureIsReported) {
  FakeSecretStore store;
  // Without a scheme the store cannot seal. The writer must then return no text at all, and not a
  // file with the token in the clear.
  store.set_sealing_scheme(std::nullopt);
  PersistedAccountSession session;
  session.session_token = "t";
  auto formatted = format_session_file(session, TokenProtector(store));
  EXPECT_FALSE(formatted.text);
  EXPECT_EQ(formatted.error, "no secret store is available");
}

TEST(TokenProtector, OpensOnlyWhatThisUserSealed) {
  FakeSecretStore store;
  TokenProtector protector(store);
  auto sealed = protector.protect("token-ü");
  ASSERT_TRUE(sealed.bytes);
  // The sealed form starts with the four letters PVT1 and one byte for the scheme, here 2.
  EXPECT_EQ(sealed.bytes->substr(0, 5), std::string("PVT1\x02"));
  EXPECT_EQ(sealed.bytes->find("token"), std::string::npos);
  EXPECT_EQ(protector.unprotect(*sealed.bytes).bytes, "token-ü");

  std::string tampered = *sealed.bytes;
  // Flipping the lowest bit changes the last byte whatever its value was, and leaves the length
  // and the header as they were.
  tampered.back() ^= 1;
  EXPECT_FALSE(protector.unprotect(tampered).bytes);
  std::string other_scheme = *sealed.bytes;
  // Index 4 is the scheme byte behind PVT1. The rest of the sealed value is untouched, so the
  // changed scheme alone must lead to the refusal.
  other_scheme[4] = 1;
  EXPECT_FALSE(protector.unprotect(other_scheme).bytes);
  // The protector was built before this change and must still notice it, so the binding has to be
  // looked up when a token is opened.
  store.set_binding("machine-id:elsewhere\nuid:1000");
  EXPECT_FALSE(protector.unprotect(*sealed.bytes).bytes);
}

}  // namespace
}  // namespace pawvella
