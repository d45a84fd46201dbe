#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/history/character_stats.h"
#include "tools/stats/history_sessions.h"
#include "tools/stats/stats_texts.h"

// How the panels are drawn: the columns of the terminal, and Unicode block elements and
// braille cells or plain ASCII.
struct PanelStyle {
  int width = 80;
  bool unicode = true;
  const StatsTexts* texts = &statsTexts(Language::kItalian);
};

// One bar per complete scored session: its date and time, the bar, the total score as the
// trainer shows it.
std::string scoreBars(const std::vector<SessionFigures>& sessions, const PanelStyle& style);
// The best error-free speed of each session as a line, oldest on the left.
std::string speedLine(const std::vector<SessionFigures>& sessions, const PanelStyle& style);
// The answers of each day of the 12 weeks up to `today` (days since 1970), Monday on top, and
// the run of days up to today, from the count of answers of each day.
std::string practiceCalendar(const std::map<std::int64_t, int>& answers, std::int64_t today,
                             const PanelStyle& style);
// The characters, weakest first, with their confusions and both Morse patterns; the errors by
// position; callsigns with "/" against the others; and where answers carry the band's
// figures, the characters' misses by the fade they met.
std::string characterPanel(const CharacterStats& stats, const PanelStyle& style);
