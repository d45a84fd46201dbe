#include "trainer/trainer_options.h"

#include <cctype>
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
    if (name == "--head-copy" || name == "--dash-is-slash" || name == "--hint") {
      (name == "--head-copy" ? options.headCopy
       : name == "--hint"    ? options.hint
                             : options.dashIsSlash) = true;
      continue;
    }
    const bool takesValue = name == "--device" || name == "--history-file" || name == "--tone" ||
                            name == "--rise" || name == "--farnsworth" || name == "--record" ||
                            name == "--record-gap" || name == "--record-labels" || name == "--lang";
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
    } else if (name == "--tone") {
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
  return text.empty() ? "-" : text;
}
