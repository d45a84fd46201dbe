#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/file_system.h"

// The five values kept from one run to the next, in file order.
struct Settings {
  std::int16_t tone = 800;
  float dotTicks = 0;  // 0: no saved speed
  float bestEvaluation = -999;
  float bestSpeed = 0;
  float bestScore = 0;
  friend bool operator==(const Settings&, const Settings&) = default;
};

// What one session reached, set against the stored bests when the settings are saved.
struct SessionResults {
  float evaluation = -999;
  float maxSpeed = 0;
  float totalScore = 0;
  // Results that beat none of the bests of `settings`: a save keeps them as read.
  static SessionResults keeping(const Settings& settings) {
    return {settings.bestEvaluation, settings.bestSpeed, settings.bestScore};
  }
};

// The text of one number in the settings line: sign position and digits for an integer,
// seven significant digits in fixed or exponent form for a single-precision value (at most
// 13 characters). An infinite or undefined value raises RunError(6).
std::string plainNumberText(std::int16_t value);
std::string plainNumberText(float value);

// The settings file "zovuvad" + count text + ".cfg" in the current directory: numbers in
// 14-column zones on one line. Each operation opens and closes the file. A count text that
// holds "/" or a NUL would name a file elsewhere: every operation refuses it with
// RunError(64).
class SettingsFile {
 public:
  SettingsFile(FileSystem& files, std::string maxErrorsText)
      : files_(files), maxErrorsText_(std::move(maxErrorsText)) {}

  static std::string fileName(std::string_view maxErrorsText);

  // Reads the five values. Raises RunError: 53 for a missing file, 62 for fewer than five
  // values, 6 for a value out of range, the file errors otherwise.
  Settings load();
  // Writes the initial line of `settings`, the five values then CR LF (61 bytes for 800, 0,
  // -999, 0, 0). Written like save.
  void createInitial(const Settings& settings);
  // Rewrites the file with the tone and dotTicks of `settings` and, for each best, the
  // session's result when it is strictly greater than the best in `settings`, else that best;
  // every item is followed by its zone's blanks and no line end. Another trainer may have
  // saved the same file since it was read: under the file's lock, the file is read again and
  // each best there that is greater is kept instead. A file that can no longer be read raises
  // the error load would (62, 6, a file error) and is not written; a missing one is made. The
  // file is replaced in one step (FileSystem::replace): it keeps what it is (its mode, links,
  // owner), and any failure leaves the old file as it was and raises the file error (61 disk
  // full, 70, 75 refused or read-only, ...) with a line that names the file and the reason.
  void save(const Settings& settings, const SessionResults& results);

 private:
  // The file's name, or RunError(64) for a count text that would leave the directory.
  std::string path() const;
  // Replaces the file's content by `content` in one step.
  void replaceWith(const std::string& content);

  FileSystem& files_;
  std::string maxErrorsText_;
};
