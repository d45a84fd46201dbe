#include "tools/mkped/ped_records.h"

#include <cassert>

std::string pedRecords(const std::vector<std::string>& callsigns) {
  assert(!callsigns.empty());
  const std::size_t records = (callsigns.size() + kSlotsPerRecord - 1) / kSlotsPerRecord;
  const std::size_t slots = records * kSlotsPerRecord;
  std::string bytes;
  bytes.reserve(records * kRecordBytes);
  for (std::size_t slot = 0; slot < slots; ++slot) {
    const std::string& callsign = callsigns[slot % callsigns.size()];
    assert(!callsign.empty() && callsign.size() <= kCallsignBytes);
    std::string text = callsign.substr(0, kCallsignBytes);
    text.resize(kCallsignBytes, ' ');
    bytes += text;
    bytes += kCompanionField;
  }
  return bytes;
}
