#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "exercise/exercise_texts.h"

// What the command line of dovivod2-stats asks for.
struct StatsOptions {
  std::optional<std::string> historyFile;  // the trainer's default history when not given
  bool csv = false;
  bool charsOnly = false;
  std::optional<int> last;               // only the last N sessions
  std::optional<std::int64_t> sinceDay;  // only sessions begun on or after this day
  std::optional<double> maxErrors;       // only sessions with this allowed error count
  std::optional<std::string> opts;       // only sessions with these options, seed aside
  std::optional<int> width;
  bool ascii = false;
  std::optional<std::int64_t> today;
  Language language = Language::kItalian;  // --lang, or DOVIVOD2_LANG
  bool help = false;
  bool version = false;
};

class StatsUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// `languageVariable` is the value of DOVIVOD2_LANG (null when it is not set); --lang wins.
StatsOptions parseStatsOptions(const std::vector<std::string>& args,
                               const char* languageVariable = nullptr);
extern const char kStatsHelp[];

inline constexpr int kStatsExitOk = 0;
inline constexpr int kStatsExitFailed = 1;
inline constexpr int kStatsExitUsage = 2;
