/*
 * Checks locale_is_utf8 by setting LC_ALL, LC_CTYPE and LANG for each case and restoring them
 * afterwards. It checks cp437_utf8 against the C library's CP437 converter for bytes 32 to 255,
 * then checks the control bytes and 127 against fixed glyphs.
 */
#include <iconv.h>
#include <stdlib.h>

#include <string>

#include "host_test_util.h"

namespace host::testing {
namespace {

TEST(Text, LocaleCharset) {
  struct Case {
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    bool utf8;
  } cases[] = {
      {nullptr, nullptr, "en_US.UTF-8", true},
      {nullptr, nullptr, "de_DE.utf8", true},
      {"C", nullptr, "en_US.UTF-8", false},  // LC_ALL decides first
      {"", "C.UTF-8", "C", true},            // an empty variable is passed over
      {nullptr, "POSIX", "en_US.UTF-8", false},
      {nullptr, nullptr, "en_US.ISO-8859-1", false},
      {nullptr, nullptr, nullptr, false},
  };
  const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  std::string saved[3];
  bool had[3];
  // Saving whether each variable was set, not just its value, lets the loop below unset one that
  // was unset rather than leave it empty.
  for (int i = 0; i < 3; ++i) {
    const char* v = getenv(names[i]);
    had[i] = v != nullptr;
    saved[i] = v ? v : "";
  }
  for (const auto& c : cases) {
    const char* values[] = {c.lc_all, c.lc_ctype, c.lang};
    // A null in the case unsets the variable, while "" sets it empty, which locale_is_utf8 passes
    // over.
    for (int i = 0; i < 3; ++i) {
      if (values[i])
        setenv(names[i], values[i], 1);
      else
        unsetenv(names[i]);
    }
    EXPECT_EQ(locale_is_utf8(), c.utf8) << (c.lang ? c.lang : "-");
  }
  for (int i = 0; i < 3; ++i) {
    if (had[i])
      setenv(names[i], saved[i].c_str(), 1);
    else
      unsetenv(names[i]);
  }
}

TEST(Text, CodePage437Glyphs) {
  // The upper half and printable ASCII as the C library's converter has them.
  iconv_t cd = iconv_open("UTF-8", "CP437");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  for (int b = 32; b < 256; ++b) {
    // 127 is skipped here because the table has the house glyph for it, which is checked below.
    if (b == 127) continue;
    char in = static_cast<char>(b);
    char out[8] = {};
    char* ip = &in;
    char* op = out;
    size_t il = 1, ol = sizeof out;
    ASSERT_NE(iconv(cd, &ip, &il, &op, &ol), static_cast<size_t>(-1)) << b;
    // iconv advances op past the bytes it wrote, so std::string(out, op) holds exactly the
    // converted glyph.
    EXPECT_EQ(std::string(cp437_utf8(static_cast<unsigned char>(b))), std::string(out, op)) << b;
  }
  iconv_close(cd);
  // The console's glyphs for control bytes and 127.
  struct Case {
    unsigned char byte;
    const char* glyph;
  } cases[] = {{1, "☺"}, {2, "☻"}, {7, "•"}, {0x10, "►"}, {0x11, "◄"}, {0x18, "↑"},
               {0x19, "↓"}, {0x1a, "→"}, {0x1b, "←"}, {0x1f, "▼"}, {127, "⌂"}};
  for (const auto& c : cases) EXPECT_STREQ(cp437_utf8(c.byte), c.glyph) << int(c.byte);
}

}  // namespace
}  // namespace host::testing
