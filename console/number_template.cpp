#include "console/number_template.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/run_error.h"

namespace {

constexpr int kMaxFieldPositions = 24;
constexpr int kSignificantDigits = 16;

// Where the one field of a template stands and what it asks for.
struct Field {
  std::size_t begin = 0;  // first character of the field
  std::size_t end = 0;    // one past its last character
  int integerWidth = 0;   // "#" and "," before the point
  int decimals = 0;       // "#" after the point
  bool hasPoint = false;
  bool thousands = false;
};

Field findField(std::string_view tpl) {
  Field f;
  f.begin = tpl.find('#');
  if (f.begin == std::string_view::npos) throw RunError(5);
  std::size_t i = f.begin;
  while (i < tpl.size() && (tpl[i] == '#' || tpl[i] == ',')) {
    if (tpl[i] == ',') f.thousands = true;
    ++f.integerWidth;
    ++i;
  }
  // A point belongs to the field only when decimals follow it ("Migliore val." keeps its own).
  if (i + 1 < tpl.size() && tpl[i] == '.' && tpl[i + 1] == '#') {
    f.hasPoint = true;
    ++i;
    while (i < tpl.size() && tpl[i] == '#') {
      ++f.decimals;
      ++i;
    }
  }
  f.end = i;
  if (f.integerWidth + f.decimals > kMaxFieldPositions) throw RunError(5);
  return f;
}

// A magnitude as decimal digits: 0.digits x 10^pointPos, the first digit not 0; no digits
// stand for zero.
struct Decimal {
  bool negative = false;
  std::string digits;
  int pointPos = 0;
};

// Adds one unit in the last place of a run of digits; "" becomes "1", "999" becomes "1000".
void incrementDigits(std::string& digits) {
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return;
    }
    digits[i] = '0';
  }
  digits.insert(digits.begin(), '1');
}

Decimal decimalOf(std::int16_t value) {
  Decimal d;
  d.negative = value < 0;
  int magnitude = std::abs(static_cast<int>(value));
  if (magnitude != 0) d.digits = std::to_string(magnitude);
  d.pointPos = static_cast<int>(d.digits.size());
  return d;
}

// The exact stored value of the float, written out to 16 significant digits with the
// sixteenth rounded half up: the digits the user sees, 218.4 as 218.3999938964844.
Decimal decimalOf(float value) {
  Decimal d;
  d.negative = value < 0.0f;
  // The exact binary value (a float has at most 112 significant digits), in the same form
  // whatever the locale's decimal point.
  char buffer[200];
  const auto done =
      std::to_chars(buffer, buffer + sizeof buffer, std::fabs(static_cast<double>(value)),
                    std::chars_format::scientific, 150);
  std::string all;
  const char* p = buffer;
  for (; *p != 'e'; ++p)
    if (*p != '.') all += *p;
  int exponent = 0;
  std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), done.ptr, exponent);
  if (all.find_first_not_of('0') == std::string::npos) return d;  // zero
  d.pointPos = exponent + 1;
  d.digits = all.substr(0, kSignificantDigits);
  if (all[kSignificantDigits] >= '5') {
    incrementDigits(d.digits);
    if (d.digits.size() > kSignificantDigits) {
      d.digits.pop_back();
      ++d.pointPos;
    }
  }
  d.digits.erase(d.digits.find_last_not_of('0') + 1);
  return d;
}

// The magnitude x 10^decimals, rounded half away from zero on the first digit cut off, as
// digits without leading zeros ("" for zero).
std::string scaledRounded(const Decimal& d, int decimals) {
  const int n = static_cast<int>(d.digits.size());
  const int keep = d.pointPos + decimals;
  std::string scaled;
  if (keep > 0) {
    scaled = d.digits.substr(0, static_cast<std::size_t>(std::min(keep, n)));
    scaled.append(static_cast<std::size_t>(std::max(0, keep - n)), '0');
  }
  if (keep >= 0 && keep < n && d.digits[static_cast<std::size_t>(keep)] >= '5')
    incrementDigits(scaled);
  return scaled;
}

std::string withThousands(const std::string& digits) {
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// The "%" form for a number at least 5 positions wider than the field: the width minus one
// digits before the point, the decimals after it, and an exponent.
std::string exponentForm(const Decimal& d, const Field& f) {
  const int before = std::max(f.integerWidth - 1, f.decimals == 0 ? 1 : 0);
  const int significant = before + f.decimals;
  std::string mantissa = d.digits.substr(0, std::min(d.digits.size(), std::size_t(significant)));
  int pointPos = d.pointPos;
  if (d.digits.size() > std::size_t(significant) &&
      d.digits[static_cast<std::size_t>(significant)] >= '5') {
    incrementDigits(mantissa);
    if (mantissa.size() > std::size_t(significant)) {
      mantissa.pop_back();
      ++pointPos;
    }
  }
  mantissa.append(std::size_t(significant) - mantissa.size(), '0');
  const int exponent = pointPos - before;
  std::string out = d.negative ? "-" : " ";
  out += mantissa.substr(0, std::size_t(before));
  if (f.hasPoint) out += "." + mantissa.substr(std::size_t(before));
  out += 'E';
  out += exponent < 0 ? '-' : '+';
  std::string e = std::to_string(std::abs(exponent));
  if (e.size() < 2) e.insert(e.begin(), '0');
  return out + e;
}

std::string renderField(const Decimal& d, const Field& f) {
  const std::string scaled = scaledRounded(d, f.decimals);
  const std::size_t split =
      scaled.size() > std::size_t(f.decimals) ? scaled.size() - std::size_t(f.decimals) : 0;
  std::string integerText = scaled.substr(0, split);
  std::string fraction = scaled.substr(split);
  fraction.insert(0, std::size_t(f.decimals) - fraction.size(), '0');
  if (f.thousands) integerText = withThousands(integerText);

  const int needed = static_cast<int>(integerText.size()) + (d.negative ? 1 : 0);
  const int overflow = needed - f.integerWidth;
  if (overflow >= 5) return "%" + exponentForm(d, f);

  std::string out;
  if (overflow > 0) {
    out = "%";
  } else {
    int blanks = f.integerWidth - needed;
    // A magnitude below 1 shows "0" rather than nothing, when there is room for it.
    if (integerText.empty() && blanks > 0) {
      integerText = "0";
      --blanks;
    }
    out.assign(std::size_t(blanks), ' ');
  }
  if (d.negative) out += '-';
  out += integerText;
  if (f.hasPoint) out += "." + fraction;
  return out;
}

std::string renderDecimal(std::string_view tpl, const Decimal& d) {
  const Field f = findField(tpl);
  std::string out(tpl.substr(0, f.begin));
  out += renderField(d, f);
  out += tpl.substr(f.end);
  return out;
}

}  // namespace

std::string NumberTemplate::render(std::string_view numberTemplate, float value) {
  if (!std::isfinite(value)) {
    // The trainer computes no infinity or NaN; should one come, it shows as an overflow.
    const Field f = findField(numberTemplate);
    std::string out(numberTemplate.substr(0, f.begin));
    out += std::isnan(value) ? "%NaN" : (value < 0 ? "%-Inf" : "%Inf");
    out += numberTemplate.substr(f.end);
    return out;
  }
  return renderDecimal(numberTemplate, decimalOf(value));
}

std::string NumberTemplate::render(std::string_view numberTemplate, std::int16_t value) {
  return renderDecimal(numberTemplate, decimalOf(value));
}
