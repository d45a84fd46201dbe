#include "exercise/exercise_texts.h"

namespace {

const ExerciseTexts kItalian = {
    .hint = {.typed = "scritto", .missing = "manca", .extra = "in pi\x97"},
};

const ExerciseTexts kEnglish = {
    .hint = {.typed = "typed", .missing = "missing", .extra = "extra"},
};

}  // namespace

const ExerciseTexts& exerciseTexts(Language language) {
  return language == Language::kEnglish ? kEnglish : kItalian;
}
