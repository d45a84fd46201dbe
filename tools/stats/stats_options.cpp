/*
 * Turns the command line into a StatsOptions, or throws StatsUsageError at the first argument it
 * cannot accept. One pass reads the arguments from left to right, with small helpers checking
 * numbers and dates; a repeated option keeps its last value. The language fallback and the check
 * for options that exclude each other wait until the pass is over, so the order of the arguments
 * does not matter to them.
 */
#include "tools/stats/stats_options.h"

#include <charconv>

#include "files/history_format.h"
#include "tools/stats/history_sessions.h"

const char kStatsHelp[] =
    "Usage: dovivod2-stats [OPTION]...\n"
    "\n"
    "Shows the progress kept by dovivod2 --history: the total score of every complete\n"
    "50-callsign session with 0 errors allowed, the best error-free speed of each session, a\n"
    "practice calendar of the last 12 weeks, and the characters you miss most.\n"
    "\n"
    "  --history-file FILE  read FILE (default: $XDG_DATA_HOME/dovivod2/history.tsv,\n"
    "                       ~/.local/share/dovivod2/history.tsv)\n"
    "  --csv            one line per session instead of the panels\n"
    "  --chars          the characters alone\n"
    "  --last N         only the last N sessions\n"
    "  --since DATE     only sessions begun on DATE (YYYY-MM-DD, UTC) or later\n"
    "  --maxerr N       only sessions with N errors allowed\n"
    "  --opts TEXT      only sessions trained with the options TEXT, as the history's\n"
    "                   opts column names them, a band's seed aside (\"-\": none)\n"
    "  --width N        draw N columns wide (default: the terminal's width)\n"
    "  --ascii          plain ASCII instead of block elements and braille\n"
    "  --today DATE     take DATE as today for the calendar\n"
    "  --lang it|en     the language of the panels (default: it, or DOVIVOD2_LANG)\n"
    "  --help           show this text and exit\n"
    "  --version        show the version and exit\n"
    "\n"
    "Exit status: 0 shown (also with no history), 1 the history cannot be read, 2 usage.\n";

namespace {

int positive(const std::string& option, const std::string& text) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses trailing text: "12x" parses as 12 but stops before the x. A number too
  // large for int comes back as an error code and is refused too.
  if (error != std::errc() || end != text.data() + text.size() || value < 1)
    throw StatsUsageError(option + " needs a whole number of at least 1, not '" + text + "'");
  return value;
}

std::int64_t day(const std::string& option, const std::string& text) {
  auto days = daysFromDateText(text);
  // Exactly ten characters are required, so a date followed by a time is refused whatever the date
  // reader makes of it.
  if (!days || text.size() != 10)
    throw StatsUsageError(option + " needs a date as YYYY-MM-DD, not '" + text + "'");
  return *days;
}

}  // namespace

StatsOptions parseStatsOptions(const std::vector<std::string>& args, const char* languageVariable) {
  StatsOptions options;
  std::optional<Language> language;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Each call moves i on to the value, so a branch calls it once and reads the text again as
    // args[i]. The reference a still names the option, as messages need.
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw StatsUsageError(a + " needs a value");
      return args[++i];
    };
    if (a == "--help") {
      // Parsing goes on after this, so a bad argument later in the line still throws.
      options.help = true;
    } else if (a == "--version") {
      options.version = true;
    } else if (a == "--csv") {
      options.csv = true;
    } else if (a == "--chars") {
      options.charsOnly = true;
    } else if (a == "--ascii") {
      options.ascii = true;
    } else if (a == "--lang") {
      language = languageNamed(value());
      if (!language) throw StatsUsageError("--lang must be it or en, not '" + args[i] + "'");
    } else if (a == "--history-file") {
      options.historyFile = value();
    } else if (a == "--last") {
      options.last = positive(a, value());
    } else if (a == "--since") {
      options.sinceDay = day(a, value());
    } else if (a == "--today") {
      options.today = day(a, value());
    } else if (a == "--width") {
      options.width = positive(a, value());
    } else if (a == "--opts") {
      if (value().empty()) throw StatsUsageError("--opts needs the options' text, or -");
      // Reduced in the same way as a session's own options, so "seed=7" given here becomes "-" and
      // selects sessions without other options.
      options.opts = optionsWithoutSeed(args[i]);
    } else if (a == "--maxerr") {
      const std::string& text = value();
      double n = 0;
      // Read as a number and not compared as text, so "0" and "0.0" ask for the same limit.
      auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
      if (error != std::errc() || end != text.data() + text.size())
        throw StatsUsageError("--maxerr needs a number, not '" + text + "'");
      options.maxErrors = n;
    } else {
      throw StatsUsageError("unknown option " + a);
    }
  }
  // With --lang given the variable is not even checked, so a wrong value there does no harm; an
  // empty one counts as unset.
  if (!language && languageVariable && *languageVariable) {
    language = languageNamed(languageVariable);
    if (!language)
      throw StatsUsageError("DOVIVOD2_LANG must be it or en, not '" +
                            std::string(languageVariable) + "'");
  }
  options.language = language.value_or(Language::kItalian);
  if (options.csv && options.charsOnly)
    throw StatsUsageError("--csv and --chars exclude each other");
  return options;
}
