#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "files/callsign_file.h"

// The largest --weight: a callsign with one weak character then fills as many slots as
// a file has records the trainer can draw from.
inline constexpr int kMaxWeakWeight = static_cast<int>(CallsignFile::kDrawableRecords);

// What the command line of dovivod2-mkped asks for.
struct MkpedOptions {
  std::vector<std::string> inputs;  // "-" is standard input
  std::string output;               // empty: standard output
  bool keepDuplicates = false;
  // Practice on one's weak characters: the history to rank them from, how many to take, and
  // the weight of each in a callsign's draws.
  std::string weakFrom;
  int weakCount = 6;
  int weakWeight = 3;
  // Every callsign ever miscopied in this history, added to the inputs.
  std::string missedFrom;
  bool help = false;
  bool version = false;
};

// A command line that cannot be followed; the message says why. Exit status 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads the arguments after the program name: -o FILE, -oFILE, --output FILE, --output=FILE,
// --keep-duplicates, -h, --help, --version, "--" before inputs that begin with "-", and the
// inputs. Raises UsageError for an unknown option, a missing or repeated output name, or (unless
// help or the version is asked for) no input at all.
MkpedOptions parseMkpedOptions(const std::vector<std::string>& args);

// The text of --help.
std::string mkpedHelpText();

inline constexpr int kMkpedExitWritten = 0;
inline constexpr int kMkpedExitFailed = 1;
inline constexpr int kMkpedExitUsage = 2;
