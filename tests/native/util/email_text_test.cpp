// The one e-mail normal form of the app and the server.
#include <gtest/gtest.h>

#include "util/email_text.h"

namespace pawvella {
namespace {

// Blanks alone give an empty string, while broken UTF-8 gives no value, so callers can tell the
// two apart.
TEST(EmailText, TrimsUnicodeWhiteSpaceAndLowerCasesFully) {
  struct Row {
    const char* name;
    std::string input;
    std::optional<std::string> expected;
  };
  const Row rows[] = {
      {"ascii capitals and blanks", "  Mia.Chen@Example.COM\t", "mia.chen@example.com"},
      {"ideographic space and next line", "\u3000a@b.cn\u0085", "a@b.cn"},
      {"no-break space, line separator", "\u00a0x@y.z\u2028", "x@y.z"},
      {"umlaut capital", "\u00c4@x.de", "\u00e4@x.de"},
      {"dotted capital I grows", "\u0130@x.tr", "i\u0307@x.tr"},
      {"greek capital sigma", "\u03a3@x.gr", "\u03c3@x.gr"},
      {"full-width capitals", "\uff21@x.jp", "\uff41@x.jp"},
      {"inner blanks stay", " a b@c.d ", "a b@c.d"},
      {"nothing but blanks", " \u3000\u0085 ", ""},
      {"zero-width space is not white space", "\u200ba@b.c", "\u200ba@b.c"},
      {"broken UTF-8", std::string("a\xff@b.c"), std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(normalize_email_text(row.input), row.expected);
  }
}

}  // namespace
}  // namespace pawvella
