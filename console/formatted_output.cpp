#include "console/console.h"
#include "console/number_template.h"

// Formatted numbers go out character by character with no fit rule: a text that reaches past
// column 80 simply goes on at column 1 of the next row.

void Console::writeFormatted(std::string_view numberTemplate, float value) {
  writeCharacters(NumberTemplate::render(numberTemplate, value));
}

void Console::writeFormatted(std::string_view numberTemplate, std::int16_t value) {
  writeCharacters(NumberTemplate::render(numberTemplate, value));
}

void Console::writeFormattedLine(std::string_view numberTemplate, float value) {
  writeFormatted(numberTemplate, value);
  lineEnd();
}

void Console::writeFormattedLine(std::string_view numberTemplate, std::int16_t value) {
  writeFormatted(numberTemplate, value);
  lineEnd();
}
