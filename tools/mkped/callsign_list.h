#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Callsigns of 1 to 12 characters in the order added, each in a fixed slot of 12 bytes (the
// unused end zeroed), held in blocks so that growing never moves what is held: 12 bytes a
// callsign, where a std::string takes 32 and its node in a hash set as much again.
class CallsignList {
 public:
  static constexpr std::size_t kWidth = 12;

  void push_back(std::string_view callsign);
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::string_view operator[](std::size_t index) const;
  // A copy as strings (for small lists).
  std::vector<std::string> strings() const;

 private:
  static constexpr std::size_t kBlockSlots = std::size_t{1} << 16;
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t size_ = 0;
};

// Which callsigns a CallsignList holds, by their places in it: an open-addressing table of
// 32-bit places, doubled when three quarters full (from 5.4 to 10.7 bytes a callsign).
class CallsignIndex {
 public:
  // Whether `callsign` is at a place of `list` the index holds.
  bool contains(const CallsignList& list, std::string_view callsign) const;
  // Adds the place `index` of `list`, which holds a callsign the index does not.
  void insert(const CallsignList& list, std::size_t index);
  // Empties the index and gives its memory back.
  void clear();

 private:
  static std::uint64_t hashOf(std::string_view callsign);
  void grow(const CallsignList& list);

  std::vector<std::uint32_t> table_;  // a place + 1, or 0 for a free entry
  std::size_t count_ = 0;
};
