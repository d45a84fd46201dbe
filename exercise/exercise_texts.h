#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exercise/answer_hint.h"
#include "platform/run_error.h"

// The languages the trainer speaks on its screen: Italian, its own, and English.
enum class Language { kItalian, kEnglish };

// Every text the exercise shows, in one language: one table per language, so that another
// language is added in one place. The texts with number templates ("#") keep the length and
// the template of the Italian ones, so that every field stands at its row and column in every
// language. Texts are in code page 437.
struct ExerciseTexts {
  // --- Start ---
  std::vector<const char*> introduction;  // the last line asks for Enter
  std::vector<const char*> usage;
  // --- Set-up ---
  const char* savedSpeed;     // "La velocita dell'esercizio sarà uguale a #### CPM"
  const char* confirmPrompt;  // "la confermi <S/N> ", followed by "? "
  char confirmYes;            // the first letter of an answer that keeps the saved speed
  const char* speedQuestion;
  const char* speedHeader;  // row 5, column 3; the number is rewritten at column 12
  const char* toneHeader;   // row 6, column 3; the number is rewritten at column 9
  const char* bestEvaluationHeader;
  const char* bestSpeedHeader;
  const char* bestScoreHeader;
  const char* pressEnterToStart;
  // --- Attempts ---
  const char* answerErrors;  // "                     Errori=", before the count
  const char* sentSpeed;     // "#### CPM - Massima velocità=", before the best speed
  const char* promptRow;
  const char* points;
  const char* totalScore;
  const char* attempts;
  const char* totalErrors;
  const char* evaluation;
  const char* redo;  // a typed line that does not parse
  HintWords hint;
  // After the error count of a sending in the label track of a recording: one, any other.
  const char* labelError;
  const char* labelErrors;
  // --- Endings ---
  const char* errorNumber;  // before the number of a run-time error
  std::map<int, const char*> runErrors;
  // The reasons of the line under an error's number, after its file name. Where the table
  // has none, the line is shown as the error gives it, in Italian.
  std::map<ErrorReason, const char*> reasons;
  const char* unknownRunError;
  const char* fatalWhere;  // between the error's text and the code location
  const char* interrupted;
  const char* pressAKey;
  const char* soundLost;
};

const ExerciseTexts& exerciseTexts(Language language);

// The language of a name on the command line or in DOVIVOD2_LANG: "it" or "en".
std::optional<Language> languageNamed(std::string_view name);
