#include "tools/stats/stats_run.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>

#include "exercise/number_from_text.h"
#include "tools/stats/character_stats.h"
#include "tools/stats/history_sessions.h"
#include "tools/stats/stats_options.h"
#include "tools/stats/stats_panels.h"
#include "tools/stats/stats_texts.h"

#ifndef DOVIVOD2_VERSION
#define DOVIVOD2_VERSION "0"
#endif

namespace {

std::string csvField(const std::string& text) {
  if (text.find_first_of(",\"\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

// Cuts every line to `width` columns (of UTF-8 characters, each one column wide here).
std::string fitted(const std::string& text, int width) {
  std::string result;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    int used = 0;
    std::size_t i = start;
    for (; i < end; ++i) {
      if ((text[i] & 0xC0) != 0x80 && used++ == width) break;
    }
    result += text.substr(start, i - start);
    result += '\n';
    start = end + 1;
  }
  return result;
}

}  // namespace

std::string sessionsCsv(const std::vector<SessionFigures>& sessions) {
  std::string text =
      "date,list,maxerr,attempts,errors,evaluation,best_speed,score,start_speed,end_speed,"
      "median_rt_ms,complete\n";
  for (const SessionFigures& f : sessions) {
    text += f.start + "," + csvField(f.list) + "," + csvField(f.maxErrors) + "," +
            std::to_string(f.attempts) + "," + std::to_string(f.totalErrors) + "," +
            floatText(f.evaluation) + "," + floatText(f.maxSpeed) + "," +
            (f.scored ? floatText(f.totalScore) : std::string()) + "," + floatText(f.startSpeed) +
            "," + floatText(f.endSpeed) + "," +
            (f.medianResponseMs ? std::to_string(std::llround(*f.medianResponseMs)) : "") + "," +
            (f.complete ? "1" : "0") + "\n";
  }
  return text;
}

int runStats(const std::vector<std::string>& args, const StatsSurroundings& surroundings,
             std::ostream& out, std::ostream& err) {
  StatsOptions options;
  try {
    options = parseStatsOptions(args, surroundings.languageVariable);
  } catch (const StatsUsageError& e) {
    err << "dovivod2-stats: " << e.what() << "\nTry 'dovivod2-stats --help'.\n";
    return kStatsExitUsage;
  }
  if (options.help) {
    out << kStatsHelp;
    return kStatsExitOk;
  }
  if (options.version) {
    out << "dovivod2-stats " DOVIVOD2_VERSION "\n";
    return kStatsExitOk;
  }

  const std::string path = options.historyFile.value_or(surroundings.defaultHistory);
  std::vector<HistoryRow> rows;
  errno = 0;
  std::ifstream in(path);
  const bool opened = in.is_open();
  const int openError = errno;
  if (opened) {
    rows = readHistory(in, [&](const std::string& warning) {
      err << "dovivod2-stats: " << path << ": " << warning << "\n";
    });
  }
  // A history not made yet is no error: there is simply nothing to show.
  if ((!opened && openError != ENOENT) || in.bad()) {
    err << "dovivod2-stats: cannot read " << path << ": "
        << std::strerror(!opened && openError ? openError : EIO) << "\n";
    return kStatsExitFailed;
  }

  std::vector<Session> sessions;
  for (Session& s : groupSessions(rows)) {
    SessionFigures f = figuresOf(s);
    if (options.maxErrors && numberFromText(f.maxErrors) != *options.maxErrors) continue;
    if (options.sinceDay && daysFromDateText(f.start).value_or(0) < *options.sinceDay) continue;
    sessions.push_back(std::move(s));
  }
  if (options.last && sessions.size() > static_cast<std::size_t>(*options.last))
    sessions.erase(sessions.begin(), sessions.end() - *options.last);
  if (sessions.empty()) {
    err << statsTexts(options.language).nothingRecorded << "\n";
    return kStatsExitOk;
  }

  std::vector<SessionFigures> figures;
  std::vector<HistoryRow> kept;
  for (const Session& s : sessions) {
    figures.push_back(figuresOf(s));
    kept.insert(kept.end(), s.rows.begin(), s.rows.end());
  }
  if (options.csv) {
    out << sessionsCsv(figures);
    return kStatsExitOk;
  }

  PanelStyle style;
  style.width = options.width.value_or(surroundings.terminalWidth);
  style.unicode = surroundings.utf8 && !options.ascii;
  style.texts = &statsTexts(options.language);
  const CharacterStats characters = characterStatsOf(kept);
  if (options.charsOnly) {
    out << fitted(characterPanel(characters, style), style.width);
    return kStatsExitOk;
  }
  const StatsTexts& t = *style.texts;
  std::string text = t.sessions + std::to_string(figures.size()) + t.answers +
                     std::to_string(kept.size()) + t.from + figures.front().start.substr(0, 10) +
                     t.to + figures.back().start.substr(0, 10) + "\n\n";
  text += scoreBars(figures, style) + "\n";
  text += speedLine(figures, style) + "\n";
  text += practiceCalendar(kept, options.today.value_or(surroundings.today), style) + "\n";
  text += characterPanel(characters, style);
  out << fitted(text, style.width);
  return kStatsExitOk;
}
