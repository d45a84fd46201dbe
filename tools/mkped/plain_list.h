#pragma once

#include <string_view>

#include "tools/mkped/callsign_collector.h"

// Reads a plain callsign list: the first word of each line is a candidate (words are
// separated by blanks and tabs; a carriage return before the line end is dropped). Blank
// lines and lines whose first word begins with "#" are skipped, so the comment header of a
// contest check-partial list such as MASTER.SCP passes; so is a UTF-8 byte order mark at the
// start. Never fails: lines that give no sendable callsign are rejected into the collector.
void readPlainList(std::string_view text, std::string_view sourceName,
                   CallsignCollector& collector);
