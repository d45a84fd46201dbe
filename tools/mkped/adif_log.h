#pragma once

#include <string_view>

#include "tools/mkped/callsign_collector.h"

// Reads an ADIF log (.adi): the CALL field of every record, taken by its length prefix
// («<CALL:6>DL2XYZ», also with a type, «<call:6:s>»), blanks around the value dropped.
// Field and tag names are matched in any case. A header (a file not starting with "<") is
// skipped up to its <EOH>; fields before an <EOH> belong to the header too. Other fields and
// the text between fields are ignored. A record without CALL is rejected into the collector.
//
// Raises InputError, naming the line, for a tag without ">", a length that is not a number, a field
// that runs past the end of the file, and a last record not closed by <EOR>: a truncated log gives
// no callsigns rather than a guess.
void readAdifLog(std::string_view text, std::string_view sourceName, CallsignCollector& collector);
