/*
 * Turns the arguments into one MkpedOptions value in a single pass from left to right, and holds
 * the text of --help. An option with a separate value takes it by stepping the loop index on; what
 * is not an option is kept as an input in the order given. A problem is raised as UsageError where
 * it is met, so the caller gets no half-filled options. File names are only stored here, and
 * whether a file can be read shows up later, in the run.
 */
#include "tools/mkped/mkped_options.h"

#include <limits>

namespace {

// An empty output stands for standard output, so an empty name is refused instead of quietly
// changing the target. The same emptiness tells whether a name was given before, in whichever
// spelling.
void setOutput(MkpedOptions& options, const std::string& name) {
  if (name.empty()) throw UsageError("the output file name is empty");
  if (!options.output.empty()) throw UsageError("more than one output file given");
  options.output = name;
}

// A whole number from `least` to `most` after an option.
int countAfter(const std::string& option, const std::string& text, int least,
               int most = std::numeric_limits<int>::max()) {
  std::size_t used = 0;
  int value = 0;
  try {
    // stoi stops at the first character that is no digit, and used tells how far it came: "12x"
    // gives 12 with 2 of 3 characters used and is refused below.
    value = std::stoi(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used == 0 || used != text.size() || value < least)
    throw UsageError("option " + option + " needs a whole number of at least " +
                     std::to_string(least) + ", not '" + text + "'");
  if (value > most)
    throw UsageError("option " + option + " takes at most " + std::to_string(most) + ", not '" +
                     text + "'");
  return value;
}

}  // namespace

MkpedOptions parseMkpedOptions(const std::vector<std::string>& args) {
  MkpedOptions options;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // The empty test has to stand before front(), which must not be called on an empty string. "-"
    // is caught here because it would otherwise pass for an option.
    if (optionsEnded || arg == "-" || arg.empty() || arg.front() != '-') {
      options.inputs.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "-o" || arg == "--output") {
      if (i + 1 == args.size()) throw UsageError("option " + arg + " needs a file name");
      setOutput(options, args[++i]);
    } else if (arg.starts_with("--output=")) {
      // 9 is the length of "--output=". With nothing after it the name is empty, which setOutput
      // refuses.
      setOutput(options, arg.substr(9));
    } else if (arg.starts_with("-o")) {
      setOutput(options, arg.substr(2));
    } else if (arg == "--keep-duplicates") {
      options.keepDuplicates = true;
    } else if (arg == "--weak-from" || arg == "--missed-from" || arg == "--weak" ||
               arg == "--weight") {
      if (i + 1 == args.size()) throw UsageError("option " + arg + " needs a value");
      // arg still refers to the option after the index has moved on. The value is taken whatever
      // it looks like, so "--weak -3" gets as far as countAfter, which refuses it as less than 1.
      const std::string& value = args[++i];
      if (arg == "--weak-from") options.weakFrom = value;
      if (arg == "--missed-from") options.missedFrom = value;
      if (arg == "--weak") options.weakCount = countAfter(arg, value, 1);
      if (arg == "--weight") options.weakWeight = countAfter(arg, value, 1, kMaxWeakWeight);
    } else if (arg == "-h" || arg == "--help") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else {
      throw UsageError("unknown option " + arg);
    }
  }
  // Checked after the loop, since inputs and --help may stand anywhere. --missed-from brings
  // callsigns of its own and can replace an input; --weak-from only weights callsigns and cannot.
  if (options.inputs.empty() && options.missedFrom.empty() && !options.help && !options.version) {
    throw UsageError("no input given");
  }
  return options;
}

// The defaults and the largest weight are typed into this text, not taken from MkpedOptions and
// kMaxWeakWeight, so a change there has to be repeated here.
std::string mkpedHelpText() {
  return R"(Usage: dovivod2-mkped [-o FILE] [--keep-duplicates] [--weak-from HISTORY [--weak N]
                      [--weight K]] [--missed-from HISTORY] INPUT...
Makes a callsign file for the dovivod2 Morse trainer from callsign lists and ADIF logs.

An INPUT is read as an ADIF log (the CALL field of every record) when its name ends
in .adi or .adif or it holds an <EOR> tag, and as a plain list otherwise (the first
word of every line; blank lines and lines starting with "#" are skipped). "-" reads
a plain list from standard input. MASTER.SCP of the hamradio-files package is such
a list.

Every callsign is upper-cased and kept when it is 1 to 12 characters of "/", digits
and letters; others are counted and the first few named. Each callsign is kept once,
in the order met. The file holds 80-byte records of five slots: the callsign in 12
characters padded with blanks, then a 4-byte companion field of four blanks. The
last record is completed with callsigns from the start of the list, so that no slot
is blank.

Options:
  -o, --output FILE    write the callsign file to FILE (replaced in one step, never
                       left half-written) instead of standard output
      --keep-duplicates  keep repeated callsigns (a callsign met twice is drawn
                       twice as often)
      --weak-from HISTORY  write a callsign more often when it holds one of the
                       characters the history of dovivod2 --history shows surely weaker
                       than your average: 1 + K times the number of different ones it holds
      --weak N         at most N weak characters, the weakest (default 6)
      --weight K       the extra copies for each weak character held (default 3,
                       at most 16777216)
      --missed-from HISTORY  add every callsign miscopied in HISTORY, once (no
                       INPUT is needed then)
  -h, --help           show this help and exit
      --version        show the version and exit

Exit status: 0 when the file was written (or help or version shown); 1 when an
input cannot be read or is malformed, when no usable callsign was found, or when the
output cannot be written (nothing is written then); 2 for a wrong command line.

Example:
  dovivod2-mkped -o master.ped /usr/share/hamradio-files/MASTER.SCP
  dovivod2 master.ped,3
)";
}
