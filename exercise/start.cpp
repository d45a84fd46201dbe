#include "exercise/exercise.h"
#include "exercise/number_from_text.h"
#include "text/upper_ascii.h"

namespace {

const char* const kIntroduction[] = {
    "Programma per trasmettere nominativi casuali tratti da PED versione 4,",
    "con adattamento automatico della velocit\x85 secondo gli errori inferiori",
    "a quanto scelto e con variazione del suono.",
    "dovivod2 per Linux: trasmissione Morse su scheda audio, schermo di terminale.",
    "Versione 0.1, dicembre 2026.",
    "Press enter to start",
};

const char* const kUsage[] = {
    "Devi  caricare  un  file  qualsiasi  tratto  da  PED",
    "versioni 4  e devi indicare il numero max di  errori",
    "affinch\x8a non diminuisca automaticamente la velocit\x85,",
    "separando  i  due  dati  con  una  virgola. Esempio:",
    "",
    "DOVIVOD2 C:\\PED.CW\\CQWPX.PED,3",
    "",
    "Quando il numero di errori \x8a 0 si ottiene un punteggio",
    "che tiene conto della velocit\x85 e della precisione.",
};

std::string trimmedBlanks(const std::string& text) {
  auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

void Exercise::start() {
  for (const char* line : kIntroduction) console_.writeLine(line);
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
    for (const char* line : kUsage) console_.writeLine(line);
    endNormally(kExitUsage);
  }
  // Linux file names tell case apart: the path is opened as typed.
  callsignPath = typed.substr(0, comma);
  maxErrorsText = trimmedBlanks(commandLineText.substr(comma + 1));
  maxErrors = numberFromText(commandLineText.substr(comma + 1));
}
