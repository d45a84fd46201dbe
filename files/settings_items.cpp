#include "files/settings_items.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <span>
#include <system_error>

#include "platform/run_error.h"

namespace {

constexpr int kEndOfFileMark = 0x1A;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A number as the item spells it: either an integer of another radix, or a normalised
// decimal text ("-123.45e-7") that std::from_chars rounds once to the wanted precision.
struct ItemNumber {
  bool radixInteger = false;
  double integerValue = 0;
  std::string decimal = "0";
  // For a decimal: the power of ten of its leading digit plus one (0 for 0.5, 3 for 123),
  // which tells an overflow from an underflow when from_chars reports neither fits.
  long order = 0;
};

ItemNumber parseItem(std::string_view raw) {
  std::string text;
  for (char c : raw) {
    if (c != '\t' && c != '\n') text += c;
  }
  ItemNumber number;
  if (text.size() >= 2 && text[0] == '&' &&
      (text[1] == 'H' || text[1] == 'h' || text[1] == 'O' || text[1] == 'o')) {
    const int radix = (text[1] == 'H' || text[1] == 'h') ? 16 : 8;
    number.radixInteger = true;
    for (std::size_t i = 2; i < text.size(); ++i) {
      const char c = text[i];
      int digit = -1;
      if (isDigit(c))
        digit = c - '0';
      else if (c >= 'A' && c <= 'F')
        digit = c - 'A' + 10;
      else if (c >= 'a' && c <= 'f')
        digit = c - 'a' + 10;
      if (digit < 0 || digit >= radix) break;
      number.integerValue = number.integerValue * radix + digit;
    }
    return number;
  }

  std::size_t i = 0;
  std::string sign;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') sign = "-";
    ++i;
  }
  std::string whole, fraction;
  while (i < text.size() && isDigit(text[i])) whole += text[i++];
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && isDigit(text[i])) fraction += text[i++];
  }
  if (whole.empty() && fraction.empty()) return number;  // no digits: 0

  long exponent = 0;
  if (i < text.size() && std::string_view("EeDd").find(text[i]) != std::string_view::npos) {
    std::size_t j = i + 1;
    bool negative = false;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) negative = text[j++] == '-';
    // Far beyond any range that matters, so an endless exponent cannot overflow the count.
    constexpr long kExponentCap = 100000;
    while (j < text.size() && isDigit(text[j])) {
      exponent = std::min(exponent * 10 + (text[j++] - '0'), kExponentCap);
    }
    if (negative) exponent = -exponent;
  }

  const std::string digits = whole + fraction;
  const auto firstSignificant = digits.find_first_not_of('0');
  if (firstSignificant != std::string::npos) {
    number.order = static_cast<long>(whole.size()) - static_cast<long>(firstSignificant) + exponent;
  }
  number.decimal =
      sign + (whole.empty() ? "0" : whole) + "." + fraction + "e" + std::to_string(exponent);
  return number;
}

// The decimal in precision T; an overflow raises RunError(6), an underflow gives 0.
template <typename T>
T decimalValue(const ItemNumber& number) {
  T value{};
  const char* first = number.decimal.data();
  const auto result = std::from_chars(first, first + number.decimal.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    if (number.order > 0) throw RunError(6);
    return number.decimal[0] == '-' ? -T{0} : T{0};
  }
  return value;
}

double roundHalfToEven(double value) {
  const double below = std::floor(value);
  const double rest = value - below;
  if (rest > 0.5) return below + 1;
  if (rest < 0.5) return below;
  return std::fmod(below, 2.0) == 0 ? below : below + 1;
}

}  // namespace

int SettingsItemReader::peek() {
  if (ended_) return kEnd;
  if (position_ == filled_) {
    filled_ = file_.read(std::span(buffer_));
    position_ = 0;
    if (filled_ == 0) {
      ended_ = true;
      return kEnd;
    }
  }
  const int byte = buffer_[position_];
  if (byte == kEndOfFileMark) {
    ended_ = true;
    return kEnd;
  }
  return byte;
}

std::string SettingsItemReader::next() {
  while (peek() == ' ') take();
  if (peek() == kEnd) throw RunError(62);
  std::string item;
  for (int c = peek(); c != kEnd && c != ' ' && c != ',' && c != '\r'; c = peek()) {
    take();
    if (c != 0) item += static_cast<char>(c);
  }
  while (peek() == ' ') take();
  if (peek() == ',') {
    take();
  } else if (peek() == '\r') {
    take();
    if (peek() == '\n') take();
  }
  return item;
}

std::int16_t toneFromItem(std::string_view item) {
  const ItemNumber number = parseItem(item);
  const double value = number.radixInteger ? number.integerValue : decimalValue<double>(number);
  const double rounded = roundHalfToEven(value);
  if (!(rounded >= -32768 && rounded <= 32767)) throw RunError(6);
  return static_cast<std::int16_t>(rounded);
}

float singleFromItem(std::string_view item) {
  const ItemNumber number = parseItem(item);
  if (!number.radixInteger) return decimalValue<float>(number);
  // Values from here on would round to infinity in single precision.
  constexpr double kSingleOverflow = 0x1p128 - 0x1p103;
  if (number.integerValue >= kSingleOverflow) throw RunError(6);
  return static_cast<float>(number.integerValue);
}
