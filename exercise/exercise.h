#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "console/clock_display.h"
#include "console/console.h"
#include "exercise/answer_timing.h"
#include "exercise/exercise_texts.h"
#include "exercise/history_recorder.h"
#include "exercise/key_hold.h"
#include "files/callsign_file.h"
#include "files/random_source.h"
#include "files/settings_file.h"
#include "morse/keyer.h"
#include "morse/morse_table.h"
#include "morse/tone_output.h"
#include "platform/callsign_observer.h"
#include "platform/exit_status.h"
#include "platform/platform.h"
#include "platform/run_error.h"

inline constexpr std::int16_t kDefaultTone = 800;
inline constexpr float kSlowestDotTicks = 3.0f;
inline constexpr float kAdaptStep = 0.01f;
inline constexpr int kScoredAttempts = 50;

// The running exercise: the command-line values, the speed and pitch, the stored bests, the
// counters and statistics, and the parts it drives. One for the whole run, main thread only.
// The top level runs start(), prepare() and runCycle(); every way out of the program goes
// through one of the endings, which throw ProgramExit once files are closed and the sound is
// silenced.
class Exercise {
 public:
  explicit Exercise(Platform& platform);
  Exercise(const Exercise&) = delete;
  Exercise& operator=(const Exercise&) = delete;

  // --- Command line (set by start) ---
  std::string callsignPath;
  std::string maxErrorsText;
  double maxErrors = 0;

  // --- Options of the trainer (set before run) ---
  // Farnsworth spacing: the characters' own speed in characters per minute, 0 for none.
  // A session with it keeps the stored bests as they are (they were made without it).
  float farnsworthCpm = 0;
  // The callsigns come through band conditions (noise, fading, crashes): the stored bests
  // are kept as they are too.
  bool bandConditions = false;
  // Told of every sending of a callsign and its answer; may be null.
  CallsignObserver* callsignObserver = nullptr;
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

  // Whether the session's results stand apart from the stored bests, which it leaves as read.
  bool keepsBests() const { return farnsworthCpm > 0 || bandConditions; }

  // --- Speed, pitch and the stored bests (set by prepare) ---
  std::int16_t tone = kDefaultTone;
  float dotTicks = 0;
  float bestEvaluation = -999;
  float bestSpeed = 0;
  float bestScore = 0;

  // --- The attempt ---
  std::int16_t attempts = 0;
  std::string callsign;
  std::int16_t attemptTone = 0;
  std::string answer;
  std::int16_t attemptErrors = 0;
  float sentSpeed = 0;

  // --- Statistics ---
  std::int16_t totalErrors = 0;
  float evaluation = 0;
  float maxSpeed = 0;
  float points = 0;
  float totalScore = 0;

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
  // Shows the marked answer and the error count on row 11; returns the wrong characters.
  std::int16_t markAnswer();
  // The key loop between attempts, with the clock running; returns "\r" or "n".
  std::string waitBetweenAttempts();
  // Closes the callsign file, saves the settings and ends the program normally.
  [[noreturn]] void finish();

  // Scoring and statistics, after the speed adaptation of every attempt.
  void addErrors();
  float updateMaxSpeed();
  void scoreAttempt();
  void showStatistics();

  // Runs a whole exercise: start, prepare and the attempt cycle, with every run-time error
  // and the interrupt of a line input ending the program as they must. Throws ProgramExit.
  [[noreturn]] void run();

  // The one error handler: a missing settings file is created and the load repeated (that
  // case never reaches here); every other error shows "Errore n." and its number and ends the
  // program; an error while the handler is busy ends it fatally.
  [[noreturn]] void handleRunError(const RunError& error);
  // The line under the error's number, in the language of the screen.
  std::string detailOf(const RunError& error) const;
  // Ctrl+C during a line input.
  [[noreturn]] void endInterrupted();
  // The sound device gave up while sending: says so, saves what a stop with "n" saves and
  // ends the program with the error status, rather than training on in silence.
  [[noreturn]] void endSoundLost();

  Console& console() { return console_; }
  const ExerciseTexts& texts() const { return exerciseTexts(language); }
  // Records every typed answer from now on (the history is off unless this is called).
  void recordHistoryTo(HistoryRecorder& history) {
    history_ = &history;
    toneWatch_.watchKeysDuringWaits(platform_.keyboard);
  }

 private:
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
  void clearAnswerField();
  void showHint();
  void clearHint();
  // The history row of the answer just marked, when the history is on.
  void recordAnswer(int rep, std::int16_t errors, bool final, std::optional<float> scored);

  Platform& platform_;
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
  bool hintShown_ = false;
  bool handlerBusy_ = false;
  HistoryRecorder* history_ = nullptr;
  // The Enter of the answer just read: on the steady clock and the wall clock.
  Cycles enterAt_ = 0;
  std::int64_t enterMillis_ = 0;
  float sentDot_ = 0;
};

// The text of an error number, for the fatal report line.
std::string runErrorText(int number, Language language = Language::kItalian);

// Adds two signed 16-bit values, raising RunError(6) when the sum leaves the range.
std::int16_t add16(int a, int b);
