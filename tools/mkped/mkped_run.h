#pragma once

#include <ostream>
#include <string>
#include <vector>

// Where dovivod2-mkped talks: help and version text, messages (rejections, the summary,
// errors), and the descriptors of standard input and of standard output for the records.
struct MkpedStreams {
  std::ostream& text;
  std::ostream& messages;
  int standardInput = 0;
  int standardOutput = 1;
};

// The whole converter for the arguments after the program name: reads every input, then
// writes the callsign file to -o FILE or standard output; nothing is written when any input
// fails or no callsign is usable. Refuses to write the records to a terminal, and to write
// over one of its inputs. Running out of memory is reported as a failure, nothing written.
// Returns the exit status (kMkpedExit*).
int runMkped(const std::vector<std::string>& args, MkpedStreams streams);
