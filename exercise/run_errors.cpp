#include <algorithm>
#include <cstdio>
#include <map>

#include "exercise/exercise.h"

std::string runErrorText(int number) {
  static const std::map<int, const char*> texts = {
      {5, "Chiamata di funzione non lecita"},
      {6, "Overflow"},
      {11, "Divisione per zero"},
      {13, "Mancata corrispondenza dei tipi"},
      {52, "Nome o numero di file errato"},
      {53, "File non trovato"},
      {57, "Errore di I/O su periferica"},
      {61, "Disco pieno"},
      {62, "Input oltre la fine del file"},
      {63, "Numero del record errato"},
      {64, "Nome del file errato"},
      {67, "Troppi file"},
      {70, "Permesso negato"},
      {71, "Disco non pronto"},
      {72, "Errore di supporto del disco"},
      {75, "Errore di accesso al percorso di ricerca del file"},
      {76, "Percorso di ricerca non trovato"},
  };
  auto text = texts.find(number);
  return text == texts.end() ? "Errore non visualizzabile" : text->second;
}

void Exercise::handleRunError(const RunError& error) {
  if (handlerBusy_) {
    // An error while the handler repairs: the report line, straight to the console. The code
    // location is the handler's own, offset by the error number, so reports can be told apart.
    char location[16];
    std::snprintf(location, sizeof location, "%04X:%04X", 0x1F2Cu,
                  0x0100u + 16u * static_cast<unsigned>(error.number() & 0xFF));
    console_.writeStraight("\r\n" + runErrorText(error.number()) +
                           " nel riga 0 del modulo DOVIVOD2 all'indirizzo " + location + "\r\n");
    endFatally(kExitError);
  }
  handlerBusy_ = true;
  console_.setColours(kNormalForeground, kNormalBackground);
  console_.writeText("Errore n.");
  console_.writeIntegerLine(static_cast<std::int16_t>(error.number()));
  for (std::string_view rest = error.detail(); !rest.empty();) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    console_.writeLine(rest.substr(0, end));
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  endNormally(kExitError);
}

void Exercise::endInterrupted() {
  console_.keyboard().discardWaiting();
  console_.writeStraight("*Interruzione*");
  endFatally(kExitInterrupted);
}

void Exercise::endSoundLost() {
  console_.setColours(kNormalForeground, kNormalBackground);
  console_.moveCursor(22, 2);
  console_.writeLine("Suono perso: il dispositivo audio non risponde. Esercizio terminato.");
  // Sound is only sent once the attempts have begun, when the settings hold the run's values.
  if (attempts > 0) {
    try {
      callsignFile_.close();
      SettingsFile(platform_.files, maxErrorsText)
          .save(tone, dotTicks, evaluation, bestEvaluation, maxSpeed, bestSpeed, totalScore,
                bestScore);
    } catch (const RunError& error) {
      handleRunError(error);
    }
  }
  endNormally(kExitError);
}

void Exercise::releaseAll() {
  clockDisplay_.disable();
  callsignFile_.close();
  tones_.stopAll();
}

void Exercise::endNormally(int status) {
  releaseAll();
  console_.setCursorVisible(true);
  exitProgram(status);
}

void Exercise::endFatally(int status) {
  releaseAll();
  if (platform_.process.consoleIsInteractive) {
    console_.writeStraight("\r\nPremere un tasto per tornare al sistema");
    console_.setCursorVisible(true);
    // A short pause, so that a key still held down from before is not taken for the answer.
    platform_.clock.sleepUntil(platform_.clock.now() + kCyclesPerSecond / 2);
    console_.keyboard().discardWaiting();
    console_.waitKey();
    console_.writeStraight("\r\n");
  }
  console_.setCursorVisible(true);
  exitProgram(status);
}
