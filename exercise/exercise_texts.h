#pragma once

#include "exercise/answer_hint.h"

// The languages the trainer speaks on its screen.
enum class Language { kItalian, kEnglish };

// Every text the exercise shows, in one language: one table per language, so that a language
// is added in one place.
struct ExerciseTexts {
  HintWords hint;
};

const ExerciseTexts& exerciseTexts(Language language);
