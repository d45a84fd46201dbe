#include "trainer/trainer_options.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/linux/history_file.h"

const char kTrainerVersion[] = "dovivod2 0.1.0";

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
    "                 longer gaps between them; the exercise's speed stays the overall\n"
    "                 speed, and the best results of the settings file are left as they are\n"
    "  --record FILE  write the session's sound to FILE (.wav, .flac or .ogg); an\n"
    "                 existing FILE is refused\n"
    "  --record-gap S\n"
    "                 shorten silences in the recording to S seconds (default: 2;\n"
    "                 0 keeps them whole)\n"
    "  --record-labels FILE.txt\n"
    "                 with --record: a label track of every callsign sent (start, end\n"
    "                 and text in seconds, tab-separated, as sound editors import it)\n"
    "  --band LEVEL   copy through a band: 0 off, 1 quiet (+20 dB), 2 normal\n"
    "                 (+10 dB, fading), 3 busy (+6 dB, crashes), 4 contest (+3 dB),\n"
    "                 5 poor (0 dB, flutter); the tones are sines, and the best\n"
    "                 results of the settings file are left as they are\n"
    "  --snr DB       signal to noise in the receiver, -10 to 30 (default: 10)\n"
    "  --bandwidth HZ the receiver filter, 100 to 2400 (default: 500)\n"
    "  --qsb HZ       fading, its spread 0.05 to 2 Hz\n"
    "  --qsb-depth D  how deep the fading goes, 0 to 1 (default: 1)\n"
    "  --flutter HZ   flutter on a third of the callsigns, 3 to 30 Hz\n"
    "  --qrn LEVEL    static crashes, 0 to 3\n"
    "  --seed N       the band's seed, to hear a session again (default: the clock)\n"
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
    "\n"
    "Between callsigns: Enter for the next one, n to stop, Left/Right (or K/M) for the\n"
    "speed, Up/Down (or H/P) for the pitch. Ctrl+C while typing an answer stops at once.\n"
    "Make a callsign file from a list or log with dovivod2-mkped.\n"
    "\n"
    "Exit status: 0 normal end, 1 error, 2 usage, 130 interrupted.\n";

namespace {

// The whole text as a finite number, or nothing.
std::optional<double> numberIn(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (*end != '\0' || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<double> numberInRange(const std::string& text, double low, double high) {
  std::optional<double> value = numberIn(text);
  if (!value || *value < low || *value > high) return std::nullopt;
  return value;
}

// A speed in characters per minute, or in words per minute with "wpm" (PARIS: 5 characters).
std::optional<double> characterSpeedIn(const std::string& text) {
  const std::string wpm = "wpm";
  if (text.size() > wpm.size() && text.compare(text.size() - wpm.size(), wpm.size(), wpm) == 0) {
    std::optional<double> words = numberIn(text.substr(0, text.size() - wpm.size()));
    if (!words) return std::nullopt;
    return *words * 5;
  }
  return numberIn(text);
}

// The band's options with a number, their ranges and how a refusal names them.
struct BandRange {
  const char* name;
  double low, high;
  bool whole;
  const char* text;
};
constexpr BandRange kBandRanges[] = {
    {"--band", 0, 5, true, "a level of 0 to 5"},
    {"--snr", -10, 30, false, "-10 to 30 dB"},
    {"--bandwidth", 100, 2400, false, "100 to 2400 Hz"},
    {"--qsb", 0.05, 2, false, "0.05 to 2 Hz"},
    {"--qsb-depth", 0, 1, false, "0 to 1"},
    {"--flutter", 3, 30, false, "3 to 30 Hz"},
    {"--qrn", 0, 3, true, "a level of 0 to 3"},
};

std::optional<std::uint64_t> seedIn(const std::string& text) {
  if (text.empty() || text.size() > 20) return std::nullopt;
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  errno = 0;
  const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
  if (errno == ERANGE) return std::nullopt;
  return value;
}

bool isBandOption(const std::string& name) {
  for (const BandRange& r : kBandRanges)
    if (name == r.name) return true;
  return false;
}

const BandRange& bandRange(const std::string& name) {
  for (const BandRange& r : kBandRanges)
    if (name == r.name) return r;
  return kBandRanges[0];
}

bool isSoundFileName(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return false;
  std::string extension = path.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == "wav" || extension == "flac" || extension == "ogg";
}

// The number as the user would write it: no trailing zeros.
std::string plainNumber(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

}  // namespace

Command parseCommandLine(const std::vector<std::string>& args, const char* languageVariable) {
  Command command;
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
  std::optional<double> rise;
  bool recordGapGiven = false;
  bool toneGiven = false;
  int level = 0;
  std::optional<double> snr, bandwidth, qsb, qsbDepth, flutter, qrn;
  bool always = false;
  std::optional<Language> language;
  const auto refuse = [&](const std::string& message) {
    command.usageError = message;
    return command;
  };
  std::size_t i = 0;
  for (; i < args.size() && args[i].rfind("--", 0) == 0; ++i) {
    const std::string& name = args[i];
    if (name == "--no-sound") {
      options.sound = false;
      continue;
    }
    if (name == "--history") {
      options.historyFile = HistoryFile::defaultPath();
      continue;
    }
    if (name == "--band-always") {
      always = true;
      continue;
    }
    if (name == "--head-copy" || name == "--dash-is-slash" || name == "--hint") {
      (name == "--head-copy" ? options.headCopy
       : name == "--hint"    ? options.hint
                             : options.dashIsSlash) = true;
      continue;
    }
    const bool takesValue = name == "--device" || name == "--history-file" || name == "--tone" ||
                            name == "--rise" || name == "--farnsworth" || name == "--record" ||
                            name == "--record-gap" || name == "--record-labels" ||
                            name == "--lang" || name == "--seed" || isBandOption(name);
    if (!takesValue) return refuse("unknown option " + name);
    if (i + 1 >= args.size()) return refuse("option " + name + " needs a value");
    const std::string& value = args[++i];
    if (name == "--device") {
      options.device = value;
    } else if (name == "--lang") {
      language = languageNamed(value);
      if (!language) return refuse("--lang must be it or en, not '" + value + "'");
    } else if (name == "--history-file") {
      options.historyFile = value;
    } else if (name == "--seed") {
      std::optional<std::uint64_t> seed = seedIn(value);
      if (!seed) return refuse("--seed must be a whole number of 0 to 2^64-1, not '" + value + "'");
      options.band.seed = *seed;
      options.seedGiven = true;
    } else if (isBandOption(name)) {
      const BandRange& range = bandRange(name);
      std::optional<double> number = numberInRange(value, range.low, range.high);
      if (number && range.whole && *number != std::floor(*number)) number.reset();
      if (!number) return refuse(name + " must be " + range.text + ", not '" + value + "'");
      if (name == "--band") level = static_cast<int>(*number);
      if (name == "--snr") snr = number;
      if (name == "--bandwidth") bandwidth = number;
      if (name == "--qsb") qsb = number;
      if (name == "--qsb-depth") qsbDepth = number;
      if (name == "--flutter") flutter = number;
      if (name == "--qrn") qrn = number;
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
      if (value.empty()) return refuse("--record-labels needs a file name");
      options.recordLabelsPath = value;
    }
  }
  if (options.recordPath.empty() && (recordGapGiven || !options.recordLabelsPath.empty()))
    return refuse(std::string(recordGapGiven ? "--record-gap" : "--record-labels") +
                  " needs --record FILE");
  // The band: a level's conditions, each changed by its own option.
  const std::uint64_t seed = options.band.seed;
  BandConditions& band = options.band;
  band = bandLevel(level);
  band.seed = seed;
  band.on = level > 0 || snr || bandwidth || qsb || flutter || qrn;
  if (snr) band.snrDb = *snr;
  if (bandwidth) band.bandwidthHz = *bandwidth;
  if (qsb) band.qsbHz = *qsb;
  if (qsbDepth) band.qsbDepth = *qsbDepth;
  if (flutter) band.flutterHz = *flutter;
  if (qrn) band.qrn = static_cast<int>(*qrn);
  band.always = always;
  if (!band.on && (options.seedGiven || always))
    return refuse(std::string(always ? "--band-always" : "--seed") +
                  " needs a band condition (--band LEVEL, --snr, --qsb, --flutter or --qrn)");
  if (qsbDepth && band.qsbHz == 0)
    return refuse("--qsb-depth needs fading (--qsb or --band 2 to 5)");
  if (band.on) {
    // A receiver makes sines; a square wave is no sound of a band.
    if (toneGiven && options.toneShape.waveform == ToneShape::Waveform::kSquare)
      return refuse("--tone square cannot go with band conditions: a receiver sounds sines");
    options.toneShape.waveform = ToneShape::Waveform::kSine;
  }
  if (!language && languageVariable && *languageVariable) {
    language = languageNamed(languageVariable);
    if (!language)
      return refuse("DOVIVOD2_LANG must be it or en, not '" + std::string(languageVariable) + "'");
  }
  options.language = language.value_or(Language::kItalian);
  const bool sine = options.toneShape.waveform == ToneShape::Waveform::kSine;
  options.toneShape.riseMs = rise.value_or(sine ? 5.0 : 0.0);
  options.arguments.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  return command;
}

std::string soundOptionsText(const TrainerOptions& options) {
  std::string text;
  const auto add = [&](const std::string& item) { text += (text.empty() ? "" : ",") + item; };
  const ToneShape& shape = options.toneShape;
  if (!shape.isPlain()) {
    add(shape.waveform == ToneShape::Waveform::kSine ? "tone=sine" : "tone=square");
    add("rise=" + plainNumber(shape.riseMs));
  }
  if (options.farnsworthCpm > 0) add("farns=" + plainNumber(options.farnsworthCpm));
  return text;
}

std::string bandOptionsText(const TrainerOptions& options) {
  const BandConditions& band = options.band;
  if (!band.on) return {};
  std::string text;
  const auto add = [&](const std::string& item) { text += (text.empty() ? "" : ",") + item; };
  if (band.level > 0) add("band=" + std::to_string(band.level));
  add("snr=" + plainNumber(band.snrDb));
  if (band.bandwidthHz != 500) add("bw=" + plainNumber(band.bandwidthHz));
  if (band.qsbHz > 0) add("qsb=" + plainNumber(band.qsbHz));
  if (band.qsbHz > 0 && band.qsbDepth != 1) add("depth=" + plainNumber(band.qsbDepth));
  if (band.flutterHz > 0) add("flutter=" + plainNumber(band.flutterHz));
  if (band.qrn > 0) add("qrn=" + std::to_string(band.qrn));
  if (band.always) add("always");
  add("seed=" + std::to_string(band.seed));
  return text;
}

bool namesAnExercise(const TrainerOptions& options) {
  for (const std::string& a : options.arguments)
    if (a.find(',') != std::string::npos) return true;
  return false;
}

std::string historyOptionsText(const TrainerOptions& options) {
  std::string text;
  auto add = [&text](const char* name) { text += (text.empty() ? "" : ",") + std::string(name); };
  if (!options.sound) add("no-sound");
  const std::string sound = soundOptionsText(options);
  if (!sound.empty()) add(sound.c_str());
  if (options.headCopy) add("head-copy");
  if (options.dashIsSlash) add("dash-is-slash");
  const std::string band = bandOptionsText(options);
  if (!band.empty()) add(band.c_str());
  return text.empty() ? "-" : text;
}
