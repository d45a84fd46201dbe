#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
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
// The same for `count` slots (at least one) whose callsigns `slotAt` gives: it is asked for
// slots 0, 1, ... count - 1 in turn, then again from 0 to complete the last record.
std::string pedRecords(std::size_t count,
                       const std::function<std::string_view(std::size_t slot)>& slotAt);
