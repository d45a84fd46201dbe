#pragma once

#include <cstddef>
#include <string_view>

#include "tools/mkped/callsign_collector.h"
#include "tools/mkped/input_stream.h"

// The longest line a plain list may have; a longer one is no list (a binary file, /dev/zero).
inline constexpr std::size_t kLongestListLine = 1 << 16;

// Reads a plain callsign list: the first word of each line is a candidate (words are
// separated by blanks and tabs; a carriage return before the line end is dropped). Blank
// lines and lines whose first word begins with "#" are skipped, so the comment header of a
// contest check-partial list such as MASTER.SCP passes; so is a UTF-8 byte order mark at the
// start. Lines that give no sendable callsign are rejected into the collector. Reads line by
// line: a line longer than kLongestListLine raises InputError naming it.
void readPlainList(InputStream& input, CallsignCollector& collector);
void readPlainList(std::string_view text, std::string_view sourceName,
                   CallsignCollector& collector);
