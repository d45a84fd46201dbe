// The exercise's screens in every language: the texts fit their fields, the numbers stand in
// the same cells, and no Italian is left on an English screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string_view>

#include "exercise/exercise.h"
#include "platform/key_codes.h"
#include "platform/sim/sim_platform.h"
#include "testing/callsign_records.h"
#include "testing/exercise_end.h"

namespace {

// Where a text's number template begins and how long it is: the first '#' and the run of
// '#', ',' and '.' that follows.
std::pair<std::size_t, std::size_t> templateIn(std::string_view text) {
  const std::size_t first = text.find('#');
  if (first == std::string_view::npos) return {text.size(), 0};
  const std::size_t end = text.find_first_not_of("#,.", first);
  return {first, (end == std::string_view::npos ? text.size() : end) - first};
}

TEST(ExerciseTexts, FieldsKeepTheirWidthAndTemplateInEveryLanguage) {
  const ExerciseTexts& it = exerciseTexts(Language::kItalian);
  const ExerciseTexts& en = exerciseTexts(Language::kEnglish);
  const std::pair<const char*, const char * ExerciseTexts::*> fields[] = {
      {"speedHeader", &ExerciseTexts::speedHeader},
      {"toneHeader", &ExerciseTexts::toneHeader},
      {"bestEvaluationHeader", &ExerciseTexts::bestEvaluationHeader},
      {"bestSpeedHeader", &ExerciseTexts::bestSpeedHeader},
      {"bestScoreHeader", &ExerciseTexts::bestScoreHeader},
      {"answerErrors", &ExerciseTexts::answerErrors},
      {"sentSpeed", &ExerciseTexts::sentSpeed},
      {"points", &ExerciseTexts::points},
      {"totalScore", &ExerciseTexts::totalScore},
      {"attempts", &ExerciseTexts::attempts},
      {"totalErrors", &ExerciseTexts::totalErrors},
      {"evaluation", &ExerciseTexts::evaluation},
      {"errorNumber", &ExerciseTexts::errorNumber},
  };
  for (const auto& [name, field] : fields) {
    const std::string_view itText = it.*field, enText = en.*field;
    EXPECT_EQ(enText.size(), itText.size()) << name << ": «" << enText << "»";
    EXPECT_EQ(templateIn(enText), templateIn(itText)) << name << ": «" << enText << "»";
    const auto [first, length] = templateIn(itText);
    EXPECT_EQ(enText.substr(first, length), itText.substr(first, length)) << name;
  }
}

TEST(ExerciseTexts, LinesFitTheirRows) {
  for (Language language : {Language::kItalian, Language::kEnglish}) {
    const ExerciseTexts& t = exerciseTexts(language);
    SCOPED_TRACE(t.errorNumber);
    std::vector<std::pair<std::string_view, std::size_t>> lines = {
        {t.savedSpeed, 80},  {t.speedQuestion, 80},     {t.redo, 80},
        {t.pressAKey, 80},   {t.promptRow, 79},         {t.soundLost, 79},  // from column 2
        {t.interrupted, 40}, {t.pressEnterToStart, 80}, {t.unknownRunError, 80},
    };
    // The answer is typed on the row of the prompt and its question mark.
    lines.emplace_back(t.confirmPrompt, 58);
    for (const char* line : t.introduction) lines.emplace_back(line, 80);
    for (const char* line : t.usage) lines.emplace_back(line, 80);
    for (const auto& [number, text] : t.runErrors) lines.emplace_back(text, 80);
    for (const auto& [text, width] : lines) EXPECT_LE(text.size(), width) << "«" << text << "»";
    EXPECT_EQ(std::string_view(t.introduction.back()), "Press enter to start");
  }
}

// Every screen of four runs of the program, as each key arrived and at each end: a first run
// with scoring (a line that does not parse, a wrong answer with its hint, a right one, the
// stop), a refused saved speed and an empty typed speed (error 11), Ctrl+C at the saved
// speed's question, and the usage screen.
std::vector<ScreenPicture> everyScreen(Language language) {
  SimPlatform sim;
  sim.files.writeBytes("Calls.ped", recordOf("QA1BCD"));
  std::vector<ScreenPicture> screens;
  const auto run = [&](const std::string& arguments, std::string_view keys) {
    const std::size_t first = sim.changesSeenAtArrival.size();
    for (char c : keys) sim.keys.press(SimKeyboard::character(static_cast<std::uint8_t>(c)));
    sim.process.arguments = {arguments};
    Exercise exercise(sim.platform, {.hint = true, .language = language});
    statusAtTheEnd(exercise);
    for (std::size_t k = first; k < sim.changesSeenAtArrival.size(); ++k)
      screens.push_back(sim.seenWhenKeyArrived(k));
    screens.push_back(sim.screen.seen());
  };
  run("Calls.ped,0", "\r60\r\rqa1b,c\rqa1bcx\r\rqa1bcd\rn");
  run("Calls.ped,0", "\r\r\r");
  run("Calls.ped,0", "\r\x03x");
  run("Calls.ped", "\r");
  // Errors with a line under the number: a folder that is not there, a file too short.
  sim.files.writeBytes("Short.ped", "QA1BCD");
  run("nofolder/Calls.ped,0", "\r");
  run("Short.ped,0", "\r");
  return screens;
}

TEST(ExerciseTexts, EveryScreenInEnglishKeepsTheNumbersWhereTheItalianHasThem) {
  const std::vector<ScreenPicture> it = everyScreen(Language::kItalian);
  const std::vector<ScreenPicture> en = everyScreen(Language::kEnglish);
  ASSERT_EQ(en.size(), it.size());
  const std::string_view italian[] = {
      "Errori",    "Errore",   "Tentativi",  "Valutazione",  "Punt",         "Migliore",
      "Suono",     "Velocit",  "velocit",    "Ricominciare", "Interruzione", "Premere",
      "INSERISCI", "confermi", "scritto",    "manca",        "Programma",    "Devi",
      "frecce",    "cartella", "nominativi", "esiste",
  };
  for (std::size_t s = 0; s < it.size(); ++s) {
    // The introduction and the usage text are lines of their own, free of fields.
    bool freeLines = false;
    for (const std::string& row : it[s].rows)
      freeLines = freeLines || row.find("Programma per") != std::string::npos ||
                  row.find("Devi  caricare") != std::string::npos;
    for (int r = 0; r < 25; ++r) {
      const std::string& itRow = it[s].rows[static_cast<std::size_t>(r)];
      const std::string& enRow = en[s].rows[static_cast<std::size_t>(r)];
      SCOPED_TRACE("screen " + std::to_string(s) + ", row " + std::to_string(r + 1) + "\n  it «" +
                   itRow + "»\n  en «" + enRow + "»");
      for (std::string_view word : italian) EXPECT_EQ(enRow.find(word), std::string::npos);
      // Rows 1 to 4 hold the free lines of the set-up and the error reports; from row 5 on
      // every number stands in its field.
      if (r < 4 || freeLines) continue;
      for (std::size_t c = 0; c < std::max(itRow.size(), enRow.size()); ++c) {
        const char i = c < itRow.size() ? itRow[c] : ' ';
        const char e = c < enRow.size() ? enRow[c] : ' ';
        if (std::isdigit(static_cast<unsigned char>(i)) ||
            std::isdigit(static_cast<unsigned char>(e))) {
          EXPECT_EQ(e, i) << "column " << c + 1;
        }
      }
      // The reverse marks of wrong characters are the same.
      EXPECT_EQ(en[s].reverse[static_cast<std::size_t>(r)],
                it[s].reverse[static_cast<std::size_t>(r)]);
    }
  }
  // The screens are English, the lines under an error's number too (each run writes over
  // what the one before left).
  const auto shown = [&](const std::string& line) {
    return std::any_of(en.begin(), en.end(), [&](const ScreenPicture& screen) {
      return std::any_of(screen.rows.begin(), screen.rows.end(),
                         [&](const std::string& row) { return row.rfind(line, 0) == 0; });
    });
  };
  for (const char* line : {"Give a callsign file made by PED version 4", "Error no. 11",
                           "nofolder/Calls.ped: a folder of the path does not exist",
                           "The callsign file holds no whole record of 80 bytes"})
    EXPECT_TRUE(shown(line)) << line;
}

}  // namespace
