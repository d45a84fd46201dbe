#include "tools/mkped/adif_log.h"

#include <optional>
#include <string>

#include "tools/mkped/input_error.h"

namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  }
  return true;
}

std::size_t findIgnoringCase(std::string_view text, std::string_view what, std::size_t from) {
  for (std::size_t i = from; i + what.size() <= text.size(); ++i) {
    if (equalsIgnoringCase(text.substr(i, what.size()), what)) return i;
  }
  return std::string_view::npos;
}

std::string_view trimmed(std::string_view value) {
  constexpr std::string_view kBlanks = " \t\r\n";
  std::size_t start = value.find_first_not_of(kBlanks);
  if (start == std::string_view::npos) return {};
  return value.substr(start, value.find_last_not_of(kBlanks) - start + 1);
}

// A tag as named in a message: short, printable.
std::string shown(std::string_view tag) {
  std::string text;
  for (char c : tag.substr(0, 24)) text += (c >= ' ' && c <= '~') ? c : '?';
  return tag.size() > 24 ? text + "..." : text;
}

// Line numbers for byte positions met in increasing order.
class LineCounter {
 public:
  explicit LineCounter(std::string_view text) : text_(text) {}
  std::size_t lineAt(std::size_t position) {
    for (; counted_ < position && counted_ < text_.size(); ++counted_) {
      if (text_[counted_] == '\n') ++line_;
    }
    return line_;
  }

 private:
  std::string_view text_;
  std::size_t counted_ = 0;
  std::size_t line_ = 1;
};

struct OpenRecord {
  bool started = false;
  std::size_t firstLine = 0;
  std::optional<std::string_view> call;
  std::size_t callLine = 0;
};

}  // namespace

void readAdifLog(std::string_view text, std::string_view sourceName, CallsignCollector& collector) {
  LineCounter lines(text);
  auto placeAt = [&](std::size_t position) {
    return SourcePlace{std::string(sourceName), lines.lineAt(position)};
  };
  auto placeOnLine = [&](std::size_t line) { return SourcePlace{std::string(sourceName), line}; };
  // The header's free text may hold "<" of its own, so it is skipped whole, not parsed.
  std::size_t pos = 0;
  if (!text.empty() && text.front() != '<') {
    std::size_t eoh = findIgnoringCase(text, "<eoh>", 0);
    if (eoh != std::string_view::npos) pos = eoh + 5;
  }

  OpenRecord record;
  while ((pos = text.find('<', pos)) != std::string_view::npos) {
    const std::size_t tagStart = pos;
    const std::size_t tagEnd = text.find('>', tagStart);
    if (tagEnd == std::string_view::npos) {
      throw InputError(placeAt(tagStart), "ADIF tag not closed by \">\" (truncated record)");
    }
    std::string_view tag = text.substr(tagStart + 1, tagEnd - tagStart - 1);
    pos = tagEnd + 1;

    const std::size_t colon = tag.find(':');
    std::string_view name = tag.substr(0, colon);
    if (colon == std::string_view::npos) {
      if (equalsIgnoringCase(name, "eoh")) {
        record = {};  // what came before was the header
      } else if (equalsIgnoringCase(name, "eor")) {
        if (record.call) {
          collector.add(trimmed(*record.call), placeOnLine(record.callLine));
        } else if (record.started) {
          collector.reject("record without CALL", placeOnLine(record.firstLine));
        }
        record = {};
      }
      continue;  // other tags without a length carry no data
    }

    std::string_view lengthText = tag.substr(colon + 1);
    lengthText = lengthText.substr(0, lengthText.find(':'));  // drop a type indicator
    if (lengthText.empty() || lengthText.size() > 9 ||
        lengthText.find_first_not_of("0123456789") != std::string_view::npos) {
      throw InputError(placeAt(tagStart), "ADIF field <" + shown(tag) + "> has no valid length");
    }
    const std::size_t length = std::stoul(std::string(lengthText));
    if (length > text.size() - pos) {
      throw InputError(placeAt(tagStart), "ADIF field <" + shown(tag) +
                                              "> runs past the end of the file (truncated record)");
    }
    std::string_view value = text.substr(pos, length);
    if (!record.started) {
      record.started = true;
      record.firstLine = lines.lineAt(tagStart);
    }
    if (equalsIgnoringCase(name, "call") && !record.call) {
      record.call = value;
      record.callLine = lines.lineAt(tagStart);
    }
    pos += length;
  }

  if (record.started) {
    throw InputError(placeOnLine(record.firstLine),
                     "last ADIF record not closed by <EOR> (truncated record)");
  }
}
