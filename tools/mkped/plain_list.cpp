/*
 * Turns a text stream into callsign candidates. Each pass of the loop collects one line, takes its
 * first word and hands it to the collector with its place, so a message can name the line. Text
 * held in memory is wrapped in a stream and takes the same path.
 */
#include "tools/mkped/plain_list.h"

#include <string>

#include "tools/mkped/input_error.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Gives a view into the line, valid only until the line changes; a line of blanks gives an empty
// view.
std::string_view firstWord(std::string_view line) {
  std::size_t start = 0;
  while (start < line.size() && isBlank(line[start])) ++start;
  std::size_t end = start;
  while (end < line.size() && !isBlank(line[end])) ++end;
  return line.substr(start, end - start);
}

}  // namespace

void readPlainList(InputStream& input, CallsignCollector& collector) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";  // Windows editors write it
  if (input.lookAhead(kByteOrderMark.size()) == kByteOrderMark) input.skip(kByteOrderMark.size());
  SourcePlace place{input.name(), 0};
  std::string line;
  for (;;) {
    line.clear();
    place.line = input.line();
    int c;
    while ((c = input.get()) >= 0 && c != '\n') {
      // Checked before appending, so a line of exactly 65536 bytes passes and the next byte raises
      // the error.
      if (line.size() == kLongestListLine) {
        throw InputError(place, "line longer than " + std::to_string(kLongestListLine) +
                                    " bytes: not a callsign list");
      }
      line += static_cast<char>(c);
    }
    // A last line without a line end still holds text here, so it is handled below before the
    // return.
    if (c < 0 && line.empty()) return;  // the end, after a line end or at once

    std::string_view word = firstWord(line);
    if (!word.empty() && word.front() != '#') collector.add(word, place);
    if (c < 0) return;
  }
}

void readPlainList(std::string_view text, std::string_view sourceName,
                   CallsignCollector& collector) {
  readPlainList(*InputStream::fromText(text, std::string(sourceName)), collector);
}
