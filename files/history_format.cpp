#include "files/history_format.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iterator>
#include <map>
#include <type_traits>

namespace {

const char* const kColumns[] = {"session", "time",   "list",   "maxerr",   "attempt", "rep",
                                "sent",    "typed",  "errors", "final",    "dot",     "cpm",
                                "tone",    "points", "rt_ms",  "first_ms", "opts"};

std::vector<std::string_view> splitTabs(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (;;) {
    std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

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

std::string historyPreamble(bool withBand) {
  std::string text = std::string(kHistoryMagic) + "\n";
  for (const char* name : kColumns) {
    if (name != kColumns[0]) text += '\t';
    text += name;
  }
  if (withBand) text += "\tband";
  return text + "\n";
}

std::string floatText(float value) {
  char buffer[32];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, end);
}

std::string historyLine(const HistoryRow& row) {
  auto optionalNumber = [](const auto& value) {
    if (!value) return std::string();
    if constexpr (std::is_same_v<std::decay_t<decltype(*value)>, float>)
      return floatText(*value);
    else
      return std::to_string(*value);
  };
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
  if (row.band) line += '\t' + (row.band->empty() ? "-" : escapeField(*row.band));
  return line + "\n";
}

std::string escapeField(std::string_view bytes) {
  std::string text;
  for (char c : bytes) {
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
  std::size_t i = 0;
  while (i < text.size()) {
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
  return bytes;
}

std::vector<HistoryRow> readHistory(std::istream& in,
                                    const std::function<void(const std::string&)>& warn) {
  std::vector<HistoryRow> rows;
  std::map<std::string, std::size_t, std::less<>> column;
  std::size_t fieldCount = 0;
  std::string line;
  long number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string_view> fields = splitTabs(line);
    // The first line after the comments names the columns; so does a later one that names
    // the key columns, where two histories were joined.
    const bool names = std::find(fields.begin(), fields.end(), "session") != fields.end() &&
                       std::find(fields.begin(), fields.end(), "typed") != fields.end();
    if (fieldCount == 0 || names) {
      column.clear();
      for (std::size_t k = 0; k < fields.size(); ++k) column[std::string(fields[k])] = k;
      fieldCount = fields.size();
      continue;
    }
    if (fieldCount == 0 || fields.size() != fieldCount) {
      warn("line " + std::to_string(number) + ": " + std::to_string(fields.size()) +
           " fields where the header has " + std::to_string(fieldCount) + "; skipped");
      continue;
    }
    auto text = [&](std::string_view name) -> std::string_view {
      auto found = column.find(name);
      return found == column.end() ? std::string_view() : fields[found->second];
    };
    HistoryRow row;
    row.session = unescapeField(text("session"));
    row.time = unescapeField(text("time"));
    row.list = unescapeField(text("list"));
    row.maxErrors = unescapeField(text("maxerr"));
    row.attempt = numberIn<int>(text("attempt")).value_or(0);
    row.rep = numberIn<int>(text("rep")).value_or(1);
    row.sent = unescapeField(text("sent"));
    row.typed = unescapeField(text("typed"));
    row.errors = numberIn<int>(text("errors")).value_or(0);
    row.final = text("final") == "1";
    row.dotTicks = numberIn<float>(text("dot")).value_or(0);
    row.cpm = numberIn<float>(text("cpm")).value_or(0);
    row.tone = numberIn<int>(text("tone")).value_or(0);
    row.points = numberIn<float>(text("points"));
    row.rtMs = numberIn<std::int64_t>(text("rt_ms"));
    row.firstMs = numberIn<std::int64_t>(text("first_ms"));
    row.opts = unescapeField(text("opts"));
    if (column.count("band")) row.band = unescapeField(text("band"));
    rows.push_back(std::move(row));
  }
  return rows;
}

namespace {

// Days from 1970-01-01 of a proleptic Gregorian date, and back (the era arithmetic of
// the civil calendar, exact for every date).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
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
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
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
  if (text.size() < 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  auto y = numberIn<int>(text.substr(0, 4));
  auto m = numberIn<unsigned>(text.substr(5, 2));
  auto d = numberIn<unsigned>(text.substr(8, 2));
  if (!y || !m || !d || *m < 1 || *m > 12 || *d < 1 || *d > 31) return std::nullopt;
  return daysFromCivil(*y, *m, *d);
}
