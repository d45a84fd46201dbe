#include "exercise/exercise.h"
#include "text/number_from_text.h"
#include "text/upper_ascii.h"

namespace {

std::string trimmedBlanks(const std::string& text) {
  auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

void Exercise::start() {
  for (const char* line : texts().introduction) console_.writeLine(line);
  waitForEnter();

  // The arguments form one command-line text, joined with single blanks as a shell splits
  // them; only leading blanks are dropped.
  std::string typed;
  for (const std::string& argument : platform_.process.arguments) {
    if (!typed.empty()) typed += ' ';
    typed += argument;
  }
  auto firstNonBlank = typed.find_first_not_of(' ');
  typed.erase(0, firstNonBlank == std::string::npos ? typed.size() : firstNonBlank);
  std::string commandLineText = toUpperAscii(typed);

  auto comma = commandLineText.find(',');
  if (commandLineText.empty() || comma == std::string::npos) {
    console_.clearScreen();
    for (const char* line : texts().usage) console_.writeLine(line);
    endNormally(kExitUsage);
  }
  // Linux file names tell case apart: the path is opened as typed.
  commandLine_.callsignPath = typed.substr(0, comma);
  commandLine_.maxErrorsText = trimmedBlanks(commandLineText.substr(comma + 1));
  commandLine_.maxErrors = numberFromText(commandLineText.substr(comma + 1));
}
