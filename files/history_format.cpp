/*
 * Turns answer rows into tab-separated text and back, and converts between UTC date text and days
 * or milliseconds since 1970. Writing runs from historyLine through escapeField, which keeps tabs
 * and line ends out of the fields, so a reader can split a line before it undoes the escapes.
 * Reading runs from readHistory to HistoryReader::next, which takes raw lines from nextLine,
 * splits them, lets takeHeader map names to positions and fills the row. Lines and fields are
 * views into the reader's one buffer, spoiled when nextLine runs again, so the row gets copies.
 */
#include "files/history_format.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <type_traits>

namespace {

// historyLine must list its values in this order; takeHeader goes by name, so a file may have
// another.
const char* const kColumns[] = {"session", "time",   "list",   "maxerr",   "attempt", "rep",
                                "sent",    "typed",  "errors", "final",    "dot",     "cpm",
                                "tone",    "points", "rt_ms",  "first_ms", "opts"};

// The order of kColumns.
enum Column {
  kSession,
  kTime,
  kList,
  kMaxErr,
  kAttempt,
  kRep,
  kSent,
  kTyped,
  kErrors,
  kFinal,
  kDot,
  kCpm,
  kTone,
  kPoints,
  kRtMs,
  kFirstMs,
  kOpts
};

// Empty fields count: two tabs in a row give an empty field between them, and an empty line gives
// one field.
void splitTabs(std::string_view line, std::vector<std::string_view>& fields) {
  fields.clear();
  std::size_t start = 0;
  for (;;) {
    std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab - start));
    if (tab == std::string_view::npos) return;
    start = tab + 1;
  }
}

// The whole text must be the number: "12x", an empty text or a value out of range for T gives
// nothing.
template <typename T>
std::optional<T> numberIn(std::string_view text) {
  T value{};
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string historyHeader(bool withBand) {
  std::string text;
  for (const char* name : kColumns) {
    if (name != kColumns[0]) text += '\t';
    text += name;
  }
  if (withBand) text += "\tband";
  return text + "\n";
}

std::string historyPreamble() { return std::string(kHistoryMagic) + "\n" + historyHeader(false); }

std::string floatText(float value) {
  char buffer[32];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, end);
}

std::string historyLine(const HistoryRow& row) {
  // An unset value becomes an empty field, which numberIn reads back as unset. Floats avoid
  // std::to_string, whose six decimals would lose bits of a value such as 1/3.
  auto optionalNumber = [](const auto& value) {
    if (!value) return std::string();
    if constexpr (std::is_same_v<std::decay_t<decltype(*value)>, float>)
      return floatText(*value);
    else
      return std::to_string(*value);
  };
  // One value for each name in kColumns. A band adds an eighteenth field, so such a row must stand
  // under historyHeader(true) or next skips it for its field count.
  const std::string fields[] = {escapeField(row.session),
                                escapeField(row.time),
                                escapeField(row.list),
                                escapeField(row.maxErrors),
                                std::to_string(row.attempt),
                                std::to_string(row.rep),
                                escapeField(row.sent),
                                escapeField(row.typed),
                                std::to_string(row.errors),
                                row.final ? "1" : "0",
                                floatText(row.dotTicks),
                                floatText(row.cpm),
                                std::to_string(row.tone),
                                optionalNumber(row.points),
                                optionalNumber(row.rtMs),
                                optionalNumber(row.firstMs),
                                row.opts.empty() ? "-" : escapeField(row.opts)};
  std::string line = fields[0];
  for (std::size_t k = 1; k < std::size(fields); ++k) line += '\t' + fields[k];
  if (row.band) line += '\t' + (row.band->empty() ? std::string("-") : escapeField(*row.band));
  return line + "\n";
}

std::string escapeField(std::string_view bytes) {
  std::string text;
  for (char c : bytes) {
    // Where char is signed, byte 0x85 would reach %02X as a negative int and print as FFFFFF85;
    // the unsigned copy prints as 85.
    auto byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      text += "\\\\";
    } else if (byte < 0x20 || byte >= 0x7F) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      text += hex;
    } else {
      text += c;
    }
  }
  return text;
}

std::string unescapeField(std::string_view text) {
  std::string bytes;
  unescapeInto(text, bytes);
  return bytes;
}

// `text` must not point into `bytes`, which is emptied first. A backslash that begins neither
// escape is kept as it stands.
void unescapeInto(std::string_view text, std::string& bytes) {
  bytes.clear();
  if (text.find('\\') == std::string_view::npos) {
    bytes.assign(text);
    return;
  }
  std::size_t i = 0;
  while (i < text.size()) {
    // Both backslashes are taken at once, so an escaped backslash followed by x41 does not turn
    // into the letter A.
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
      bytes += '\\';
      i += 2;
    } else if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' &&
               hexDigit(text[i + 2]) >= 0 && hexDigit(text[i + 3]) >= 0) {
      bytes += static_cast<char>(hexDigit(text[i + 2]) * 16 + hexDigit(text[i + 3]));
      i += 4;
    } else {
      bytes += text[i++];
    }
  }
}

HistoryReader::HistoryReader(Source source, Warn warn)
    : source_(std::move(source)), warn_(std::move(warn)), buffer_(kLongestLine + kBlock) {}

// Searches the waiting bytes for a line end and fetches more until there is one. Skipped lines
// also add one to line_, so the numbers in warnings match the input.
bool HistoryReader::nextLine(std::string_view& line) {
  bool tooLong = false;  // the start of this line was dropped: it is being skipped
  for (;;) {
    const char* from = buffer_.data() + start_;
    if (const void* found = std::memchr(from, '\n', end_ - start_)) {
      const std::size_t length = static_cast<const char*>(found) - from;
      start_ += length + 1;
      ++line_;
      // One fill can bring in a whole line of more than kLongestLine bytes, so the length is
      // checked here as well as at the drop below.
      if (!tooLong && length <= kLongestLine) {
        line = std::string_view(from, length);
        return true;
      }
      warn_("line " + std::to_string(line_) + ": longer than " + std::to_string(kLongestLine) +
            " bytes; skipped");
      tooLong = false;
      continue;
    }
    if (ended_) {
      // Nothing waits: the input ended after a line end, or within a long line whose bytes were
      // all dropped and which still needs its warning.
      if (start_ == end_) {
        if (tooLong) {
          ++line_;
          warn_("line " + std::to_string(line_) + ": longer than " + std::to_string(kLongestLine) +
                " bytes; skipped");
        }
        return false;
      }
      // A last line without its end, as a cut write leaves it.
      line = std::string_view(from, end_ - start_);
      start_ = end_;
      ++line_;
      if (!tooLong) return true;
      warn_("line " + std::to_string(line_) + ": longer than " + std::to_string(kLongestLine) +
            " bytes; skipped");
      return false;
    }
    if (end_ - start_ > kLongestLine) {  // no line end in reach: drop what waits
      tooLong = true;
      start_ = end_ = 0;
    } else if (start_ > 0) {  // what was taken makes room
      std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
      end_ -= start_;
      start_ = 0;
    }
    // At most kLongestLine bytes wait here and the buffer has kBlock more, so the size asked for
    // is never 0 and a result of 0 can only mean the end.
    const std::size_t got = source_(buffer_.data() + end_, buffer_.size() - end_);
    if (got == 0) ended_ = true;
    end_ += got;
  }
}

void HistoryReader::takeHeader(const std::vector<std::string_view>& fields) {
  // Nothing of an earlier header may remain. An unknown name gets no entry here but still counts
  // in fieldCount_.
  columns_.assign(std::size(kColumns), -1);
  bandColumn_ = -1;
  for (std::size_t k = 0; k < fields.size(); ++k) {
    for (std::size_t c = 0; c < std::size(kColumns); ++c)
      if (fields[k] == kColumns[c]) columns_[c] = static_cast<int>(k);
    if (fields[k] == "band") bandColumn_ = static_cast<int>(k);
  }
  fieldCount_ = fields.size();
}

bool HistoryReader::next(HistoryRow& row) {
  std::string_view line;
  while (nextLine(line)) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == '#') continue;
    splitTabs(line, fields_);
    // The first line after the comments names the columns; so does a later one that names
    // the key columns, where two histories were joined.
    const bool names = std::find(fields_.begin(), fields_.end(), "session") != fields_.end() &&
                       std::find(fields_.begin(), fields_.end(), "typed") != fields_.end();
    if (fieldCount_ == 0 || names) {
      takeHeader(fields_);
      continue;
    }
    // Once the counts agree, the positions in columns_ and bandColumn_ lie within fields_, so the
    // lookups below need no check of their own.
    if (fields_.size() != fieldCount_) {
      warn_("line " + std::to_string(line_) + ": " + std::to_string(fields_.size()) +
            " fields where the header has " + std::to_string(fieldCount_) + "; skipped");
      continue;
    }
    // A column the header lacks gives an empty text: strings come out empty, optional numbers
    // unset and the others at their value_or default.
    auto text = [&](Column column) -> std::string_view {
      const int k = columns_[column];
      return k < 0 ? std::string_view() : fields_[static_cast<std::size_t>(k)];
    };
    unescapeInto(text(kSession), row.session);
    unescapeInto(text(kTime), row.time);
    unescapeInto(text(kList), row.list);
    unescapeInto(text(kMaxErr), row.maxErrors);
    row.attempt = numberIn<int>(text(kAttempt)).value_or(0);
    row.rep = numberIn<int>(text(kRep)).value_or(1);
    unescapeInto(text(kSent), row.sent);
    unescapeInto(text(kTyped), row.typed);
    row.errors = numberIn<int>(text(kErrors)).value_or(0);
    row.final = text(kFinal) == "1";
    row.dotTicks = numberIn<float>(text(kDot)).value_or(0);
    row.cpm = numberIn<float>(text(kCpm)).value_or(0);
    row.tone = numberIn<int>(text(kTone)).value_or(0);
    row.points = numberIn<float>(text(kPoints));
    row.rtMs = numberIn<std::int64_t>(text(kRtMs));
    row.firstMs = numberIn<std::int64_t>(text(kFirstMs));
    unescapeInto(text(kOpts), row.opts);
    // `row` may still hold the band of an earlier call, which must not pass to a row without the
    // column.
    if (bandColumn_ < 0) {
      row.band.reset();
    } else {
      if (!row.band) row.band.emplace();
      unescapeInto(fields_[static_cast<std::size_t>(bandColumn_)], *row.band);
    }
    return true;
  }
  return false;
}

std::vector<HistoryRow> readHistory(std::istream& in,
                                    const std::function<void(const std::string&)>& warn) {
  HistoryReader reader(
      [&](char* buffer, std::size_t size) -> std::size_t {
        // The last, short read still reports its bytes through gcount; the one after it reports 0,
        // which ends the reader.
        in.read(buffer, static_cast<std::streamsize>(size));
        return static_cast<std::size_t>(in.gcount());
      },
      warn);
  std::vector<HistoryRow> rows;
  HistoryRow row;
  while (reader.next(row)) rows.push_back(row);
  return rows;
}

namespace {

// Days from 1970-01-01 of a proleptic Gregorian date, and back (the era arithmetic of
// the civil calendar, exact for every date).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years run from March, which puts the leap day last. 1970-01-01 becomes year 1969: era 4, year
  // 369 of it, day 306, so 4 * 146097 + 135080 - 719468 = 0.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  // Leap days are taken out before dividing: day 1460 of the era, the 366th of its year, gives
  // 1459 / 365 = 3 and not 4.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  // mp counts from March as 0, so 10 is January of the next calendar year, which the last term
  // below adds.
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

}  // namespace

std::string dateTextOfDay(std::int64_t days) {
  std::int64_t y = 0;
  unsigned m = 0, d = 0;
  civilFromDays(days, y, m, d);
  char text[32];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02u", static_cast<long long>(y), m, d);
  return text;
}

std::string utcTimeText(std::int64_t millis, bool withMillis) {
  // Rounding down keeps the time of day from going negative before 1970: -1 gives day -1 and
  // 86399999 ms, that is 23:59:59.999.
  const std::int64_t days = floorDiv(millis, 86400000);
  const std::int64_t inDay = millis - days * 86400000;
  char text[48];
  const auto seconds = static_cast<int>(inDay / 1000);
  std::snprintf(text, sizeof text, "%sT%02d:%02d:%02d", dateTextOfDay(days).c_str(), seconds / 3600,
                seconds / 60 % 60, seconds % 60);
  std::string result = text;
  if (withMillis) {
    std::snprintf(text, sizeof text, ".%03d", static_cast<int>(inDay % 1000));
    result += text;
  }
  return result + "Z";
}

std::optional<std::int64_t> daysFromDateText(std::string_view text) {
  // Only the first ten characters are read, so a full time text is accepted as well.
  if (text.size() < 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  auto y = numberIn<int>(text.substr(0, 4));
  auto m = numberIn<unsigned>(text.substr(5, 2));
  auto d = numberIn<unsigned>(text.substr(8, 2));
  if (!y || !m || !d || *m < 1 || *m > 12 || *d < 1 || *d > 31) return std::nullopt;
  return daysFromCivil(*y, *m, *d);
}
