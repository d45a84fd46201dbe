/*
 * Pulls the callsigns out of an ADIF log in one forward pass, holding just the current tag and the
 * start of one CALL value. After any leading header text, the main loop finds a tag, reads its
 * length and takes or skips that many bytes, so tags inside a value are not seen as tags. An
 * OpenRecord gathers what the fields since the last <EOR> or <EOH> gave, and <EOR> hands it to the
 * collector. Records closed before a fault are already in the collector when InputError is raised.
 */
#include "tools/mkped/adif_log.h"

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

bool isBlank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A tag as named in a message: short, printable.
std::string shown(std::string_view tag) {
  // Control and non-ASCII bytes become "?", so a damaged tag cannot break up the message line.
  std::string text;
  for (char c : tag.substr(0, 24)) text += (c >= ' ' && c <= '~') ? c : '?';
  return tag.size() > 24 ? text + "..." : text;
}

// The value of a CALL field, taken byte by byte with the blanks around it dropped. Only the
// start of an overlong value is held: it can be no callsign, and is marked so.
class CallValue {
 public:
  static constexpr std::size_t kHeld = 64;
  // Leading blanks are dropped while nothing is held yet. Blanks past the 64 held bytes may be
  // mere trailing ones, so only another character there marks the value overlong.
  void add(int c) {
    if (text_.empty() && isBlank(c)) return;
    if (text_.size() < kHeld) {
      text_ += static_cast<char>(c);
    } else if (!isBlank(c)) {
      overlong_ = true;
    }
  }
  std::string candidate() const {
    // For a value of blanks alone nothing is held: npos + 1 wraps to 0 and the result is empty.
    std::string value = text_.substr(0, text_.find_last_not_of(" \t\r\n") + 1);
    return overlong_ ? value + "..." : value;
  }

 private:
  std::string text_;
  bool overlong_ = false;
};

struct OpenRecord {
  bool started = false;
  std::size_t firstLine = 0;
  bool hasCall = false;
  CallValue call;
  std::size_t callLine = 0;
};

}  // namespace

bool looksLikeAdif(std::string_view name, InputStream& input) {
  std::string lowered(name);
  for (char& c : lowered) c = lowerAscii(c);
  if (lowered.ends_with(".adi") || lowered.ends_with(".adif")) return true;
  return findIgnoringCase(input.lookAhead(kAdifSniff), "<eor>", 0) != std::string_view::npos;
}

void readAdifLog(InputStream& input, CallsignCollector& collector) {
  auto placeOnLine = [&](std::size_t line) { return SourcePlace{input.name(), line}; };
  // The header's free text may hold "<" of its own, so it is skipped whole, not parsed.
  if (input.peek() >= 0 && input.peek() != '<') {
    // The 5 extra bytes let an <EOH> that starts right at the limit be seen whole. An input within
    // the limit and without one is parsed from its first byte, since it may simply begin with a
    // line end.
    std::string_view ahead = input.lookAhead(kLongestAdifHeader + 5);
    std::size_t eoh = findIgnoringCase(ahead, "<eoh>", 0);
    if (eoh != std::string_view::npos) {
      input.skip(eoh + 5);
    } else if (ahead.size() > kLongestAdifHeader) {
      throw InputError(placeOnLine(1), "ADIF header without <EOH> in its first " +
                                           std::to_string(kLongestAdifHeader) + " bytes");
    }
  }

  OpenRecord record;
  std::string tag;
  for (;;) {
    int c;
    while ((c = input.get()) >= 0 && c != '<') {
    }
    if (c < 0) break;
    const std::size_t tagLine = input.line();
    tag.clear();
    while ((c = input.get()) >= 0 && c != '>') {
      // Tested before the byte is added, so a tag of exactly 4096 bytes still passes.
      if (tag.size() == kLongestAdifTag) {
        throw InputError(placeOnLine(tagLine), "ADIF tag <" + shown(tag) + " longer than " +
                                                   std::to_string(kLongestAdifTag) + " bytes");
      }
      tag += static_cast<char>(c);
    }
    if (c < 0) {
      throw InputError(placeOnLine(tagLine), "ADIF tag not closed by \">\" (truncated record)");
    }

    const std::size_t colon = tag.find(':');
    // A view into tag, valid until tag is cleared for the next round. Without a colon it covers
    // the whole tag.
    std::string_view name = std::string_view(tag).substr(0, colon);
    if (colon == std::string::npos) {
      if (equalsIgnoringCase(name, "eoh")) {
        record = {};  // what came before was the header
      } else if (equalsIgnoringCase(name, "eor")) {
        // An <EOR> with no field before it adds and rejects nothing.
        if (record.hasCall) {
          collector.add(record.call.candidate(), placeOnLine(record.callLine));
        } else if (record.started) {
          collector.reject("record without CALL", placeOnLine(record.firstLine));
        }
        record = {};
      }
      continue;  // other tags without a length carry no data
    }

    std::string_view lengthText = std::string_view(tag).substr(colon + 1);
    lengthText = lengthText.substr(0, lengthText.find(':'));  // drop a type indicator
    // Nine digits at most, 999999999, fit even a 32-bit unsigned long, so stoul below cannot
    // overflow.
    if (lengthText.empty() || lengthText.size() > 9 ||
        lengthText.find_first_not_of("0123456789") != std::string_view::npos) {
      throw InputError(placeOnLine(tagLine), "ADIF field <" + shown(tag) + "> has no valid length");
    }
    const std::size_t length = std::stoul(std::string(lengthText));
    if (!record.started) {
      record.started = true;
      record.firstLine = tagLine;
    }
    std::size_t taken;
    // The first CALL of a record wins; a second is skipped like any other field.
    if (equalsIgnoringCase(name, "call") && !record.hasCall) {
      record.hasCall = true;
      record.callLine = tagLine;
      // The count is tested before get, so the byte after the value stays in the input for the tag
      // search.
      for (taken = 0; taken < length && (c = input.get()) >= 0; ++taken) record.call.add(c);
    } else {
      taken = input.skip(length);
    }
    if (taken < length) {
      throw InputError(
          placeOnLine(tagLine),
          "ADIF field <" + shown(tag) + "> runs past the end of the file (truncated record)");
    }
  }

  // The input ended between tags while fields were still waiting for their <EOR>.
  if (record.started) {
    throw InputError(placeOnLine(record.firstLine),
                     "last ADIF record not closed by <EOR> (truncated record)");
  }
}

void readAdifLog(std::string_view text, std::string_view sourceName, CallsignCollector& collector) {
  readAdifLog(*InputStream::fromText(text, std::string(sourceName)), collector);
}
