// dovivod2-stats: the progress kept in the trainer's answer history, drawn on stdout.

#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>

#include "platform/linux/history_file.h"
#include "tools/stats/stats_run.h"

int main(int argc, char** argv) {
  // Only the character type follows the environment, which lets nl_langinfo report the user's
  // encoding; number formatting stays in the "C" locale.
  std::setlocale(LC_CTYPE, "");
  StatsSurroundings surroundings;
  surroundings.defaultHistory = HistoryFile::defaultPath();
  // Whole days since 1970-01-01 in UTC, the division dropping the time of day.
  surroundings.today = static_cast<std::int64_t>(std::time(nullptr)) / 86400;
  surroundings.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  surroundings.languageVariable = std::getenv("DOVIVOD2_LANG");
  winsize size{};
  // Fails when stdout is a pipe or a file; COLUMNS is then tried, and a value that atoi reads as 0
  // leaves the width as it was.
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    surroundings.terminalWidth = size.ws_col;
  } else if (const char* columns = std::getenv("COLUMNS")) {
    if (int n = std::atoi(columns); n > 0) surroundings.terminalWidth = n;
  }
  return runStats({argv + 1, argv + argc}, surroundings, std::cout, std::cerr);
}
