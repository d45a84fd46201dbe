#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "files/random_source.h"
#include "platform/file_system.h"

// A callsign file of 80-byte records, five 12-byte callsigns per record at bytes
// (k - 1) x 16, each followed by a 4-byte companion field that is never read. Opened once,
// read one record per draw by direct positioning, never written and never loaded whole.
class CallsignFile {
 public:
  static constexpr std::size_t kRecordBytes = 80;
  static constexpr int kSlots = 5;
  static constexpr std::size_t kSlotStride = 16;
  static constexpr std::size_t kCallsignBytes = 12;
  // The records a draw can tell apart: each draw is one of the 2^24 values of the random
  // source, so a larger file has records that are never drawn.
  static constexpr std::int64_t kDrawableRecords = std::int64_t{1} << 24;
  // Draws of one drawCallsign before it gives up on a file without a sendable callsign.
  static constexpr int kMaxDraws = 1000;

  CallsignFile(FileSystem& files, RandomSource& random) : files_(files), random_(random) {}
  CallsignFile(const CallsignFile&) = delete;
  CallsignFile& operator=(const CallsignFile&) = delete;

  // Opens the file for reading only; it is never created or written. Only its length is
  // asked for. Raises RunError: 52 for an empty path, 53 for a missing file, 76 for a
  // missing folder, the file errors otherwise, and 62 (with a detail line) for a file that
  // holds no whole record (0 to 79 bytes). A file already open is closed first.
  void open(const std::string& callsignPath);
  // The number of whole records, taken once at open; 64 bits wide, so that every record of
  // a large file can be drawn.
  std::int64_t recordCount() const { return recordCount_; }
  // Reads record n (from 1) into the record buffer, padding a short read with 0x00 (so a
  // record beyond the end reads as 80 NULs). A record number below 1, or one whose position
  // does not fit a file offset, raises RunError(63); a closed file raises RunError(52).
  void readRecord(std::int64_t n);
  // Slot k (1 to 5) of the record buffer with only its trailing blanks removed; leading and
  // inner blanks, NULs and every other byte stay as they are.
  std::string slotText(int k) const;
  // A random record r = floor(u1 x count) + 1, then a random slot k = floor(u2 x 5) + 1,
  // both computed exactly; two values of the random source per draw, record first. The
  // slot's text loses its trailing blanks and has a to z turned into capitals. A callsign
  // that cannot be sent (empty, or holding a byte outside 47 to 90, "/" to "Z") is dropped
  // and a new record and slot are drawn; after kMaxDraws draws without a sendable callsign
  // RunError(5) is raised with a detail line.
  std::string drawCallsign();
  // The same draw with other random numbers: `nextUnit` gives values 0 <= u < 1 that are
  // multiples of 1/2^24 (the band's draw of other stations, never the exercise's).
  std::string drawCallsign(const std::function<float()>& nextUnit);
  // Whether every character of the callsign has a Morse sign (codes 47 to 90) and there is
  // at least one.
  static bool isSendable(std::string_view callsign);
  // Releases the file; closing a closed file does nothing.
  void close();
  bool isOpen() const { return file_ != nullptr; }
  const std::array<std::uint8_t, kRecordBytes>& record() const { return record_; }

 private:
  FileSystem& files_;
  RandomSource& random_;
  std::unique_ptr<File> file_;
  std::int64_t recordCount_ = 0;
  std::array<std::uint8_t, kRecordBytes> record_{};
};
