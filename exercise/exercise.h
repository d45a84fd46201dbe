#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/clock_display.h"
#include "console/console.h"
#include "exercise/answer_timing.h"
#include "exercise/attempt.h"
#include "exercise/exercise_texts.h"
#include "exercise/key_hold.h"
#include "exercise/score_rules.h"
#include "files/callsign_file.h"
#include "files/random_source.h"
#include "files/settings_file.h"
#include "morse/keyer.h"
#include "morse/morse_table.h"
#include "morse/tone_output.h"
#include "platform/exit_status.h"
#include "platform/platform.h"
#include "platform/run_error.h"

inline constexpr std::int16_t kDefaultTone = 800;
inline constexpr float kSlowestDotTicks = 3.0f;
inline constexpr float kAdaptStep = 0.01f;

// The options of the trainer that shape an exercise, given before it runs.
struct ExerciseOptions {
  // Farnsworth spacing: the characters' own speed in characters per minute, 0 for none.
  // A session with it keeps the stored bests as they are (they were made without it).
  float farnsworthCpm = 0;
  // A human fist keys the callsigns (morse/fist.h), from the session's seed: per attempt its
  // station's ratio and gaps, per sending its drift and jitter. The speed stays the
  // exercise's; the stored bests are kept as they are.
  FistStyle fist = {};
  std::uint64_t fistSeed = 0;
  // The callsigns come through band conditions (noise, fading, crashes): a session with
  // them keeps the stored bests as they are too.
  bool bandConditions = false;
  // Head copy: keys typed while a callsign sounds are thrown away (the bell rings once a
  // sending), and the answer field opens when its last tone has ended.
  bool headCopy = false;
  // A typed "-" counts as "/", which callsigns hold and many keyboards hide behind a shift.
  bool dashIsSlash = false;
  // After an answer with errors, rows 14 to 16 show each wrong character's pattern beside
  // the one typed, until the next callsign.
  bool hint = false;
  // The language of every text the exercise shows.
  Language language = Language::kItalian;
  // Keys typed while a callsign sounds get (to about an element) the time they were typed
  // rather than the time they were read: for the response times of the answer history.
  bool timesKeysWhileSending = false;
};

// What start() read from the command line.
struct CommandLine {
  std::string callsignPath;
  std::string maxErrorsText;
  double maxErrors = 0;
};

// The running exercise: the command line, the settings (the speed, the pitch and the stored
// bests), the attempt under way, the session's score, and the parts it drives. One for the
// whole run, main thread only. The top level runs start(), prepare() and runCycle(); every way
// out of the program goes through one of the endings, which throw ProgramExit once files are
// closed and the sound is silenced.
//
// The sounds and the keys reach the platform through two watches, the one place where the
// times of an answer are taken:
//   sounds: Keyer -> ToneOutput -> ToneEndWatch (the end of the last tone) -> platform.tones
//   keys:   Console -> KeyTimes (when each key went down) -> platform.keyboard
// With timesKeysWhileSending, the tone watch also has platform.keyboard note the keys typed
// while it waits for room. What platform.tones is in the trainer (the session recorder in
// front of the sound card) is put together in trainer/trainer_sound.h.
class Exercise {
 public:
  explicit Exercise(Platform& platform, ExerciseOptions options = {});
  Exercise(const Exercise&) = delete;
  Exercise& operator=(const Exercise&) = delete;

  // Tells `observer` of every attempt from now on; it must outlive the exercise's run.
  void observe(AttemptObserver& observer) { observers_.push_back(&observer); }

  // Runs a whole exercise: start, prepare and the attempt cycle, with every run-time error
  // and the interrupt of a line input ending the program as they must. Throws ProgramExit.
  [[noreturn]] void run();

  // Whether the options in force keep the stored bests as they are, so that results made
  // under them do not mix with the records; the screen says so before the first callsign.
  bool keepsRecordsUntouched() const {
    return options_.farnsworthCpm > 0 || options_.bandConditions || options_.fist.on();
  }

  // What the run has reached so far.
  const CommandLine& commandLine() const { return commandLine_; }
  // The settings in force: the speed and pitch as the keys left them, the bests as read.
  const Settings& settings() const { return settings_; }
  const Attempt& attempt() const { return attempt_; }
  const SessionScore& score() const { return score_; }

  // The line under the error's number, in the language of the screen.
  std::string detailOf(const RunError& error) const;

 private:
  friend class ExerciseBuilder;  // testing/exercise_builder.h: an exercise in a chosen state

  const ExerciseTexts& texts() const { return exerciseTexts(options_.language); }
  // The introduction, the start wait and the command-line check; the usage text ends the
  // program here.
  void start();
  // The set-up: seed, error handler, clock, tone, Morse table, callsign file, settings, the
  // starting speed, the header rows and the second start wait.
  void prepare();
  // Attempts until the user stops; ends the program.
  [[noreturn]] void runCycle();
  // One attempt; returns the key text that ended the wait after it ("\r" or "n").
  std::string runAttempt();
  // Shows the marked answer and the error count on row 11; returns how many characters are
  // wrong (a missing or an extra one counts as wrong).
  std::int16_t markAnswer();
  // The key loop between attempts, with the clock running; returns "\r" or "n".
  std::string waitBetweenAttempts();
  // Closes the callsign file, saves the settings and ends the program normally.
  [[noreturn]] void finish();
  // The session's results for the settings' bests: none under options that keep them.
  SessionResults results() const;

  // The one error handler: a missing settings file is created and the load repeated (that
  // case never reaches here); every other error shows "Errore n." and its number and ends the
  // program; an error while the handler is busy ends it fatally.
  [[noreturn]] void handleRunError(const RunError& error);
  // Ctrl+C during a line input.
  [[noreturn]] void endInterrupted();
  // The sound device gave up while sending: says so, saves what a stop with "n" saves and
  // ends the program with the error status, rather than training on in silence.
  [[noreturn]] void endSoundLost();

  // The speed in characters per minute for the current dotTicks, raising 11 for a dot of
  // length 0 and 6 for a speed beyond single precision.
  float shownSpeed() const;
  void writeSpeed();
  void writeTone(std::int16_t value);
  Settings loadSettings();
  void askStartingSpeed();
  void showHeader();
  void waitForEnter();
  // Closes the files and silences the tone output at once.
  void releaseAll();
  [[noreturn]] void endNormally(int status);
  [[noreturn]] void endFatally(int status);
  // Sends the callsign of the attempt; with head copy, holds the keys until it has sounded.
  void sendCallsign();
  // The keyer's sending of it, by machine or by the fist.
  void keyCallsign();
  void clearAnswerField();
  void showHint();
  void clearHint();
  // Tells every observer that the answer of attempt_ is marked.
  void answerMarked();
  // The scoring after an attempt: its final answer added to score_, the points on row 18, the
  // statistics on row 17.
  void addErrors();
  void scoreAttempt();
  void showStatistics();

  Platform& platform_;
  const ExerciseOptions options_;
  // Between the platform and the parts that use it, for the times of the answers.
  ToneEndWatch toneWatch_;
  KeyTimes keyTimes_;
  ToneOutput tones_;
  Console console_;
  MorseTable morseTable_;
  Keyer keyer_;
  RandomSource random_;
  CallsignFile callsignFile_;
  ClockDisplay clockDisplay_;
  KeyHold keyHold_;
  std::vector<AttemptObserver*> observers_;

  CommandLine commandLine_;
  Settings settings_;
  Attempt attempt_;
  SessionScore score_;
  bool hintShown_ = false;
  bool handlerBusy_ = false;
};

// The text of an error number, for the fatal report line.
std::string runErrorText(int number, Language language = Language::kItalian);
