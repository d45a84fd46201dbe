#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "files/history_format.h"

// Practice files drawn from the trainer's answer history: more draws for the callsigns that
// hold one's weakest characters, or the callsigns one has miscopied.

// The answers of a history file; an unreadable file raises InputError, a torn line is
// skipped with a warning on `messages`.
std::vector<HistoryRow> readHistoryInput(const std::string& path, std::ostream& messages);

// How often each callsign is written: 1 + weight x the number of different weak characters
// it holds, so a callsign without one keeps a single slot and can still be drawn.
int copiesOf(const std::string& callsign, const std::string& weak, int weight);
// The sum of copiesOf over the callsigns, counted before they are made.
std::uint64_t weightedSlotCount(const std::vector<std::string>& callsigns, const std::string& weak,
                                int weight);
// Each callsign as often as copiesOf says, in order.
std::vector<std::string> weightedCallsigns(const std::vector<std::string>& callsigns,
                                           const std::string& weak, int weight);
// The share of the slots of `slots` that hold one of the weak characters.
double weakShare(const std::vector<std::string>& slots, const std::string& weak);

// Every callsign answered with an error at least once, once each, in the order first met.
std::vector<std::string> missedCallsigns(const std::vector<HistoryRow>& rows);
