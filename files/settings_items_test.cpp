/*
 * Checks the two stages of reading settings text: splitting bytes into items, then turning an item
 * into a tone or a single-precision value. The splitting cases go through a simulated file,
 * because the reader pulls its bytes from an open File, while the conversion cases pass item text
 * directly. Errors are compared by number: 62 when no further item starts, 6 for a value out of
 * range.
 */
#include "files/settings_items.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/run_error.h"
#include "platform/sim/sim_file_system.h"
#include "testing/raised_number.h"

namespace {

// The first `count` items of a file of these bytes, with "!62" standing for the error.
std::vector<std::string> itemsOf(const std::string& bytes, int count) {
  SimFileSystem files;
  files.writeBytes("s.cfg", bytes);
  auto file = files.open("s.cfg", OpenMode::Read);
  // The reader keeps a reference to the file, so the file must outlive it.
  SettingsItemReader reader(*file);
  std::vector<std::string> items;
  try {
    // An error ends the loop, so the marker is the last entry and the list can be shorter than
    // count + 1.
    for (int i = 0; i < count; ++i) items.push_back(reader.next());
  } catch (const RunError& error) {
    items.push_back("!" + std::to_string(error.number()));
  }
  return items;
}

using Items = std::vector<std::string>;

TEST(SettingsItemReader, LooseFormsSplitIntoItems) {
  struct Case {
    const char* name;
    std::string bytes;
    // Calls to next(); a case that expects "!62" needs one call more than the file has items.
    int count;
    Items items;
  } cases[] = {
      {"zones", " 800          0            -999 \r\n", 3, {"800", "0", "-999"}},
      {"commas", "800,1.5,-999,0,0", 5, {"800", "1.5", "-999", "0", "0"}},
      {"blanks around comma", "800 , 1.5", 2, {"800", "1.5"}},
      {"lines", "800\r\n1.5\r\n-999\r\n0\r\n0\r\n", 5, {"800", "1.5", "-999", "0", "0"}},
      {"empty line", "800\r\n\r\n1.5", 3, {"800", "", "1.5"}},
      {"double comma", "1,,2", 3, {"1", "", "2"}},
      {"line feeds alone", "800\n1.5\n-999", 2, {"800\n1.5\n-999", "!62"}},
      {"tab inside", "8\t0 1", 2, {"8\t0", "1"}},
      {"NUL dropped",
       std::string("8\0"
                   "00 1",
                   6),
       2,
       {"800", "1"}},
      {"0x1A ends the file", "800 1\x1A 2 3", 3, {"800", "1", "!62"}},
      {"only blanks", "     ", 1, {"!62"}},
      {"empty", "", 1, {"!62"}},
      {"CR without LF", "1\r2", 2, {"1", "2"}},
      {"long item", std::string(1000, '7') + " 5", 2, {std::string(1000, '7'), "5"}},
  };
  // The 1000-character item is longer than the reader's 256-byte buffer, so it is joined across
  // several refills.
  for (const Case& c : cases) EXPECT_EQ(itemsOf(c.bytes, c.count), c.items) << c.name;
}

TEST(SettingsItems, ToneRoundsHalvesToEvenAndStaysIn16Bits) {
  struct Case {
    const char* item;
    int tone;
  } cases[] = {
      {"800", 800},
      {"800.5", 800},
      {"801.5", 802},
      {"-800.5", -800},
      {"799.5001", 800},
      {"8E2", 800},
      {"8d2", 800},
      {"&H320", 800},
      {"&h320", 800},
      {"&O1440", 800},
      {"&O19", 1},
      {"abc", 0},
      {"", 0},
      {"12abc", 12},
      {"+7", 7},
      {"-32768", -32768},
      {"32767", 32767},
      {"32767.4", 32767},
      {"-32768.5", -32768},
      {"8\n00", 800},
      {"1e-400", 0},
      {".5", 0},
      {"1.5.5", 2},
      {"2e", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(toneFromItem(c.item), c.tone) << c.item;
  // 32767.5 lies halfway and goes to the even 32768, just out of range, whereas -32768.5 above
  // goes to -32768 and fits. &H8000 is read unsigned as 32768, not as -32768.
  for (const char* item : {"40000", "32767.5", "-32769", "1e400", "&H8000", "-32768.51"}) {
    EXPECT_EQ(raisedNumber([&] { toneFromItem(item); }), 6) << item;
  }
}

TEST(SettingsItems, SinglesRoundOnceToTheNearestFloat) {
  struct Case {
    const char* item;
    float value;
  } cases[] = {
      {"1.5", 1.5f},
      {"-999", -999.0f},
      {".99", 0.99f},
      {"110.303", 110.303f},
      {"1.234568E+07", 12345680.0f},
      {"1.2E-07", 1.2e-7f},
      {"1.2d-07", 1.2e-7f},
      {"-.5", -0.5f},
      {"&HFF", 255.0f},
      {"abc", 0.0f},
      {"1e-60", 0.0f},  // too small for single precision: 0, no error
      {"3.4028235E+38", 3.4028235e38f},
      // Exactly halfway between two floats: must not be rounded through double first.
      {"16777217", 16777216.0f},
      {"16777219", 16777220.0f},
      {"0.100000001490116119384765625", 0.1f},
  };
  for (const Case& c : cases) EXPECT_EQ(singleFromItem(c.item), c.value) << c.item;
  // The endless exponent is capped at 100000 while parsing; the order is then 100001, above 0, so
  // it counts as an overflow and not as an underflow to 0.
  for (const char* item : {"1e39", "-4E38", "1D999999999999999999"}) {
    EXPECT_EQ(raisedNumber([&] { singleFromItem(item); }), 6) << item;
  }
}

}  // namespace
