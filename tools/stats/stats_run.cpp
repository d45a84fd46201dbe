/*
 * Turns a practice history into a report, either CSV or text panels. Rows stream from the history
 * into one tally per session; each tally yields the session's figures, which the filters and then
 * --last narrow down. The panels also need counts by character and by day, gathered in the same
 * read, or in a second one when --last is given, since the last sessions are known only once all
 * have been read. Reports go to `out`; warnings, errors and the notice that nothing was found go
 * to `err`.
 */
#include "tools/stats/stats_run.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>

#include "text/number_from_text.h"
#include "tools/history/character_stats.h"
#include "tools/history/history_input.h"
#include "tools/stats/history_sessions.h"
#include "tools/stats/stats_options.h"
#include "tools/stats/stats_panels.h"
#include "tools/stats/stats_texts.h"

namespace {

// Quotes a field only when it holds a comma, a quote or a newline, doubling inner quotes: a"b
// becomes "a""b".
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
      // Bytes of the form 10xxxxxx continue a character and take no column. The cut falls on the
      // first byte of the character after the last that fits, so none is split: at width 2, "a…bc"
      // keeps "a…" with all three bytes of the ellipsis.
      if ((text[i] & 0xC0) != 0x80 && used++ == width) break;
    }
    result += text.substr(start, i - start);
    // A last line without a newline gains one; a text that already ends in one gains no blank
    // line.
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
    // The fields must stay in the order of the header above. The score of an unscored session and
    // an absent median are left empty, so they can't be taken for 0.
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
  auto warn = [&](const std::string& warning) {
    err << "dovivod2-stats: " << path << ": " << warning << "\n";
  };
  // Whether a session is chosen by its figures; all but --last can tell at its first row.
  auto chosenBy = [&](const SessionFigures& f) {
    if (options.maxErrors && numberFromText(f.maxErrors) != *options.maxErrors) return false;
    if (options.opts && optionsWithoutSeed(f.opts) != *options.opts) return false;
    // A start without a readable date counts as day 0, 1970-01-01, so a later --since leaves that
    // session out.
    if (options.sinceDay && daysFromDateText(f.start).value_or(0) < *options.sinceDay) return false;
    return true;
  };
  // The panels count the answers of the chosen sessions. Without --last they are counted in
  // the one read that makes the figures; with it a second read counts those of the sessions
  // it leaves, once the figures of all are known. Only the figures of each session, the
  // characters and the days are held, never the rows.
  const bool panels = !options.csv;
  const bool secondRead = panels && options.last;
  CharacterStats characters;
  std::map<std::int64_t, int> answersByDay;
  auto countForPanels = [&](const HistoryRow& row) {
    characters.add(row);
    // A row whose time gives no date still counts for the characters, but for no day.
    if (auto day = daysFromDateText(row.time)) ++answersByDay[*day];
  };
  SessionTallies tallies;
  // Emplaced inside the try because opening may throw, yet declared outside it so that the second
  // read can use the same input.
  std::optional<HistoryInput> input;
  try {
    input.emplace(path);
    // The default history not made yet is no error: there is simply nothing to show. A file
    // named on the command line must be there.
    if (input->missing() && options.historyFile)
      throw HistoryInputError("cannot read " + path + ": " + std::strerror(ENOENT));
    input->read(warn, [&](const HistoryRow& row) {
      SessionTally& tally = tallies.of(row.session);
      // Must be taken before add(), which counts the row.
      const bool first = tally.rows() == 0;
      tally.add(row);
      if (!panels || secondRead) return;
      // Decided once, after the first row is in the tally; later rows of the session reuse `kept`.
      if (first) tally.kept = chosenBy(tally.figures(row.session));
      if (tally.kept) countForPanels(row);
    });
  } catch (const HistoryInputError& e) {
    err << "dovivod2-stats: " << e.what() << "\n";
    return kStatsExitFailed;
  }

  std::vector<SessionFigures> figures;
  std::vector<SessionTally*> chosen;
  for (auto& [key, tally] : tallies.all()) {
    SessionFigures f = tally.figures(key);
    // Filtered afresh here, since `kept` isn't set during the first read for CSV or with --last.
    if (!chosenBy(f)) continue;
    figures.push_back(std::move(f));
    chosen.push_back(&tally);
  }
  // Keeps the tail, which is the newest only while all() runs oldest first: of 5 sessions, --last
  // 2 erases the first 3. The size test keeps end() - last from falling before begin(), and both
  // vectors are cut alike so that they stay matched.
  if (options.last && figures.size() > static_cast<std::size_t>(*options.last)) {
    figures.erase(figures.begin(), figures.end() - *options.last);
    chosen.erase(chosen.begin(), chosen.end() - *options.last);
  }
  // Reached by an empty history and by filters that match nothing; neither is a failure. Past this
  // point front() and back() are valid.
  if (figures.empty()) {
    err << statsTexts(options.language).nothingRecorded << "\n";
    return kStatsExitOk;
  }
  std::size_t answers = 0;
  for (SessionTally* tally : chosen) answers += tally->rows();

  if (options.csv) {
    out << sessionsCsv(figures);
    return kStatsExitOk;
  }

  PanelStyle style;
  style.width = options.width.value_or(surroundings.terminalWidth);
  style.unicode = surroundings.utf8 && !options.ascii;
  if (secondRead) {
    // Marks only what --last left, so the second read can tell those rows by their session.
    for (SessionTally* tally : chosen) tally->kept = true;
    try {
      input->read(warn, [&](const HistoryRow& row) {
        // A session without a tally, such as one added to the file since the first read, is passed
        // over.
        const SessionTally* tally = tallies.find(row.session);
        if (tally && tally->kept) countForPanels(row);
      });
    } catch (const HistoryInputError& e) {
      err << "dovivod2-stats: " << e.what() << "\n";
      return kStatsExitFailed;
    }
  }
  style.texts = &statsTexts(options.language);
  if (options.charsOnly) {
    out << fitted(characterPanel(characters, style), style.width);
    return kStatsExitOk;
  }
  const StatsTexts& t = *style.texts;
  // The first ten characters of a start are its date: 2026-02-02T18:00:00Z gives 2026-02-02.
  std::string text = t.sessions + std::to_string(figures.size()) + t.answers +
                     std::to_string(answers) + t.from + figures.front().start.substr(0, 10) + t.to +
                     figures.back().start.substr(0, 10) + "\n\n";
  text += scoreBars(figures, style) + "\n";
  text += speedLine(figures, style) + "\n";
  text += practiceCalendar(answersByDay, options.today.value_or(surroundings.today), style) + "\n";
  text += characterPanel(characters, style);
  out << fitted(text, style.width);
  return kStatsExitOk;
}
