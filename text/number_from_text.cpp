#include "text/number_from_text.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/run_error.h"

namespace {

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  // The next character of the number, looking past inner blanks and tabs; 0 at the end.
  char peek() {
    std::size_t at = pos_;
    while (at < text_.size() && (text_[at] == ' ' || text_[at] == '\t')) ++at;
    return at < text_.size() ? text_[at] : '\0';
  }
  // Consumes the character peek() showed, with the blanks before it.
  void take() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
    ++pos_;
  }
  // The character right after the last one taken, blanks not skipped.
  char directlyAfter() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
  void skipLeading() {
    while (pos_ < text_.size() &&
           (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n'))
      ++pos_;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int digitValue(char c, int base) {
  int value = -1;
  if (isDigit(c))
    value = c - '0';
  else if (c >= 'a' && c <= 'f')
    value = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F')
    value = c - 'A' + 10;
  return value < base ? value : -1;
}

// A type mark right after the number asks for a type the value must fit.
void checkTypeMark(double value, char mark) {
  bool whole = std::floor(value) == value;
  if (mark == '%' && !(whole && value >= -32768.0 && value <= 32767.0)) throw RunError(13);
  if (mark == '&' && !(whole && value >= -2147483648.0 && value <= 2147483647.0))
    throw RunError(13);
}

double readRadix(Reader& in, int base) {
  double value = 0;
  while (digitValue(in.peek(), base) >= 0) {
    value = value * base + digitValue(in.peek(), base);
    in.take();
  }
  // Hexadecimal and octal constants are at most 32-bit whole numbers.
  if (value > 4294967295.0) throw RunError(6);
  return value;
}

}  // namespace

double numberFromText(std::string_view text) {
  Reader in(text);
  in.skipLeading();

  if (in.peek() == '&') {
    in.take();
    char kind = in.peek();
    double value;
    if (kind == 'H' || kind == 'h') {
      in.take();
      value = readRadix(in, 16);
    } else {
      if (kind == 'O' || kind == 'o') in.take();
      value = readRadix(in, 8);
    }
    checkTypeMark(value, in.directlyAfter());
    return value;
  }

  std::string number;
  if (in.peek() == '+' || in.peek() == '-') {
    number += in.peek();
    in.take();
  }
  bool digits = false;
  bool point = false;
  for (char c = in.peek(); isDigit(c) || (c == '.' && !point); c = in.peek()) {
    if (c == '.')
      point = true;
    else
      digits = true;
    number += c;
    in.take();
  }
  if (!digits) return 0;

  char e = in.peek();
  if (e == 'E' || e == 'e' || e == 'D' || e == 'd') {
    in.take();
    std::string exponent = "e";
    if (in.peek() == '+' || in.peek() == '-') {
      exponent += in.peek();
      in.take();
    }
    bool exponentDigits = false;
    while (isDigit(in.peek())) {
      exponent += in.peek();
      exponentDigits = true;
      in.take();
    }
    if (exponentDigits) number += exponent;
  }

  double value = std::strtod(number.c_str(), nullptr);
  if (std::isinf(value)) throw RunError(6);
  checkTypeMark(value, in.directlyAfter());
  return value;
}
