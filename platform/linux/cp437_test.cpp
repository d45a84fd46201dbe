/*
 * Checks the code page 437 tables in both directions, byte to glyph and typed character to byte,
 * then the UTF-8 encoder that turns such characters into text. The tests share no state, so they
 * can run in any order.
 */
#include "platform/linux/cp437.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/linux/utf8_encoding.h"

namespace {

TEST(Cp437, BytesShowAsTheirGlyphs) {
  struct Case {
    std::uint8_t byte;
    char32_t unicode;
  };
  const Case cases[] = {
      {0x00, U' '},      {0x01, U'\u263A'}, {0x07, U'\u2022'}, {0x0D, U'\u266A'}, {0x1F, U'\u25BC'},
      {0x20, U' '},      {0x41, U'A'},      {0x7E, U'~'},      {0x7F, U'\u2302'}, {0x80, U'\u00C7'},
      {0x85, U'\u00E0'}, {0x8A, U'\u00E8'}, {0x9E, U'\u20A7'}, {0xB3, U'\u2502'}, {0xC4, U'\u2500'},
      {0xDB, U'\u2588'}, {0xDC, U'\u2584'}, {0xE1, U'\u00DF'}, {0xE6, U'\u00B5'}, {0xFE, U'\u25A0'},
      {0xFF, U'\u00A0'},
  };
  for (const auto& c : cases) {
    // The byte is widened to int because a stream would print a uint8_t as a character.
    EXPECT_EQ(unicodeFromCp437(c.byte), c.unicode) << "byte " << int{c.byte};
  }
}

TEST(Cp437, EveryByteButNulHasItsOwnGlyphAndComesBack) {
  std::set<char32_t> seen;
  // Starts at 1 because byte 0 shows as the same blank as 0x20 and would fail the uniqueness
  // check.
  for (int byte = 1; byte < 256; ++byte) {
    char32_t glyph = unicodeFromCp437(static_cast<std::uint8_t>(byte));
    EXPECT_TRUE(seen.insert(glyph).second) << "byte " << byte << " shares its glyph";
    if (byte >= 0x20) {
      EXPECT_EQ(cp437FromUnicode(glyph), byte) << "byte " << byte;
    }
  }
}

TEST(Cp437, TypedCharacters) {
  EXPECT_EQ(cp437FromUnicode(U'\u00E0'), 0x85);  // à
  EXPECT_EQ(cp437FromUnicode(U'\u00E8'), 0x8A);  // è
  // A control code keeps its own value, though byte 13 shows as U+266A.
  EXPECT_EQ(cp437FromUnicode(U'\r'), 13);
  EXPECT_EQ(cp437FromUnicode(U'\u263A'), 1);
  EXPECT_EQ(cp437FromUnicode(U'\u20AC'), std::nullopt);  // €
  EXPECT_EQ(cp437FromUnicode(U'\u00C0'), std::nullopt);  // À
  EXPECT_EQ(cp437FromUnicode(U'\U0001F600'), std::nullopt);
}

TEST(Cp437, Utf8) {
  struct Case {
    char32_t c;
    const char* utf8;
  };
  // One case for each UTF-8 length, one to four bytes: U+00E0 splits into 00011 and 100000, giving
  // C3 A0.
  const Case cases[] = {{U'a', "a"},
                        {U'\u00E0', "\xC3\xA0"},
                        {U'\u2302', "\xE2\x8C\x82"},
                        {U'\U0001F600', "\xF0\x9F\x98\x80"}};
  for (const auto& c : cases) {
    // The leading x proves that appendUtf8 keeps the text already there.
    std::string out = "x";
    appendUtf8(out, c.c);
    EXPECT_EQ(out, std::string("x") + c.utf8) << std::hex << static_cast<unsigned>(c.c);
  }
}

}  // namespace
