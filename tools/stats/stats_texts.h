#pragma once

#include <array>

#include "exercise/exercise_texts.h"

// Every text of dovivod2-stats's panels in one language, one table per language as for the
// trainer's screen (UTF-8 here: the panels are drawn on the terminal as they are).
struct StatsTexts {
  // "Punteggio totale (" N " nominativi, 0 errori)"
  const char* scoreTitle;
  const char* scoreTitleEnd;
  const char* noCompleteSession;
  // The key under the bars: "Completo: " N " nominativi risposti con 0 errori ammessi"
  const char* scoreKey;
  const char* scoreKeyEnd;
  // The best error-free speed: the title in Unicode and in ASCII.
  const char* speedTitle;
  const char* speedTitleAscii;
  const char* noErrorFreeCallsign;
  const char* speedKey;  // the key under the line
  // "Calendario, 12 settimane fino al " DATE " (risposte al giorno)"
  const char* calendarTitle;
  const char* calendarTitleEnd;
  std::array<const char*, 7> weekdays;  // three letters each, Monday first
  std::array<const char*, 12> months;   // three letters each
  const char* daysInARow;
  // The key of the shades ends with "150 " and this.
  const char* calendarKeyMore;
  // "Caratteri alla prima ricezione (" N " nominativi)"
  const char* charactersTitle;
  const char* charactersTitleEnd;
  // The column heads over the character rows, each ending where its column ends.
  const char* charactersHead;
  const char* missing;
  const char* errorsByPosition;
  const char* withSlash;     // before the share of the callsigns with "/"
  const char* withoutSlash;  // before the share of the others
  const char* ofCharacters;  // "di", between the share and the count of characters
  const char* characters;    // "caratteri", after the count
  // The key under the characters: what the lower bound of the miss rate says.
  const char* charactersKey;
  // The characters by the fade they met, shown under history rows with the band's figures:
  // "Caratteri per affievolimento (" N " nominativi con le cifre della banda)"
  const char* fadeTitle;
  const char* fadeTitleEnd;
  const char* fadeCharacter;  // the head of the characters' column
  const char* fadeBelow;      // "sotto", before "-12 dB"
  const char* fadeAll;        // the row of every character together
  // The key under them: what the figure is, and what the counts are.
  const char* fadeKey;
  // "Esercizi: " N ", risposte: " N ", dal " DATE " al " DATE
  const char* sessions;
  const char* answers;
  const char* from;
  const char* to;
  const char* nothingRecorded;
};

const StatsTexts& statsTexts(Language language);
