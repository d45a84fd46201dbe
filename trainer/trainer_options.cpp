/*
 * Turns the trainer's command line into a Command, and turns options in force back into the short
 * texts that name them. parseCommandLine walks the leading words that begin with "--", looks each
 * up in the option table, checks its value with the small number readers, and leaves the rest as
 * the exercise's arguments. Rules that join several options wait until that walk is over, so they
 * hold in whatever order the options stand. The first refusal ends the parse with its message in
 * usageError; the options are then only partly filled, so a caller must look at usageError first.
 */
#include "trainer/trainer_options.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/linux/history_file.h"
#include "platform/linux/sound_file_writer.h"

// The two literals are joined at compile time, so DOVIVOD2_VERSION has to be defined as a quoted
// string.
const char kTrainerVersion[] = "dovivod2 " DOVIVOD2_VERSION;

// The ranges and defaults named here are prose copies of those the parser applies, so a changed
// limit has to be changed in both places. A test holds each line to 80 columns.
const char kTrainerHelp[] =
    "Usage: dovivod2 [OPTION]... CALLSIGNFILE,MAXERRORS\n"
    "\n"
    "Sends random callsigns from CALLSIGNFILE as Morse code; type what you hear.\n"
    "MAXERRORS is the number of wrong characters allowed before the speed is lowered;\n"
    "with 0 every callsign is also scored. The best results are kept in\n"
    "zovuvadMAXERRORS.cfg in the current directory.\n"
    "\n"
    "  --device NAME  the ALSA output to play on (default: default)\n"
    "  --no-sound     train without sound, with the same timing\n"
    "  --tone square|sine\n"
    "                 the waveform of the tones (default: square)\n"
    "  --rise MS      soft edges of MS milliseconds, 0 to 20 (default: 5 with sine,\n"
    "                 0 with square)\n"
    "  --farnsworth CPM\n"
    "                 send the characters at CPM (50 to 300, or 10wpm to 60wpm) with\n"
    "                 longer gaps between them; the exercise's speed stays the\n"
    "                 overall speed, and the best results of the settings file are\n"
    "                 left as they are\n"
    "  --record FILE  write the session's sound to FILE (.wav, .flac or .ogg); an\n"
    "                 existing FILE is refused\n"
    "  --record-gap S\n"
    "                 shorten silences in the recording to S seconds (default: 2;\n"
    "                 0 keeps them whole)\n"
    "  --record-labels FILE.txt\n"
    "                 with --record: a label track of every callsign sent (start, end\n"
    "                 and text in seconds, tab-separated, as sound editors import it)\n"
    "  --band LEVEL   copy through a band (see BAND CONDITIONS in the manual): 0 off,\n"
    "                 1 quiet (+20 dB), 2 normal (+10 dB, fading), 3 busy (+6 dB,\n"
    "                 crashes), 4 contest (+3 dB), 5 poor (0 dB, flutter); the tones\n"
    "                 are sines, and the best results of the settings file are left\n"
    "                 as they are\n"
    "  --snr DB       signal to noise in the receiver, -10 to 30 (default: the\n"
    "                 level's, or 10 for the options below without a level)\n"
    "  --bandwidth HZ the receiver filter, 100 to 2400 (default: 500)\n"
    "  --qsb HZ       fading, its spread 0.05 to 2\n"
    "  --qsb-depth D  how deep the fading goes, 0 to 1 (default: 1)\n"
    "  --flutter HZ   flutter on a third of the callsigns, 3 to 30\n"
    "  --qrn LEVEL    static crashes, 0 to 3\n"
    "  --qrm N        N interfering stations, 0 to 3 (levels 3 to 5: 1 to 3)\n"
    "  --pileup N     N stations calling at once, 2 to 5, the one to copy among them\n"
    "                 each of these seven sets a band alone too, also over --band 0\n"
    "  --fist LEVEL   key the callsigns by a human fist: 1 to 3 ever more uneven, or\n"
    "                 bug (even dots; uneven dashes and gaps); 0 off. The speed stays\n"
    "                 the exercise's, and the best results are left as they are\n"
    "  --seed N       the seed of the band and the fist, to hear a session again\n"
    "                 (default: the clock)\n"
    "  --band-always  the band sounds while you type too, as in a receiver\n"
    "  --history      record every answer in $XDG_DATA_HOME/dovivod2/history.tsv\n"
    "                 (~/.local/share/dovivod2/history.tsv); see dovivod2-stats\n"
    "  --history-file FILE  record every answer in FILE\n"
    "  --head-copy    copy each callsign in your head: keys typed while it sounds are\n"
    "                 thrown away (with one beep), and the answer is typed after it\n"
    "  --dash-is-slash\n"
    "                 a typed - counts as / (callsigns never hold -)\n"
    "  --hint         after an answer with errors, show each wrong character's Morse\n"
    "                 beside what was typed, until the next callsign\n"
    "  --lang it|en   the language of the screen (default: it, or DOVIVOD2_LANG);\n"
    "                 this help and the messages on stderr are in English\n"
    "  --help         show this text and exit\n"
    "  --version      show the version and exit\n"
    "  --names-exercise [OPTION]... [CALLSIGNFILE,MAXERRORS]\n"
    "                 start nothing: print \"exercise\" when the rest of the command\n"
    "                 line names one, \"none\" when it does not (for scripts)\n"
    "\n"
    "Between callsigns: Enter for the next one, n to stop, Left/Right (or K/M) for\n"
    "the speed, Up/Down (or H/P) for the pitch. Ctrl+C while typing an answer stops\n"
    "at once.\n"
    "Make a callsign file from a list or log with dovivod2-mkped.\n"
    "\n"
    "Exit status: 0 normal end, 1 error, 2 usage, 130 interrupted.\n";

namespace {

// The whole text as a decimal number («125», «2.5», «.5»), or nothing: no sign, exponent,
// hexadecimal or blanks.
std::optional<double> numberIn(const std::string& text) {
  // Only the first point is dropped before the digits are checked, so "100.5.1" becomes "1005.1"
  // and is refused for the point still in it, while "." leaves nothing and is refused as empty.
  const std::size_t point = text.find('.');
  const std::string digits =
      point == std::string::npos ? text : text.substr(0, point) + text.substr(point + 1);
  // std::from_chars by itself would also take "-1", "1e2", "inf" and "nan", so this check has to
  // come before it.
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // With only digits and a point left, this catches a number too large for a double, such as one
  // of 400 digits.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Both ends belong to the range. Text that is no number and a number outside the range give the
// same empty result, so the caller's one message has to cover both.
std::optional<double> numberInRange(const std::string& text, double low, double high) {
  std::optional<double> value = numberIn(text);
  if (!value || *value < low || *value > high) return std::nullopt;
  return value;
}

// Whether `text` ends in `unit`, in any case; the unit is then cut off.
bool cutUnit(std::string& text, const std::string& unit) {
  // A text that is nothing but the unit stays whole: "wpm" is not cut and then fails as a number.
  // The test also keeps the subtraction below from wrapping round on a shorter text.
  if (text.size() <= unit.size()) return false;
  for (std::size_t i = 0; i < unit.size(); ++i) {
    // std::tolower is undefined for negative values other than EOF, which a plain char can hold
    // for bytes outside ASCII; hence the unsigned type.
    const auto c = static_cast<unsigned char>(text[text.size() - unit.size() + i]);
    // Only the text is lowered, so the caller must pass the unit in lower case.
    if (std::tolower(c) != unit[i]) return false;
  }
  text.resize(text.size() - unit.size());
  return true;
}

// A speed in characters per minute, with or without "cpm", or in words per minute with "wpm"
// (PARIS: 5 characters).
std::optional<double> characterSpeedIn(std::string text) {
  // "25wpm" is cut to "25" and gives 25 * 5 = 125 characters per minute; "12.5Wpm" gives 62.5.
  if (cutUnit(text, "wpm")) {
    std::optional<double> words = numberIn(text);
    if (!words) return std::nullopt;
    return *words * 5;
  }
  // The result is ignored because the unit may be absent. One unit at most is cut: "cpmcpm"
  // becomes "cpm", which numberIn refuses.
  cutUnit(text, "cpm");
  return numberIn(text);
}

// The trainer's own options: none of them may follow the callsign argument.
// Every option of the trainer, and whether a value follows it.
struct OptionName {
  std::string_view name;
  bool takesValue;
};
// The option loop and the check of the words after the callsign argument both read this table. An
// option missing here is refused as unknown even if the loop has a branch for it, and one marked
// true needs a branch of its own there.
constexpr OptionName kOptionNames[] = {
    {"--device", true},
    {"--no-sound", false},
    {"--tone", true},
    {"--rise", true},
    {"--farnsworth", true},
    {"--record", true},
    {"--record-gap", true},
    {"--record-labels", true},
    {"--band", true},
    {"--snr", true},
    {"--bandwidth", true},
    {"--qsb", true},
    {"--qsb-depth", true},
    {"--flutter", true},
    {"--qrn", true},
    {"--qrm", true},
    {"--pileup", true},
    {"--seed", true},
    {"--fist", true},
    {"--band-always", false},
    {"--history", false},
    {"--history-file", true},
    {"--head-copy", false},
    {"--dash-is-slash", false},
    {"--hint", false},
    {"--lang", true},
    {"--help", false},
    {"--version", false},
    {"--names-exercise", false},
};

// The match is exact and minds case, so neither a shortened name nor "--rise=5" is found. The
// pointer leads into the constant table and stays valid for the whole run; null means no such
// option.
const OptionName* optionNamed(std::string_view word) {
  for (const OptionName& option : kOptionNames)
    if (word == option.name) return &option;
  return nullptr;
}

bool isTrainerOption(const std::string& word) { return optionNamed(word) != nullptr; }

// A number that may have a minus sign («-10», «-2.5»), else as numberIn.
std::optional<double> signedNumberIn(const std::string& text) {
  // One minus sign at most is taken off: "--5" leaves "-5", which numberIn refuses. A lone "-"
  // fails the size test and is refused by numberIn too.
  if (text.size() > 1 && text[0] == '-') {
    std::optional<double> value = numberIn(text.substr(1));
    if (!value) return std::nullopt;
    return -*value;
  }
  return numberIn(text);
}

// The band's options with a number: the range of each, whether it is whole, and how a
// refusal names the range.
struct BandOption {
  std::string_view name;
  BandRange range;
  bool whole;
  // Placed after "must be" in the refusal, as in "--snr must be -10 to 30 dB, not '31'". It is not
  // derived from the range, so the two have to be changed together.
  const char* rangeText;
};
// The order of the rows matters: parseCommandLine stores each value under its row's index and
// later unpacks the values by position. A row moved without the names there would hand its value
// to another condition. Each name must also stand in kOptionNames with a value, or it is refused
// before this table is asked.
constexpr BandOption kBandOptions[] = {
    {"--band", kBandLevels, true, "a level of 0 to 5"},
    {"--snr", kBandSnrDb, false, "-10 to 30 dB"},
    {"--bandwidth", kBandBandwidthHz, false, "100 to 2400 Hz"},
    {"--qsb", kBandQsbHz, false, "0.05 to 2 Hz"},
    {"--qsb-depth", kBandQsbDepth, false, "0 to 1"},
    {"--flutter", kBandFlutterHz, false, "3 to 30 Hz"},
    {"--qrn", kBandQrn, true, "a level of 0 to 3"},
    {"--qrm", kBandQrm, true, "a number of stations of 0 to 3"},
    {"--pileup", kBandPileup, true, "a number of stations of 2 to 5"},
};

// Null tells the option loop that the name is not one of the band's and has to be matched by the
// branches that follow.
const BandOption* bandOptionNamed(std::string_view name) {
  for (const BandOption& option : kBandOptions)
    if (name == option.name) return &option;
  return nullptr;
}

// A whole number of 0 to 2^64 - 1, digits only.
std::optional<std::uint64_t> seedIn(const std::string& text) {
  // Read as an integer and not through numberIn, because a double holds every whole number only up
  // to 2^53 and a larger seed could come back changed.
  std::uint64_t value = 0;
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // 18446744073709551616, one above the largest value, passes the digit check and is refused here
  // as out of range.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The number as the user would write it: no trailing zeros.
std::string plainNumber(double value) {
  // "%g" keeps six significant digits: 5.0 becomes "5", 62.5 stays "62.5" and 123.4567 would
  // become "123.457". Even with sign and exponent that is far shorter than the buffer.
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

}  // namespace

// The words are those after the program's name: the first one is already looked at as an option.
Command parseCommandLine(const std::vector<std::string>& args, const char* languageVariable) {
  Command command;
  if (!args.empty() && args[0] == "--names-exercise") {
    // The rest is parsed as a command line of its own and only the kind is replaced, so its
    // arguments and its refusal, if there is one, reach the caller unchanged. An empty rest is no
    // error; it just leaves no arguments.
    Command asked = parseCommandLine({args.begin() + 1, args.end()}, languageVariable);
    asked.kind = CommandKind::kNamesExercise;
    return asked;
  }
  // Answered only as the sole word. Beside other words it is refused, either in the option loop or
  // as an option that stands after the callsign argument.
  if (args.size() == 1 && args[0] == "--help") {
    command.kind = CommandKind::kHelp;
    return command;
  }
  if (args.size() == 1 && args[0] == "--version") {
    command.kind = CommandKind::kVersion;
    return command;
  }

  // Options stand before the callsign argument; no callsign path begins with "--".
  TrainerOptions& options = command.options;
  // Kept apart from the options until the waveform is settled, so that a given 0 can be told from
  // no --rise at all.
  std::optional<double> rise;
  // The gap's default is itself a value the user may give, so the field alone could not show
  // whether --record-gap was there.
  bool recordGapGiven = false;
  // --history and --history-file write the same field, so two flags are needed to notice that both
  // were given.
  bool historyGiven = false;
  bool historyFileGiven = false;
  std::optional<Language> language;
  // Tells a square wave that was asked for from the default one, which a band may replace.
  bool toneGiven = false;
  // The band's options as given, by their place in kBandOptions.
  std::optional<double> bandValues[std::size(kBandOptions)];
  // Stores the message and yields a copy of the command, so that `return refuse(...)` ends the
  // parse in one statement.
  const auto refuse = [&](const std::string& message) {
    command.usageError = message;
    return command;
  };
  std::size_t i = 0;
  // rfind from position 0 is a test for the prefix. The first word without "--" ends the options,
  // so "-x" ends them as well, while a bare "--" enters the loop and is refused as unknown.
  for (; i < args.size() && args[i].rfind("--", 0) == 0; ++i) {
    const std::string& name = args[i];
    if (name == "--no-sound") {
      options.sound = false;
      continue;
    }
    if (name == "--history") {
      historyGiven = true;
      options.historyFile = HistoryFile::defaultPath();
      continue;
    }
    if (name == "--band-always") {
      options.band.always = true;
      continue;
    }
    // The chained conditional yields the field itself, not a copy, and the assignment sets it. A
    // name added to this test without a case in the chain would set dashIsSlash.
    if (name == "--head-copy" || name == "--dash-is-slash" || name == "--hint") {
      (name == "--head-copy" ? options.headCopy
       : name == "--hint"    ? options.hint
                             : options.dashIsSlash) = true;
      continue;
    }
    const OptionName* option = optionNamed(name);
    // Names without a value that no branch above has taken, such as --help among other options,
    // are refused here as well.
    if (!option || !option->takesValue) return refuse("unknown option " + name);
    if (i + 1 >= args.size()) return refuse("option " + name + " needs a value");
    // The next word is the value whatever it looks like, so "--snr -10" works and "--device
    // --no-sound" names a device "--no-sound". Advancing i keeps the loop from reading it again as
    // an option.
    const std::string& value = args[++i];
    if (const BandOption* band = bandOptionNamed(name)) {
      std::optional<double> number = signedNumberIn(value);
      // A whole-number option also refuses fractions: 2.5 for --band lies inside 0 to 5, but its
      // floor is 2.
      if (number &&
          (!band->range.holds(*number) || (band->whole && *number != std::floor(*number))))
        number.reset();
      if (!number) return refuse(name + " must be " + band->rangeText + ", not '" + value + "'");
      // The pointer difference is the row's index in kBandOptions. An option given twice keeps its
      // last value.
      bandValues[band - kBandOptions] = number;
    } else if (name == "--seed") {
      std::optional<std::uint64_t> seed = seedIn(value);
      if (!seed)
        return refuse("--seed must be a whole number of 0 to 18446744073709551615, not '" + value +
                      "'");
      options.band.seed = *seed;
      options.seedGiven = true;
    } else if (name == "--fist") {
      const std::optional<FistStyle> fist = fistStyleNamed(value);
      if (!fist) return refuse("--fist must be a level of 0 to 3 or bug, not '" + value + "'");
      options.fist = *fist;
    } else if (name == "--device") {
      options.device = value;
    } else if (name == "--lang") {
      language = languageNamed(value);
      if (!language) return refuse("--lang must be it or en, not '" + value + "'");
    } else if (name == "--history-file") {
      if (value.empty()) return refuse("--history-file needs a file name");
      historyFileGiven = true;
      options.historyFile = value;
    } else if (name == "--tone") {
      toneGiven = true;
      if (value == "square") {
        options.toneShape.waveform = ToneShape::Waveform::kSquare;
      } else if (value == "sine") {
        options.toneShape.waveform = ToneShape::Waveform::kSine;
      } else {
        return refuse("--tone must be square or sine, not '" + value + "'");
      }
    } else if (name == "--rise") {
      rise = numberInRange(value, 0, 20);
      if (!rise) return refuse("--rise must be 0 to 20 milliseconds, not '" + value + "'");
    } else if (name == "--farnsworth") {
      std::optional<double> cpm = characterSpeedIn(value);
      // The limits are applied after the conversion to characters per minute: "10wpm" is 50 and
      // passes, "61wpm" is 305 and does not.
      if (!cpm || *cpm < 50 || *cpm > 300)
        return refuse("--farnsworth must be 50 to 300 CPM (10wpm to 60wpm), not '" + value + "'");
      options.farnsworthCpm = static_cast<float>(*cpm);
    } else if (name == "--record") {
      if (!isSoundFileName(value))
        return refuse("--record needs a file name ending in .wav, .flac or .ogg, not '" + value +
                      "'");
      options.recordPath = value;
    } else if (name == "--record-gap") {
      std::optional<double> gap = numberInRange(value, 0, 3600);
      if (!gap) return refuse("--record-gap must be 0 to 3600 seconds, not '" + value + "'");
      options.recordGapSeconds = *gap;
      recordGapGiven = true;
    } else {
      // Only --record-labels gets this far, since each other option with a value has its branch
      // above.
      if (value.empty()) return refuse("--record-labels needs a file name");
      options.recordLabelsPath = value;
    }
  }
  // The words after the callsign argument are the exercise's, with their blanks; one of the
  // trainer's options there was surely meant for the trainer.
  for (std::size_t after = i; after < args.size(); ++after)
    if (isTrainerOption(args[after]))
      return refuse("option " + args[after] + " must come before CALLSIGNFILE,MAXERRORS");
  if (historyGiven && historyFileGiven)
    return refuse("--history and --history-file FILE name two histories; give one");
  // When both options stand without --record, the message names --record-gap.
  if (options.recordPath.empty() && (recordGapGiven || !options.recordLabelsPath.empty()))
    return refuse(std::string(recordGapGiven ? "--record-gap" : "--record-labels") +
                  " needs --record FILE");
  // The band: a level's conditions, each changed by its own option. A fine option sets a band
  // over --band 0 as it does without a level.
  {
    // The level's conditions are about to replace the whole struct, so the seed and the always
    // flag set in the loop are saved here and put back afterwards.
    const BandConditions given = options.band;
    // One name for each row of kBandOptions, in the same order. A row without a name here does not
    // compile, but two swapped names of the same type do.
    const auto& [level, snr, bandwidth, qsb, qsbDepth, flutter, qrn, qrm, pileup] = bandValues;
    BandConditions& band = options.band;
    band = bandLevel(level ? static_cast<int>(*level) : 0);
    band.seed = given.seed;
    band.always = given.always;
    // The options count by being given, not by their value, so "--qrn 0" alone switches the band
    // on. The depth is left out because it only shapes fading and is no condition by itself.
    band.on = band.level > 0 || snr || bandwidth || qsb || flutter || qrn || qrm || pileup;
    // From here a given value replaces the level's and the others stay: "--band 4 --snr 30 --qrn
    // 0" keeps level 4's fading of 0.5 Hz and its two interfering stations.
    if (snr) band.snrDb = *snr;
    if (bandwidth) band.bandwidthHz = *bandwidth;
    if (qsb) band.qsbHz = *qsb;
    if (qsbDepth) band.qsbDepth = *qsbDepth;
    if (flutter) band.flutterHz = *flutter;
    // The cast loses nothing, as fractions were refused in the loop.
    if (qrn) band.qrn = static_cast<int>(*qrn);
    if (qrm) band.qrm = static_cast<int>(*qrm);
    if (pileup) band.pileup = static_cast<int>(*pileup);
    if (!band.on && (band.always || qsbDepth))
      return refuse(std::string(band.always ? "--band-always" : "--qsb-depth") +
                    " needs a band condition (--band 1 to 5, --snr, --bandwidth, --qsb, --flutter, "
                    "--qrn, --qrm or --pileup)");
    // The fist draws on the same seed, so a fist that is on is enough to give --seed a use;
    // "--fist 0" is not.
    if (!band.on && !options.fist.on() && options.seedGiven)
      return refuse(
          "--seed needs a band condition (--band 1 to 5, --snr, --bandwidth, --qsb, --flutter, "
          "--qrn, --qrm or --pileup) or --fist");
    // Tested after the merge so that a level's own fading counts: the depth is accepted with
    // --band 2, which fades at 0.2 Hz, and refused with --band 1, which has none.
    if (qsbDepth && band.qsbHz == 0)
      return refuse("--qsb-depth needs fading (--qsb, or --band 2 to 5)");
    if (band.on) {
      // A receiver makes sines; a square wave is no sound of a band.
      if (toneGiven && options.toneShape.waveform == ToneShape::Waveform::kSquare)
        return refuse("--tone square cannot go with band conditions: a receiver sounds sines");
      options.toneShape.waveform = ToneShape::Waveform::kSine;
    }
  }
  // An unset and an empty variable both lead to the default. With --lang given the variable is not
  // read, so even a bad value in it refuses nothing.
  if (!language && languageVariable && *languageVariable) {
    language = languageNamed(languageVariable);
    if (!language)
      return refuse("DOVIVOD2_LANG must be it or en, not '" + std::string(languageVariable) + "'");
  }
  options.language = language.value_or(Language::kItalian);
  // Has to follow the band, which may have changed the waveform: "--band 1" alone ends with a sine
  // and a rise of 5 ms, and "--band 1 --rise 0" keeps its hard edges.
  const bool sine = options.toneShape.waveform == ToneShape::Waveform::kSine;
  options.toneShape.riseMs = rise.value_or(sine ? 5.0 : 0.0);
  // When the options used up all the words, i equals the size and the arguments stay empty. That
  // is not refused here; namesAnExercise tells it afterwards.
  options.arguments.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  return command;
}

std::string soundOptionsText(const TrainerOptions& options) {
  std::string text;
  const auto add = [&](const std::string& item) { text += (text.empty() ? "" : ",") + item; };
  const ToneShape& shape = options.toneShape;
  // Waveform and rise are named together or not at all, so a square wave with a rise of 0.5 reads
  // "tone=square,rise=0.5".
  if (!shape.isPlain()) {
    add(shape.waveform == ToneShape::Waveform::kSine ? "tone=sine" : "tone=square");
    add("rise=" + plainNumber(shape.riseMs));
  }
  if (options.farnsworthCpm > 0) add("farns=" + plainNumber(options.farnsworthCpm));
  return text;
}

bool namesAnExercise(const TrainerOptions& options) {
  // Each word is searched, because the argument may be split at a blank, as in "my.ped" and ",3".
  for (const std::string& a : options.arguments)
    if (a.find(',') != std::string::npos) return true;
  return false;
}

std::string historyOptionsText(const TrainerOptions& options) {
  std::string text;
  // The name is copied into the text at once, so the calls below may pass c_str() of a temporary,
  // which lives until the end of the call's statement.
  auto add = [&text](const char* name) { text += (text.empty() ? "" : ",") + std::string(name); };
  // The order of these calls is the order of the names in the text, whatever the order on the
  // command line.
  if (!options.sound) add("no-sound");
  const std::string sound = soundOptionsText(options);
  if (!sound.empty()) add(sound.c_str());
  if (options.headCopy) add("head-copy");
  if (options.dashIsSlash) add("dash-is-slash");
  if (options.band.on) add(bandConditionsText(options.band).c_str());
  if (options.fist.on()) {
    add(options.fist.text().c_str());
    // The band names the seed among its conditions; without it, the fist names it.
    if (!options.band.on) add(("seed=" + std::to_string(options.band.seed)).c_str());
  }
  return text.empty() ? "-" : text;
}
