/*
 * Keeps callsigns in fixed slots and finds repeats through a hash table of their places. The table
 * holds no text: looking up, inserting and growing read the callsigns back from the list, so each
 * call must be given the same list.
 */
#include "tools/mkped/callsign_list.h"

#include <cassert>
#include <cstring>
#include <new>

void CallsignList::push_back(std::string_view callsign) {
  assert(!callsign.empty() && callsign.size() <= kWidth);
  // make_unique zeroes the block, and the zeros after a short callsign are what later marks its
  // end.
  if (size_ % kBlockSlots == 0) blocks_.push_back(std::make_unique<char[]>(kBlockSlots * kWidth));
  char* slot = blocks_.back().get() + (size_ % kBlockSlots) * kWidth;
  std::memcpy(slot, callsign.data(), callsign.size());  // the rest stays zero
  ++size_;
}

std::string_view CallsignList::operator[](std::size_t index) const {
  const char* slot = blocks_[index / kBlockSlots].get() + (index % kBlockSlots) * kWidth;
  // A callsign of 12 characters fills its slot and has no zero after it, so the search for the end
  // is bounded by the width.
  return {slot, ::strnlen(slot, kWidth)};
}

std::vector<std::string> CallsignList::strings() const {
  std::vector<std::string> all;
  all.reserve(size_);
  for (std::size_t i = 0; i < size_; ++i) all.emplace_back((*this)[i]);
  return all;
}

std::uint64_t CallsignIndex::hashOf(std::string_view callsign) {
  std::uint64_t hash = 14695981039346656037u;  // FNV-1a
  for (char c : callsign) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
  return hash ^ (hash >> 29);
}

bool CallsignIndex::contains(const CallsignList& list, std::string_view callsign) const {
  if (table_.empty()) return false;
  const std::size_t mask = table_.size() - 1;
  for (std::size_t at = hashOf(callsign) & mask; table_[at] != 0; at = (at + 1) & mask)
    if (list[table_[at] - 1] == callsign) return true;
  return false;
}

void CallsignIndex::insert(const CallsignList& list, std::size_t index) {
  // A place beyond 32 bits would need more memory than any list of callsigns is given.
  if (index >= UINT32_MAX) throw std::bad_alloc();
  // An empty table grows here to 16 entries. The twelfth callsign still fits (48 > 48 is false)
  // and the thirteenth doubles the table, so a free entry is left to end every probe.
  if ((count_ + 1) * 4 > table_.size() * 3) grow(list);
  const std::size_t mask = table_.size() - 1;
  std::size_t at = hashOf(list[index]) & mask;
  while (table_[at] != 0) at = (at + 1) & mask;
  table_[at] = static_cast<std::uint32_t>(index + 1);
  ++count_;
}

void CallsignIndex::grow(const CallsignList& list) {
  std::vector<std::uint32_t> old(table_.empty() ? 16 : table_.size() * 2, 0);
  old.swap(table_);
  const std::size_t mask = table_.size() - 1;
  // The mask has changed with the size, so each place is hashed again.
  for (std::uint32_t place : old) {
    if (place == 0) continue;
    std::size_t at = hashOf(list[place - 1]) & mask;
    while (table_[at] != 0) at = (at + 1) & mask;
    table_[at] = place;
  }
}

void CallsignIndex::clear() {
  // Swapping with an empty vector frees the memory, which vector::clear() would keep.
  std::vector<std::uint32_t>().swap(table_);
  count_ = 0;
}
