/*
 * Feeds bytes one by one to Utf8Assembler and compares the characters that come out. The table
 * holds whole characters and damaged ones, often followed by an ASCII letter that must survive the
 * damage. The last test stops between bytes to look at pending.
 */
#include "platform/linux/utf8_assembler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One assembler takes the whole sequence, so what a broken character leaves behind acts on the
// bytes after it.
std::u32string assembled(const std::vector<std::uint8_t>& bytes) {
  Utf8Assembler assembler;
  std::u32string result;
  for (std::uint8_t b : bytes)
    if (auto c = assembler.feed(b)) result += *c;
  return result;
}

TEST(Utf8Assembler, BadBytesAreDroppedAloneAndTheRestIsRead) {
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::u32string expected;
  } cases[] = {
      {"ASCII", {0x41, 0x42}, U"AB"},
      {"two bytes", {0xC3, 0xA0, 0xC3, 0xA8}, U"\u00E0\u00E8"},
      {"three bytes", {0xE2, 0x96, 0x88}, U"\u2588"},
      {"four bytes", {0xF0, 0x9F, 0x98, 0x80}, U"\U0001F600"},
      {"a Latin-1 byte in a burst", {0x41, 0xFF, 0x42, 0x43}, U"ABC"},
      {"Latin-1 a grave", {0xE0, 0x42}, U"B"},
      {"stray continuation", {0x80, 0x41}, U"A"},
      {"cut short by a new character", {0xC3, 0xC3, 0xA0}, U"\u00E0"},
      {"cut short by ASCII", {0xE2, 0x96, 0x41}, U"A"},
      {"overlong two bytes", {0xC0, 0x80, 0x41}, U"A"},
      {"overlong three bytes", {0xE0, 0x80, 0x80, 0x41}, U"A"},
      {"surrogate", {0xED, 0xA0, 0x80, 0x41}, U"A"},
      {"beyond U+10FFFF", {0xF4, 0x90, 0x80, 0x80, 0x41}, U"A"},
      {"never a lead byte", {0xF8, 0xFE, 0x41}, U"A"},
      {"last of the planes", {0xF4, 0x8F, 0xBF, 0xBF}, U"\U0010FFFF"},
  };
  // In the case E0 80 80 41, E0 asks for A0 to BF next: the first 80 is refused and reread as a
  // stray, the second 80 is a stray too, and 41 gives A.
  for (const auto& c : cases) EXPECT_EQ(assembled(c.bytes), c.expected) << c.name;
}

TEST(Utf8Assembler, TellsWhenACharacterWaitsForMoreBytes) {
  Utf8Assembler assembler;
  EXPECT_FALSE(assembler.feed(0xE2));
  EXPECT_TRUE(assembler.pending());
  EXPECT_FALSE(assembler.feed(0x96));
  EXPECT_EQ(assembler.feed(0x88), U'\u2588');
  EXPECT_FALSE(assembler.pending());
}

}  // namespace
