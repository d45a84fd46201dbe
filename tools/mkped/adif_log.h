#pragma once

#include <cstddef>
#include <string_view>

#include "tools/mkped/callsign_collector.h"
#include "tools/mkped/input_stream.h"

// The longest header (the text before <EOH> of a log not starting with "<") and the longest
// tag ("<" to ">") an ADIF log may have; beyond them the input is refused as no log.
inline constexpr std::size_t kLongestAdifHeader = 1 << 20;
inline constexpr std::size_t kLongestAdifTag = 1 << 12;

// Reads an ADIF log (.adi): the CALL field of every record, taken by its length prefix
// («<CALL:6>DL2XYZ», also with a type, «<call:6:s>»), blanks around the value dropped.
// Field and tag names are matched in any case. A header (a file not starting with "<") is
// skipped up to its <EOH>; fields before an <EOH> belong to the header too. Other fields and
// the text between fields are ignored. A record without CALL is rejected into the collector.
// Read as a stream: field values are skipped, not held, whatever their length.
//
// Raises InputError, naming the line, for a tag without ">", a length that is not a number, a field
// that runs past the end of the file, and a last record not closed by <EOR>: a truncated log gives
// no callsigns rather than a guess. Also for a header or a tag longer than the limits above.
void readAdifLog(InputStream& input, CallsignCollector& collector);
void readAdifLog(std::string_view text, std::string_view sourceName, CallsignCollector& collector);

// Whether an input is an ADIF log: by its name (.adi, .adif), else by an <EOR> in its first
// kAdifSniff bytes.
inline constexpr std::size_t kAdifSniff = 1 << 16;
bool looksLikeAdif(std::string_view name, InputStream& input);
