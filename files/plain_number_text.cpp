/*
 * Writes numbers as decimal text with a leading blank or minus sign. A float is rounded to seven
 * significant digits in decimal, stripped of trailing zeros and then laid out in fixed or exponent
 * form; a value that is not finite raises RunError instead.
 */
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "files/settings_file.h"
#include "platform/run_error.h"
#include "text/integer_text.h"

std::string plainNumberText(std::int16_t value) { return integerText(value); }

std::string plainNumberText(float value) {
  if (!std::isfinite(value)) throw RunError(6);
  // Taken before the sign, so negative zero also gives " 0".
  if (value == 0) return " 0";
  const std::string sign = std::signbit(value) ? "-" : " ";

  // Sixteen significant digits of the exact value first; the seven kept are then rounded by
  // the eighth digit alone, so ...4999 stays down even when the digits beyond would round up.
  char buffer[32];
  const auto done =
      std::to_chars(buffer, buffer + sizeof buffer, std::fabs(static_cast<double>(value)),
                    std::chars_format::scientific, 15);
  const std::string scientific(buffer, done.ptr);  // d.ddddddddddddddde+XX
  const std::string sixteen = scientific.substr(0, 1) + scientific.substr(2, 15);
  int exponent = std::stoi(scientific.substr(scientific.find('e') + 1));

  long kept = std::stol(sixteen.substr(0, 7));
  if (sixteen[7] >= '5') ++kept;
  // 9999999 rounded up has eight digits, so it becomes 1000000 with the exponent one higher.
  if (kept == 10000000) {
    kept = 1000000;
    ++exponent;
  }
  std::string digits = std::to_string(kept);
  digits.erase(digits.find_last_not_of('0') + 1);
  const int n = static_cast<int>(digits.size());
  const int e = exponent - (n - 1);  // magnitude = digits x 10^e

  std::string text;
  // e + n is the number of digits before the point. 110.303 has n = 6 and e = -3, so the point
  // follows three digits; 1.5e-7 has e = -8 and takes the exponent form.
  if (std::abs(e) <= 7 && e + n <= 7) {
    if (e >= 0) {
      text = digits + std::string(static_cast<std::size_t>(e), '0');
    } else if (e + n > 0) {
      const auto point = static_cast<std::size_t>(e + n);
      text = digits.substr(0, point) + "." + digits.substr(point);
    } else {
      text = "." + std::string(static_cast<std::size_t>(-(e + n)), '0') + digits;
    }
  } else {
    const int power = e + n - 1;
    text = digits.substr(0, 1);
    if (n > 1) text += "." + digits.substr(1);
    text += power < 0 ? "E-" : "E+";
    const std::string powerDigits = std::to_string(std::abs(power));
    if (powerDigits.size() < 2) text += "0";
    text += powerDigits;
  }
  return sign + text;
}
