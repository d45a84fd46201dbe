#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// What dovivod2-stats takes from its surroundings.
struct StatsSurroundings {
  std::string defaultHistory;  // the trainer's --history file
  std::int64_t today = 0;      // days since 1970-01-01, UTC
  int terminalWidth = 80;
  bool utf8 = true;  // the locale's character set
  // DOVIVOD2_LANG, when it is set.
  const char* languageVariable = nullptr;
};

// The whole program for the arguments after its name; returns the exit status.
int runStats(const std::vector<std::string>& args, const StatsSurroundings& surroundings,
             std::ostream& out, std::ostream& err);

// One line per session: the header line, then the figures.
std::string sessionsCsv(const std::vector<struct SessionFigures>& sessions);
