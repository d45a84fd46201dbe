#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The answer history: UTF-8 text, one tab-separated row per typed answer under a header of
// column names, after a first line that names the format. Readers go by the column names,
// so columns may be added later.

inline constexpr char kHistoryMagic[] = "# dovivod2 history v1";

// One typed answer as it was marked. Texts hold the trainer's own bytes (code page 437).
struct HistoryRow {
  std::string session;  // UTC start of the attempt cycle and the process id
  std::string time;     // UTC time of the Enter
  std::string list;     // base name of the callsign file
  std::string maxErrors;
  int attempt = 0;
  int rep = 1;  // the repetition within the attempt, from 1
  std::string sent;
  std::string typed;   // upper-cased as compared
  int errors = 0;      // as marked
  bool final = false;  // this answer ended the attempt
  float dotTicks = 0;
  float cpm = 0;
  int tone = 0;
  std::optional<float> points;          // only when scored
  std::optional<std::int64_t> rtMs;     // end of the last tone heard to Enter
  std::optional<std::int64_t> firstMs;  // end of the last tone to the first key
  std::string opts = "-";
  // What the band's conditions did to the sending («g_min=-14.2,g_mean=-1.1,crash=2», "-"
  // for nothing met): a column only of rows written under band conditions.
  std::optional<std::string> band;
};

// The first two lines of a new file: the format line and the header.
std::string historyPreamble();
// The header line with its line end; with the band column after the others when `withBand`.
std::string historyHeader(bool withBand);
// One row with its line end; with the band column when the row has one.
std::string historyLine(const HistoryRow& row);

// The text of trainer bytes for a field: backslash as "\\", control bytes and every byte
// outside ASCII (code page 437 is no UTF-8) as "\xHH", so the file is plain ASCII.
std::string escapeField(std::string_view bytes);
// The inverse.
std::string unescapeField(std::string_view text);
// The inverse into `bytes`, replacing what it held.
void unescapeInto(std::string_view text, std::string& bytes);

// Reads a history a row at a time, holding one line and one block of input at most however
// long the history is: skips "#" lines, finds the columns by the header (again at a later
// header, where two histories were joined), and skips with a warning through `warn`, naming
// the line, a line whose field count is not the header's (a torn last line) and a line
// longer than kLongestLine.
class HistoryReader {
 public:
  static constexpr std::size_t kLongestLine = 1 << 16;
  static constexpr std::size_t kBlock = 1 << 16;
  // Fills up to `size` bytes at `buffer`; how many, 0 at the end.
  using Source = std::function<std::size_t(char* buffer, std::size_t size)>;
  using Warn = std::function<void(const std::string&)>;

  HistoryReader(Source source, Warn warn);
  // The next row into `row` (its texts' room is reused); false at the end.
  bool next(HistoryRow& row);
  // The line (from 1) of the row last given.
  std::size_t line() const { return line_; }

 private:
  // The next line without its end into `line`; false at the end.
  bool nextLine(std::string_view& line);
  void takeHeader(const std::vector<std::string_view>& fields);

  Source source_;
  Warn warn_;
  std::vector<char> buffer_;
  std::size_t start_ = 0, end_ = 0;  // the bytes waiting in buffer_
  bool ended_ = false;
  std::size_t line_ = 0;
  std::size_t fieldCount_ = 0;  // of the header; 0 before it
  std::vector<int> columns_;
  int bandColumn_ = -1;  // the field of the band column, -1 where there is none    // the field of
                         // each known column, -1 where there is none
  std::vector<std::string_view> fields_;
};

// Reads a whole history from `in` with HistoryReader.
std::vector<HistoryRow> readHistory(std::istream& in,
                                    const std::function<void(const std::string&)>& warn);

// Shortest decimal text that reads back as the same float.
std::string floatText(float value);

// "YYYY-MM-DDThh:mm:ssZ" of a UTC moment in milliseconds since 1970, with ".mmm" before the
// "Z" when `withMillis`.
std::string utcTimeText(std::int64_t millis, bool withMillis);
// The days since 1970-01-01 of the date "YYYY-MM-DD" at the start of `text`; nothing when it
// does not start with one.
std::optional<std::int64_t> daysFromDateText(std::string_view text);
// "YYYY-MM-DD" of a day counted from 1970-01-01.
std::string dateTextOfDay(std::int64_t days);
