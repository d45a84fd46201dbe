#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "morse/morse_table.h"

// The sending of a text as the keyer would queue it at `dotTicks`, for a station other than the
// trainer's own: the lengths in tone steps of its tones and of the silences between them,
// alternating from the first tone to the last (tone, silence, tone, ...). A dot is dotTicks, a
// dash three, the silence inside a character one, between characters three and between words
// (at a blank) seven; each part rounded to steps as the tone output rounds it, the silences
// that follow each other added up as a run of queued sounds adds them. Its characters are
// those of the Morse table and "?"; any other is left out. Empty for a text with no sign.
std::vector<std::uint16_t> keyingSteps(const MorseTable& table, std::string_view text,
                                       float dotTicks);
