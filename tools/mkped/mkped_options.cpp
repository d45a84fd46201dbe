#include "tools/mkped/mkped_options.h"

namespace {

void setOutput(MkpedOptions& options, const std::string& name) {
  if (name.empty()) throw UsageError("the output file name is empty");
  if (!options.output.empty()) throw UsageError("more than one output file given");
  options.output = name;
}

}  // namespace

MkpedOptions parseMkpedOptions(const std::vector<std::string>& args) {
  MkpedOptions options;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg == "-" || arg.empty() || arg.front() != '-') {
      options.inputs.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "-o" || arg == "--output") {
      if (i + 1 == args.size()) throw UsageError("option " + arg + " needs a file name");
      setOutput(options, args[++i]);
    } else if (arg.starts_with("--output=")) {
      setOutput(options, arg.substr(9));
    } else if (arg.starts_with("-o")) {
      setOutput(options, arg.substr(2));
    } else if (arg == "--keep-duplicates") {
      options.keepDuplicates = true;
    } else if (arg == "-h" || arg == "--help") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else {
      throw UsageError("unknown option " + arg);
    }
  }
  if (options.inputs.empty() && !options.help && !options.version) {
    throw UsageError("no input given");
  }
  return options;
}

std::string mkpedHelpText() {
  return R"(Usage: dovivod2-mkped [-o FILE] [--keep-duplicates] INPUT...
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
