/*
 * Checks number templates both as the strings render returns and as text on the simulated
 * console's screen. A table pairs templates and values with the exact text expected, and separate
 * tests cover a decimal-comma locale and the templates that raise an error. The console tests then
 * read back rows and cursor, since the width of a rendered number decides where a text wraps and
 * where the next one begins.
 */
#include "console/number_template.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <variant>

#include "console/console.h"
#include "platform/run_error.h"
#include "platform/sim/sim_platform.h"
#include "testing/built_locales.h"
#include "testing/raised_number.h"
#include "testing/sim_console.h"

namespace {

// The value keeps its own type because render has a float and an int16 overload, and some
// templates are checked with both, as -999 is.
struct Rendering {
  const char* numberTemplate;
  std::variant<float, std::int16_t> value;
  const char* written;
};

// Describes the value in a failure message. The "f" tells the types apart: 218.4f shows as
// 218.399994f, the int16 800 as 800.
std::string show(const std::variant<float, std::int16_t>& v) {
  if (const float* f = std::get_if<float>(&v)) return std::to_string(*f) + "f";
  return std::to_string(std::get<std::int16_t>(v));
}

TEST(NumberTemplate, RendersEveryTemplateOfTheTrainer) {
  using I = std::int16_t;
  // Integers are written I{800} because a bare int literal selects neither type of the variant.
  // Blanks in the expected texts count: "#######," has 8 positions, so 12345.6 becomes 12,346, six
  // characters behind two blanks, while 1,234,567 needs nine and gets the "%".
  const Rendering cases[] = {
      // The templates on the trainer's screens.
      {"La velocita dell'esercizio sar\x85 uguale a #### CPM", 218.4f,
       "La velocita dell'esercizio sar\x85 uguale a  218 CPM"},
      {"Velocita=#### CPM", 218.4f, "Velocita= 218 CPM"},
      {"Suono=####", I{800}, "Suono= 800"},
      {"Migliore val.=######.##", -999.0f, "Migliore val.=  -999.00"},
      {"Migliore val.=######.##", I{-999}, "Migliore val.=  -999.00"},
      {"Migliore vel.=#### CPM", 0.0f, "Migliore vel.=   0 CPM"},
      {"Migliore punt.=#######,", 12345.6f, "Migliore punt.=  12,346"},
      {"####", I{760}, " 760"},
      {"#### CPM", 295.13513f, " 295 CPM"},
      {"#### CPM - Massima velocit\x85=", 109.2f, " 109 CPM - Massima velocit\x85="},
      {"#### CPM         ", 0.0f, "   0 CPM         "},
      {"Punti=#######,", 1234567.0f, "Punti=%1,234,567"},
      {"Punteggio totale=#######,", 999.5f, "Punteggio totale=   1,000"},
      {"Tentativi=###", I{1000}, "Tentativi=%1000"},
      {"Errori=###", I{7}, "Errori=  7"},
      {"Valutazione=######.##", 66.666664f, "Valutazione=    66.67"},
      // Further renderings.
      {"####", I{-5}, "  -5"},
      {"####", -5.0f, "  -5"},
      {"####", 0.3f, "   0"},
      {"####", 2.5f, "   3"},
      {"####", I{21840}, "%21840"},
      {"####", 100000000.0f, "% 100E+06"},
      {"######.##", 0.0f, "     0.00"},
      {"######.##", -0.004f, "    -0.00"},
      {"######.##", 0.125f, "     0.13"},
      {"######.##", 2.675f, "     2.67"},  // held as 2.67499995...
      {"#######,", 0.0f, "       0"},
      // Halves go away from zero; a negative value below 1 keeps its sign.
      {"####", 0.5f, "   1"},
      {"####", -2.5f, "  -3"},
      {"####", -0.3f, "  -0"},
      {"#", -0.3f, "-"},
      // Carries through the 16 significant digits: 0.1 is held as 0.100000001490116...
      {"#.################", 0.1f, "0.1000000014901161"},
      {"##.#", 123456.78f, "%123456.8"},
      {"#####,", I{-1234}, "-1,234"},
      {"#####,", I{-32768}, "%-32,768"},
      // The exponent form, with its rounding carry and with decimals.
      {"##", 9999999.0f, "% 1E+07"},
      {"##.##", 1234567.0f, "% 1.23E+06"},
      {"###,", 123456789.0f, "% 123E+06"},
      {"#", I{-32768}, "%-3E+04"},
      // A point not followed by "#" is literal text on either side of the field.
      {"val.=## pt.", I{42}, "val.=42 pt."},
  };
  for (const Rendering& c : cases) {
    // The generic lambda receives the value in its stored type, so overload resolution picks the
    // matching render.
    std::string rendered =
        std::visit([&](auto v) { return NumberTemplate::render(c.numberTemplate, v); }, c.value);
    EXPECT_EQ(rendered, c.written) << '"' << c.numberTemplate << "\" with " << show(c.value);
  }
}

// The user's locale may write numbers with a decimal comma; the templates never do.
TEST(NumberTemplate, RendersTheSameInADecimalCommaLocale) {
  BuiltLocales locales({"it_IT"});
  // The skip returns from the test here, before the environment is changed.
  if (!locales.missing().empty()) GTEST_SKIP() << "cannot build " << locales.missing();
  ::setenv("LOCPATH", locales.folder().c_str(), 1);
  // setlocale returns null when it cannot set the locale; going on would only test the previous
  // one.
  ASSERT_NE(std::setlocale(LC_NUMERIC, "it_IT.UTF-8"), nullptr);
  // All four texts are rendered while the Italian locale is in force and compared after it is
  // gone.
  const std::string velocity = NumberTemplate::render("Velocita=#### CPM", 300.0f);
  const std::string best = NumberTemplate::render("Migliore val.=######.##", -999.0f);
  const std::string points = NumberTemplate::render("Migliore punt.=#######,", 1234.0f);
  const std::string exponent = NumberTemplate::render("##.##", 1234567.0f);
  // The locale belongs to the whole process, so it is put back before later tests run.
  std::setlocale(LC_NUMERIC, "C");
  ::unsetenv("LOCPATH");
  EXPECT_EQ(velocity, "Velocita= 300 CPM");
  EXPECT_EQ(best, "Migliore val.=  -999.00");
  EXPECT_EQ(points, "Migliore punt.=   1,234");
  EXPECT_EQ(exponent, "% 1.23E+06");
}

TEST(NumberTemplate, NoFieldOrAFieldOfMoreThan24PositionsIsError5) {
  // A comma counts as a position and the point does not: 12 + 1 + 12 around a comma makes 25 and
  // is refused, as is 13 + 12 around a point.
  for (const char* bad : {"", "Velocita= CPM", "Migliore val.", "#########################",
                          "############,############", "#############.############"}) {
    EXPECT_EQ(raisedNumber([&] { NumberTemplate::render(bad, 1.0f); }), 5) << '"' << bad << '"';
    EXPECT_THROW(NumberTemplate::render(bad, std::int16_t{1}), RunError) << bad;
  }
  EXPECT_EQ(NumberTemplate::render("########################", 1.0f), std::string(23, ' ') + "1");
  // The longest field with decimals here: 12 + 12 positions, which gives a text of 25 characters
  // with the point.
  EXPECT_EQ(NumberTemplate::render("############.############", 1.0f),
            std::string(11, ' ') + "1." + std::string(12, '0'));
}

// GoogleTest builds a new fixture for each test, so each starts with its own console and simulated
// platform.
struct FormattedOutputTest : ::testing::Test, SimConsole {};

TEST_F(FormattedOutputTest, ACrossingTextGoesOnAtColumn1OfTheNextRowWithNoLineEndBefore) {
  console.moveCursor(5, 69);
  console.writeFormatted("Velocita=#### CPM", 218.4f);  // 17 characters, room 12
  // Columns count from 1 and the string from 0, so column 69 is index 68. The 12 characters up to
  // column 80 end inside the number 218.
  EXPECT_EQ(sim.screen.rowText(5).substr(68), "Velocita= 21");
  EXPECT_EQ(sim.screen.trimmedRow(6), "8 CPM");
  // The five characters of "8 CPM" leave the cursor in column 6.
  EXPECT_EQ(console.row(), 6);
  EXPECT_EQ(console.column(), 6);
}

TEST_F(FormattedOutputTest, LineVariantsEndTheLine) {
  console.moveCursor(3, 10);
  console.writeFormattedLine("Errori=###", std::int16_t{7});
  console.writeFormattedLine("Valutazione=######.##", 66.666664f);
  // This call has no line end, so the cursor stays on row 5, just after the 10 characters written.
  console.writeFormatted("Suono=####", std::int16_t{800});
  EXPECT_EQ(sim.screen.trimmedRow(3), std::string(9, ' ') + "Errori=  7");
  EXPECT_EQ(sim.screen.trimmedRow(4), "Valutazione=    66.67");
  EXPECT_EQ(sim.screen.trimmedRow(5), "Suono= 800");
  EXPECT_EQ(console.row(), 5);
  EXPECT_EQ(console.column(), 11);
}

}  // namespace
