#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "files/random_source.h"
#include "platform/file_system.h"

// A callsign file of 80-byte records, five 12-byte callsigns per record at bytes
// (k - 1) x 16, each followed by a 4-byte companion field that is never read. Opened once,
// read one record per draw by direct positioning, never written and never loaded whole.
class CallsignFile {
 public:
  CallsignFile(FileSystem& files, RandomSource& random) : files_(files), random_(random) {}

  // Opens the file for reading. Raises RunError: 52 for an empty path, 53 for a missing
  // file, 76 for a missing folder, the file errors otherwise, and a refusal of a file that
  // holds no whole record.
  void open(const std::string& callsignPath);
  // The number of whole records, taken once at open.
  std::int64_t recordCount() const { return recordCount_; }
  // Reads record n (from 1) into the record buffer, padding a short read with 0x00. A record
  // number below 1 raises RunError(63).
  void readRecord(std::int64_t n);
  // A random record, then a random one of its five slots, trailing blanks removed; letters
  // a to z come as capitals. Slots that cannot be sent are drawn again.
  std::string drawCallsign();
  // Releases the file; closing a closed file does nothing.
  void close();
  bool isOpen() const { return file_ != nullptr; }
  const std::array<std::uint8_t, 80>& record() const { return record_; }

 private:
  FileSystem& files_;
  RandomSource& random_;
  std::unique_ptr<File> file_;
  std::int64_t recordCount_ = 0;
  std::array<std::uint8_t, 80> record_{};
};
