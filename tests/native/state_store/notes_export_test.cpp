// The notes' Markdown export and the receipt PNG export: folders, names, checks in order, nothing written on refusal.
#include "state_store/notes_export.h"

#include <sodium.h>

#include <optional>
#include <random>
#include <vector>

#include "store_fixture.h"

namespace pawvella::testing {
namespace {

// Eight bytes: 0x89, the three letters PNG, CR, LF, 0x1A and LF.
const std::string kSignature("\x89PNG\r\n\x1a\n", 8);

std::string base64(std::string_view bytes) {
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  // The length libsodium gives includes a terminating NUL. For 8 bytes it is 13, of which 12 are
  // Base64.
  out.pop_back();
  return out;
}

// A saved path is wrapped in "<path ...>", so one string comparison covers both outcomes and a
// path cannot pass for a refusal text.
std::string text_of(const ExportAnswer& answer) {
  return std::holds_alternative<std::string>(answer) ? std::get<std::string>(answer)
                                                     : "<path " + std::get<std::filesystem::path>(answer).string() + ">";
}

class NotesExport : public StoreTest {
 protected:
  std::filesystem::path downloads() const { return home_.path() / "Downloads"; }
  std::map<std::string, std::string> written() const {
    // The home may not exist when nothing has been saved yet; that counts as no files.
    return std::filesystem::exists(home_.path()) ? snapshot(home_.path()) : std::map<std::string, std::string>{};
  }
};

TEST_F(NotesExport, MarkdownGoesToDownloadsAndTwoInOneSecondAreNumbered) {
  const ExportAnswer first = write_notes_markdown_export(store(), "# 备份\n");
  // The fixture's clock stands still, so both exports want the same name. The second gets -2 and
  // the first file keeps its content.
  const ExportAnswer second = write_notes_markdown_export(store(), "# again\n");
  EXPECT_EQ(text_of(first), "<path " + (downloads() / "Pawvella-Notes-1740812709.md").string() + ">");
  EXPECT_EQ(text_of(second), "<path " + (downloads() / "Pawvella-Notes-1740812709-2.md").string() + ">");
  EXPECT_EQ(read_text(downloads() / "Pawvella-Notes-1740812709.md"), "# 备份\n");
  EXPECT_EQ(read_text(downloads() / "Pawvella-Notes-1740812709-2.md"), "# again\n");
}

TEST_F(NotesExport, MarkdownLimitAndFolderFallBacks) {
  const std::string at_limit(kNotesMarkdownLimit, 'x');
  EXPECT_EQ(text_of(write_notes_markdown_export(store(), at_limit + "y")), "导出的 Markdown 内容超出大小上限");
  // Checked before the accepted export below, which creates the folder. The refused one must not
  // even have done that.
  EXPECT_FALSE(std::filesystem::exists(downloads()));
  EXPECT_TRUE(std::holds_alternative<std::filesystem::path>(write_notes_markdown_export(store(), at_limit)));

  StoreFolders folders = store().folders();
  folders.downloads.reset();
  folders.desktop.reset();
  // Without Downloads and desktop, the exports go to folders inside the legacy one. The clock here
  // answers 5 ns before the epoch, and such a time appears as 0 in the name.
  StateStore legacy_only(folders, files_, clock_, [] { return std::optional<std::chrono::nanoseconds>(-5); });
  EXPECT_EQ(text_of(write_notes_markdown_export(legacy_only, "x")),
            "<path " + (legacy_dir_ / "backups" / "Pawvella-Notes-0.md").string() + ">");
  // An empty label becomes "today", and the bare 8-byte signature is enough to count as a PNG.
  EXPECT_EQ(text_of(write_recap_png_export(legacy_only, "", base64(kSignature))),
            "<path " + (legacy_dir_ / "exports" / "Pawvella-小票-today.png").string() + ">");
  StateStore nowhere(StoreFolders{}, files_, clock_);
  EXPECT_EQ(text_of(write_notes_markdown_export(nowhere, "x")), "无法定位导出目录");
  // The data is empty too, but the folder is reported: it is looked up before the data is checked.
  EXPECT_EQ(text_of(write_recap_png_export(nowhere, "", "")), "无法定位导出目录");
}

TEST_F(NotesExport, ReceiptBadInputsAnswerTheirTextsAndWriteNothing) {
  const std::string png = kSignature + "IHDR";
  // The length is given because of the NUL inside; without it the string would end after four
  // bytes.
  const std::string jpeg("\xff\xd8\xff\xe0\x00\x10JFIF", 10);
  struct Row {
    const char* name;
    std::string base64;
    std::string expected;
  };
  // Two size checks are at work. One byte over the image limit encodes to the same 5,592,408
  // characters as the limit itself, so only the decoded size can reveal it. The last row is no
  // Base64 at all but answers with the size text, because the text length is checked before any
  // decoding.
  const std::vector<Row> rows = {
      {"empty", "", "PNG 数据为空"},
      {"only blanks", " \n\t", "PNG 数据为空"},
      {"only the prefix", "data:image/png;base64,", "PNG 数据为空"},
      {"stray bits", "QR==", "PNG 编码格式无效"},
      {"missing padding", "QQ", "PNG 编码格式无效"},
      {"inner white space", base64(png).insert(4, " "), "PNG 编码格式无效"},
      {"url alphabet", "-_-_", "PNG 编码格式无效"},
      {"padding in the middle", "QQ==QUFB", "PNG 编码格式无效"},
      {"too short", base64("\x89PNG"), "导出内容不是合法的 PNG 图片"},
      {"a JPEG behind the PNG prefix", "data:image/png;base64," + base64(jpeg), "导出内容不是合法的 PNG 图片"},
      {"one byte over 4 MiB", base64(kSignature + std::string(kRecapPngLimit - 7, '\0')), "PNG 文件过大，超出 4 MB 限制"},
      {"over the text limit, not even Base64", std::string(kRecapPngBase64Limit + 1, '!'), "PNG 文件过大，超出 4 MB 限制"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(text_of(write_recap_png_export(store(), "2025-03-07", row.base64)), row.expected);
  }
  // 4 MiB is 4,194,304 bytes, or 1,398,102 groups of three with the last one padded; at four
  // characters each that makes 5,592,408.
  EXPECT_EQ(kRecapPngBase64Limit, 5'592'408u);
  EXPECT_EQ(files_.writes(), 0);
  EXPECT_TRUE(written().empty());
}

TEST_F(NotesExport, ReceiptNamesAndTheExactLimit) {
  const std::string at_limit = kSignature + std::string(kRecapPngLimit - 8, '\x7f');
  const std::string encoded = base64(at_limit);
  ASSERT_EQ(encoded.size(), kRecapPngBase64Limit);
  // The blanks and the data prefix do not count towards the text limit: the encoded part alone
  // already fills it.
  EXPECT_EQ(text_of(write_recap_png_export(store(), " 2025-03-07 ", "  data:image/png;base64," + encoded + "\n")),
            "<path " + (downloads() / "Pawvella-小票-2025-03-07.png").string() + ">");
  EXPECT_EQ(read_text(downloads() / "Pawvella-小票-2025-03-07.png"), at_limit);
  EXPECT_EQ(text_of(write_recap_png_export(store(), "2025-03-07", base64(kSignature))),
            "<path " + (downloads() / "Pawvella-小票-2025-03-07-2.png").string() + ">");
  struct Row {
    const char* label;
    const char* stem;
  };
  // A label is used only when it is a real date in the accepted form and range. 2025 has no 29
  // February but 2024 does, a month needs two digits, and 2019 is too early while 2100 still
  // passes. Everything else becomes "today", including a label that tries to climb out of the
  // folder.
  for (const Row row : {Row{"2025-02-29", "today"}, Row{"2024-02-29", "2024-02-29"}, Row{"2019-12-31", "today"},
                        Row{"2025-3-07", "today"}, Row{"../../x", "today"}, Row{"2100-12-31", "2100-12-31"}}) {
    SCOPED_TRACE(row.label);
    const ExportAnswer answer = write_recap_png_export(store(), row.label, base64(kSignature));
    ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(answer)) << text_of(answer);
    EXPECT_EQ(std::get<std::filesystem::path>(answer).parent_path(), downloads());
    // Only the start is compared, because several rows fall back to "today" and the later ones
    // carry a number.
    EXPECT_EQ(std::get<std::filesystem::path>(answer).filename().string().rfind(std::string("Pawvella-小票-") + row.stem, 0), 0u);
  }
}

}  // namespace
}  // namespace pawvella::testing

namespace pawvella::testing {
namespace {

// libsodium's decoder, called as strictly (padded standard alphabet, nothing ignored, all consumed).
std::optional<std::string> sodium_strict(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  // Every four characters give at most three bytes, so this is an upper bound; the real length is
  // set after decoding.
  std::string out(text.size() / 4 * 3, '\0');
  size_t written = 0;
  const char* end = nullptr;
  // The null ignore list makes white space an error. Since an end pointer is passed, libsodium may
  // stop early and still succeed, so the end has to be compared with the end of the text.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &written, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  out.resize(written);
  return out;
}

TEST(StrictBase64, DecodesAndRefusesAsLibsodiumDoes) {
  // Leftover bits must be zero: QQ== is "A", while QR== carries the same eight bits followed by
  // 0001 and is refused. QUJ= fails in the same way with two leftover bits, 01.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"QQ==", "A"},  {"QUI=", "AB"}, {"QUJD", "ABC"}, {"QR==", std::nullopt}, {"QUJ=", std::nullopt},
      {"Q===", std::nullopt}, {"====", std::nullopt}, {"QQ=A", std::nullopt}, {"QUJDQQ", std::nullopt},
      {"", ""}, {"QU JD", std::nullopt}, {"QUJD\n", std::nullopt}, {"QU-_", std::nullopt}, {"+/+/", "\xfb\xff\xbf"},
  };
  for (const auto& [text, want] : cases) {
    EXPECT_EQ(decode_strict_base64(text), want) << text;
    // The reference decoder is held to the same table, so the random comparison below rests on a
    // checked one.
    EXPECT_EQ(sodium_strict(text), want) << text;
  }
  // Random short texts over a few letters, both special characters, padding and a blank; random bytes encoded.
  std::mt19937 random(11);
  const std::string chars = "AQgw+/=Zz9 ";
  // The fixed seed gives the same texts on each run, so a failure can be repeated. Lengths run
  // from 1 to 12, and refusals have to agree as well as decoded bytes.
  for (int n = 0; n < 60000; ++n) {
    std::string text(1 + random() % 12, ' ');
    for (char& c : text) c = chars[random() % chars.size()];
    ASSERT_EQ(decode_strict_base64(text), sodium_strict(text)) << text;
  }
  for (int n = 0; n < 300; ++n) {
    // Lengths from 0 to 39 cover the empty input and endings with no, one and two padding
    // characters.
    std::string bytes(random() % 40, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    ASSERT_EQ(decode_strict_base64(base64(bytes)), bytes);
  }
}

}  // namespace
}  // namespace pawvella::testing
