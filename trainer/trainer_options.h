// The trainer's command line: the options before the callsign argument, and the help text.

#pragma once

#include <optional>
#include <string>
#include <vector>

#include "exercise/exercise_texts.h"
#include "morse/fist.h"
#include "platform/linux/band.h"
#include "platform/tone_shape.h"

struct TrainerOptions {
  std::string device = "default";
  bool sound = true;
  // --tone and --rise: the sound of the tones.
  ToneShape toneShape;
  // --farnsworth: the speed of the characters themselves, in characters per minute; 0 when
  // the gaps between characters follow the exercise's speed.
  float farnsworthCpm = 0;
  // --record, --record-gap, --record-labels: the session written to a sound file (no path:
  // none), silences longer than the gap shortened to it (0: kept whole), and a label track.
  std::string recordPath;
  double recordGapSeconds = 2;
  std::string recordLabelsPath;
  // --band and its fine options: the band the callsigns come through (off unless a condition
  // is given). Without --seed (seedGiven) its seed is left for main to take from the clock.
  BandConditions band;
  bool seedGiven = false;
  // --fist: the callsigns keyed by a human fist, from the band's seed (taken from the clock
  // as the band's is).
  FistStyle fist;
  // Where every typed answer is recorded: set by --history (the default file) or
  // --history-file FILE; empty (no history) otherwise.
  std::optional<std::string> historyFile;
  // --head-copy, --dash-is-slash, --hint: ways of training (see the Exercise's fields).
  bool headCopy = false;
  bool dashIsSlash = false;
  bool hint = false;
  // --lang it|en, or DOVIVOD2_LANG when the option is not given: the language of the screen.
  Language language = Language::kItalian;
  // What follows the options: the callsign argument as the exercise reads it.
  std::vector<std::string> arguments;
};

// What the command line asks for before any exercise starts. kNamesExercise is
// "--names-exercise" in front of a command line: the trainer only says whether that command
// line names an exercise (for scripts such as run.sh, which then add one of their own).
enum class CommandKind { kExercise, kHelp, kVersion, kNamesExercise };

struct Command {
  CommandKind kind = CommandKind::kExercise;
  TrainerOptions options;
  // Set when the command line is refused: the message for stderr, without the program name.
  std::optional<std::string> usageError;
};

// `languageVariable` is the value of DOVIVOD2_LANG (null when it is not set); --lang wins
// over it.
Command parseCommandLine(const std::vector<std::string>& args,
                         const char* languageVariable = nullptr);

// The exercise needs a callsign argument with a comma; anything else shows the usage screen.
bool namesAnExercise(const TrainerOptions& options);

// The options that change what is heard, as «tone=sine,rise=5,farns=125»; empty when the
// trainer sounds as it always does.
std::string soundOptionsText(const TrainerOptions& options);
// The opt-in options in force that change what is trained (the band's conditions with their
// seed among them), for the history's opts column:
// their names joined by commas, "-" when there are none.
std::string historyOptionsText(const TrainerOptions& options);

extern const char kTrainerVersion[];
extern const char kTrainerHelp[];
