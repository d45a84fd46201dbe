#include "trainer/trainer_options.h"

#include "platform/linux/history_file.h"

const char kTrainerVersion[] = "dovivod2 0.1.0";

const char kTrainerHelp[] =
    "Usage: dovivod2 [--device NAME] [--no-sound] [--history | --history-file FILE]\n"
    "                CALLSIGNFILE,MAXERRORS\n"
    "\n"
    "Sends random callsigns from CALLSIGNFILE as Morse code; type what you hear.\n"
    "MAXERRORS is the number of wrong characters allowed before the speed is lowered;\n"
    "with 0 every callsign is also scored. The best results are kept in\n"
    "zovuvadMAXERRORS.cfg in the current directory.\n"
    "\n"
    "  --device NAME  the ALSA output to play on (default: default)\n"
    "  --no-sound     train without sound, with the same timing\n"
    "  --history      record every answer in $XDG_DATA_HOME/dovivod2/history.tsv\n"
    "                 (~/.local/share/dovivod2/history.tsv); see dovivod2-stats\n"
    "  --history-file FILE  record every answer in FILE\n"
    "  --help         show this text and exit\n"
    "  --version      show the version and exit\n"
    "\n"
    "Between callsigns: Enter for the next one, n to stop, Left/Right (or K/M) for the\n"
    "speed, Up/Down (or H/P) for the pitch. Ctrl+C while typing an answer stops at once.\n"
    "Make a callsign file from a list or log with dovivod2-mkped.\n"
    "\n"
    "Exit status: 0 normal end, 1 error, 2 usage, 130 interrupted.\n";

Command parseCommandLine(const std::vector<std::string>& args) {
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
  std::size_t i = 0;
  for (; i < args.size() && args[i].rfind("--", 0) == 0; ++i) {
    if (args[i] == "--no-sound") {
      options.sound = false;
    } else if (args[i] == "--device" && i + 1 < args.size()) {
      options.device = args[++i];
    } else if (args[i] == "--history") {
      options.historyFile = HistoryFile::defaultPath();
    } else if (args[i] == "--history-file" && i + 1 < args.size()) {
      options.historyFile = args[++i];
    } else {
      command.usageError = "unknown option " + args[i];
      return command;
    }
  }
  options.arguments.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  return command;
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
  return text.empty() ? "-" : text;
}
