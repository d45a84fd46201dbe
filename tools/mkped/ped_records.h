#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The trainer's callsign file: 80-byte records of five slots, each slot 12 bytes of callsign
// left-aligned and padded with blanks, then a 4-byte companion field. The trainer never reads
// the companion field; this converter fills it with four blanks.
inline constexpr std::size_t kRecordBytes = 80;
inline constexpr std::size_t kSlotsPerRecord = 5;
inline constexpr std::size_t kSlotBytes = 16;
inline constexpr std::size_t kCallsignBytes = 12;
inline constexpr char kCompanionField[] = "    ";

// The records for `callsigns` (each 1 to 12 characters, at least one callsign), in order.
// The last record is completed with callsigns from the start of the list, again and again
// when the list holds fewer than five, so that no slot is ever blank.
std::string pedRecords(const std::vector<std::string>& callsigns);
