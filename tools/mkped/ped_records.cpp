/*
 * Lays callsigns out as whole fixed-size records in one string; the vector form only wraps its
 * list in a lookup by slot, and the callback form does the work.
 */
#include "tools/mkped/ped_records.h"

#include <cassert>

std::string pedRecords(const std::vector<std::string>& callsigns) {
  return pedRecords(callsigns.size(),
                    [&](std::size_t slot) -> std::string_view { return callsigns[slot]; });
}

std::string pedRecords(std::size_t count,
                       const std::function<std::string_view(std::size_t slot)>& slotAt) {
  assert(count > 0);
  // Rounds up to whole records: 6 callsigns give (6 + 4) / 5 = 2 records, so 10 slots, and slots 6
  // to 9 repeat callsigns 0 to 3.
  const std::size_t records = (count + kSlotsPerRecord - 1) / kSlotsPerRecord;
  const std::size_t slots = records * kSlotsPerRecord;
  std::string bytes;
  bytes.reserve(records * kRecordBytes);
  for (std::size_t slot = 0; slot < slots; ++slot) {
    const std::string_view callsign = slotAt(slot % count);
    assert(!callsign.empty() && callsign.size() <= kCallsignBytes);
    bytes += callsign.substr(0, kCallsignBytes);
    bytes.append(kCallsignBytes - std::min(callsign.size(), kCallsignBytes), ' ');
    bytes += kCompanionField;
  }
  return bytes;
}
