#include "tools/stats/stats_panels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>

#include "console/number_template.h"
#include "morse/morse_table.h"
#include "platform/linux/utf8_encoding.h"

namespace {

// The trainer's own rendering of the total score, without its label.
std::string scoreText(float score) {
  std::string text = NumberTemplate::render("#######,", score);
  return text;
}

std::string percent(double rate) {
  char text[16];
  std::snprintf(text, sizeof text, "%5.1f%%", rate * 100);
  return text;
}

// A bar of `eighths` eighths of a cell.
std::string bar(int eighths, const PanelStyle& style) {
  static const char* const kEighths[] = {"", "▏", "▎", "▍", "▌", "▋", "▊", "▉"};
  if (!style.unicode) return std::string(static_cast<std::size_t>((eighths + 4) / 8), '#');
  std::string text;
  for (int i = 0; i < eighths / 8; ++i) text += "█";
  return text + kEighths[eighths % 8];
}

// The number of terminal columns of a UTF-8 text (every character one column here).
std::size_t columns(const std::string& text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

std::string padded(const std::string& text, std::size_t width) {
  std::size_t used = columns(text);
  return used >= width ? text : text + std::string(width - used, ' ');
}

// Cuts a UTF-8 text to `width` columns.
std::string cut(const std::string& text, std::size_t width) {
  std::size_t used = 0, i = 0;
  for (; i < text.size(); ++i) {
    if ((text[i] & 0xC0) != 0x80) {
      if (used == width) break;
      ++used;
    }
  }
  return text.substr(0, i);
}

// A key line under a panel: its pieces joined by `gap`, carried over to further lines
// between pieces where the whole would be wider than `width`.
std::string keyLines(const std::vector<std::string>& pieces, const std::string& gap, int width) {
  std::string text, line;
  for (const std::string& piece : pieces) {
    if (!line.empty() && columns(line + gap + piece) > static_cast<std::size_t>(width)) {
      text += line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : gap) + piece;
  }
  return text + line + "\n";
}

// A key line of words, carried over between words.
std::string keyLine(const std::string& words, int width) {
  std::vector<std::string> pieces;
  for (std::size_t start = 0; start < words.size();) {
    std::size_t end = std::min(words.find(' ', start), words.size());
    pieces.push_back(words.substr(start, end - start));
    start = end + 1;
  }
  return keyLines(pieces, " ", width);
}

// A character of a callsign as the panels show it: a byte outside printable ASCII as \xHH.
std::string shownCharacter(char c) {
  auto byte = static_cast<unsigned char>(c);
  if (byte < 0x20 || byte >= 0x7F) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", byte);
    return std::string(hex);
  }
  return std::string(1, c);
}

std::string sessionLabel(const SessionFigures& f) {
  // "YYYY-MM-DD hh:mm" of "YYYY-MM-DDThh:mm:ssZ"
  std::string label = f.start.substr(0, 16);
  if (label.size() > 10) label[10] = ' ';
  return label;
}

}  // namespace

std::string scoreBars(const std::vector<SessionFigures>& sessions, const PanelStyle& style) {
  std::vector<const SessionFigures*> shown;
  for (const SessionFigures& f : sessions)
    if (f.scored && f.complete) shown.push_back(&f);
  const StatsTexts& t = *style.texts;
  std::string text = t.scoreTitle + std::to_string(kScoredAttempts) + t.scoreTitleEnd + "\n";
  const std::string key =
      keyLine(t.scoreKey + std::to_string(kScoredAttempts) + t.scoreKeyEnd, style.width);
  if (shown.empty()) return text + "  " + t.noCompleteSession + "\n" + key;
  float top = 0;
  for (const SessionFigures* f : shown) top = std::max(top, f->totalScore);
  const int label = 16, value = 8;
  const int cells = std::max(1, style.width - label - value - 2);
  for (const SessionFigures* f : shown) {
    int eighths =
        top > 0
            ? static_cast<int>(std::lround(static_cast<double>(f->totalScore / top) * cells * 8))
            : 0;
    text += sessionLabel(*f) + " " + padded(bar(eighths, style), static_cast<std::size_t>(cells)) +
            " " + scoreText(f->totalScore) + "\n";
  }
  return text + key;
}

namespace {

// The speeds drawn from left to right: few sessions are spread out, up to 8 dot columns
// apart, the line drawn straight between them, within `room` dot columns.
std::vector<float> spreadOut(const std::vector<float>& speeds, std::size_t room) {
  const std::size_t step =
      speeds.size() < 2 ? 1 : std::clamp<std::size_t>((room - 1) / (speeds.size() - 1), 1, 8);
  std::vector<float> points;
  for (std::size_t i = 0; i + 1 < speeds.size(); ++i)
    for (std::size_t k = 0; k < step; ++k)
      points.push_back(speeds[i] + (speeds[i + 1] - speeds[i]) * static_cast<float>(k) /
                                       static_cast<float>(step));
  points.push_back(speeds.back());
  return points;
}

// The dots of the line through `points` at the heights `level` gives (0 at the bottom), in
// `dotRows` rows of `columns` dot columns (indexed [row][column], row 0 at the bottom); each
// dot column is joined to the one before it so that the line is whole.
template <typename Level>
std::vector<std::vector<bool>> dotsOf(const std::vector<float>& points, int dotRows,
                                      std::size_t columns, Level level) {
  std::vector<std::vector<bool>> dot(static_cast<std::size_t>(dotRows),
                                     std::vector<bool>(columns, false));
  for (std::size_t x = 0; x < points.size(); ++x) {
    int y = level(points[x]);
    int from = x > 0 ? level(points[x - 1]) : y;
    // Down to (or up to) the row next to the point before, which its own column holds.
    int lo = from > y ? y : from < y ? from + 1 : y;
    int hi = from > y ? from - 1 : y;
    for (int k = lo; k <= hi; ++k) dot[static_cast<std::size_t>(k)][x] = true;
  }
  return dot;
}

// Cell `cell` of text row `row` (from the top) of `dot`: a Braille character of its 2 x 4
// dots, a blank for none.
std::string brailleCell(const std::vector<std::vector<bool>>& dot, int row, std::size_t cell) {
  // Braille dots of a cell: left column 1, 2, 3, 7 from the top, right column 4, 5, 6, 8.
  static const int kLeft[] = {0x01, 0x02, 0x04, 0x40}, kRight[] = {0x08, 0x10, 0x20, 0x80};
  const int dotRows = static_cast<int>(dot.size());
  int bits = 0;
  for (int sub = 0; sub < 4; ++sub) {
    const auto y = static_cast<std::size_t>(dotRows - 1 - (row * 4 + sub));
    if (dot[y][cell * 2]) bits |= kLeft[sub];
    if (dot[y][cell * 2 + 1]) bits |= kRight[sub];
  }
  if (bits == 0) return " ";
  std::string text;
  appendUtf8(text, 0x2800 + static_cast<char32_t>(bits));
  return text;
}

}  // namespace

std::string speedLine(const std::vector<SessionFigures>& sessions, const PanelStyle& style) {
  std::vector<float> speeds;
  for (const SessionFigures& f : sessions) speeds.push_back(f.maxSpeed);
  const StatsTexts& t = *style.texts;
  std::string text = std::string(style.unicode ? t.speedTitle : t.speedTitleAscii) + "\n";
  if (speeds.empty() || *std::max_element(speeds.begin(), speeds.end()) <= 0)
    return text + "  " + t.noErrorFreeCallsign + "\n" + keyLine(t.speedKey, style.width);
  const int axis = 5;  // "  120 " in front of the rows
  const int cellColumns = std::max(1, style.width - axis - 1);
  const int perCell = style.unicode ? 2 : 1;  // points side by side in one cell
  const int cellRows = style.unicode ? 4 : 8;
  const int dotRows = cellRows * (style.unicode ? 4 : 1);
  const std::size_t room = static_cast<std::size_t>(cellColumns * perCell);
  if (speeds.size() > room) speeds.erase(speeds.begin(), speeds.end() - static_cast<long>(room));
  const float high = *std::max_element(speeds.begin(), speeds.end());
  const float low = *std::min_element(speeds.begin(), speeds.end());
  auto level = [&](float v) {  // 0 at the bottom
    if (high == low) return dotRows / 2;
    return static_cast<int>(
        std::lround(static_cast<double>((v - low) / (high - low)) * (dotRows - 1)));
  };

  const std::vector<float> points = spreadOut(speeds, room);
  const std::size_t used = (points.size() + perCell - 1) / perCell;
  const std::vector<std::vector<bool>> dot = dotsOf(points, dotRows, used * perCell, level);
  for (int row = 0; row < cellRows; ++row) {
    char label[16];
    if (row == 0)
      std::snprintf(label, sizeof label, "%*.0f ", axis - 1, static_cast<double>(high));
    else if (row == cellRows - 1 && low != high)
      std::snprintf(label, sizeof label, "%*.0f ", axis - 1, static_cast<double>(low));
    else
      std::snprintf(label, sizeof label, "%*s", axis, "");
    text += label;
    for (std::size_t cell = 0; cell < used; ++cell) {
      if (style.unicode)
        text += brailleCell(dot, row, cell);
      else
        text += dot[static_cast<std::size_t>(dotRows - 1 - row)][cell] ? '*' : ' ';
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    text += "\n";
  }
  const std::string first = sessions[sessions.size() - speeds.size()].start.substr(0, 10);
  const std::string last = sessions.back().start.substr(0, 10);
  const std::size_t span = std::max<std::size_t>(used, first.size() + last.size() + 1);
  text += std::string(axis, ' ') + first +
          (speeds.size() > 1 ? std::string(span - first.size() - last.size(), ' ') + last : "") +
          "\n";
  return text + keyLine(t.speedKey, style.width);
}

std::string practiceCalendar(const std::map<std::int64_t, int>& answers, std::int64_t today,
                             const PanelStyle& style) {
  // 1970-01-01 was a Thursday: day d is weekday (d + 3) mod 7 with Monday 0.
  auto weekday = [](std::int64_t d) { return ((d + 3) % 7 + 7) % 7; };
  const std::int64_t firstMonday = today - weekday(today) - 7 * 11;

  const StatsTexts& t = *style.texts;
  static const char* const kShadeUtf8[] = {"·", "░", "▒", "▓", "█"};
  static const char kShadeAscii[] = {'.', '-', '+', '*', '#'};
  // The fewest answers of a day that each shade after the first stands for.
  static const int kShadeFrom[] = {1, 25, 75, 150};
  auto shade = [](int n) {
    int level = 0;
    while (level < 4 && n >= kShadeFrom[level]) ++level;
    return level;
  };
  auto shadeText = [&](int level) {
    return style.unicode ? std::string(kShadeUtf8[level]) : std::string(1, kShadeAscii[level]);
  };

  std::string text = t.calendarTitle + dateTextOfDay(today) + t.calendarTitleEnd + "\n";
  // Each month's name over the week in which it begins (up to today); the first week shows
  // its own month unless one begins in the week after it, where the names would overlap.
  auto monthStartingIn = [&](int week) -> const char* {
    for (int wd = 0; wd < 7; ++wd) {
      const std::int64_t day = firstMonday + week * 7 + wd;
      const std::string date = dateTextOfDay(day);
      if (day <= today && date.substr(8) == "01")
        return t.months[std::stoul(date.substr(5, 2)) - 1];
    }
    return nullptr;
  };
  std::string months(4 + 12 * 2, ' ');
  for (int week = 0; week < 12; ++week) {
    const char* name = monthStartingIn(week);
    if (week == 0 && !name && !monthStartingIn(1))
      name = t.months[std::stoul(dateTextOfDay(firstMonday).substr(5, 2)) - 1];
    if (name) months.replace(static_cast<std::size_t>(4 + week * 2), 3, name);
  }
  while (!months.empty() && months.back() == ' ') months.pop_back();
  text += months + "\n";
  for (int wd = 0; wd < 7; ++wd) {
    std::string line = std::string(t.weekdays[static_cast<std::size_t>(wd)]) + " ";
    for (int week = 0; week < 12; ++week) {
      const std::int64_t day = firstMonday + week * 7 + wd;
      if (day > today) break;
      auto found = answers.find(day);
      line += shadeText(shade(found == answers.end() ? 0 : found->second)) + " ";
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    text += line + "\n";
  }
  // The run ends today, or yesterday when today has no practice yet.
  std::int64_t day = answers.count(today) ? today : today - 1;
  int run = 0;
  while (answers.count(day)) ++run, --day;
  text += t.daysInARow + std::to_string(run) + "\n";
  // The key: "· 0  ░ 1-24  ▒ 25-74  ▓ 75-149  █ 150 or more".
  std::vector<std::string> key = {shadeText(0) + " 0"};
  for (int level = 1; level < 4; ++level)
    key.push_back(shadeText(level) + " " + std::to_string(kShadeFrom[level - 1]) + "-" +
                  std::to_string(kShadeFrom[level] - 1));
  key.push_back(shadeText(4) + " " + std::to_string(kShadeFrom[3]) + " " + t.calendarKeyMore);
  return text + keyLines(key, "  ", style.width);
}

namespace {

// The characters by the fade they met, in the order of the characters' list, with every
// character together last: missed over sent and the rate in each class, so that 1 in 2 is
// not read as a rate of much.
std::string fadePanel(const CharacterStats& stats, const PanelStyle& style) {
  const StatsTexts& t = *style.texts;
  const std::string to = style.unicode ? "…" : "..";
  const std::string heads[kFadeClasses] = {"0" + to + "-6 dB", "-6" + to + "-12 dB",
                                           std::string(t.fadeBelow) + " -12 dB"};
  constexpr std::size_t kLabel = 6, kCount = 9, kCell = 1 + kCount + 1 + 6;
  std::string text = t.fadeTitle + std::to_string(stats.answersWithFades) + t.fadeTitleEnd + "\n";
  std::string head = padded(t.fadeCharacter, kLabel);
  for (const std::string& h : heads) head += std::string(kCell - columns(h), ' ') + h;
  text += head + "\n";
  auto row = [&](const std::string& label, const std::array<MissCount, kFadeClasses>& fades) {
    std::string line = " " + padded(label, kLabel - 1);
    for (const MissCount& m : fades) {
      const std::string count =
          m.sent ? std::to_string(m.missed) + "/" + std::to_string(m.sent) : "-";
      line += std::string(1 + kCount - std::min(kCount, count.size()), ' ') + count + " " +
              (m.sent ? percent(m.rate()) : std::string(6, ' '));
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return cut(line, static_cast<std::size_t>(std::max(style.width, 40))) + "\n";
  };
  for (const CharacterRecord& r : stats.ranked()) {
    const bool met = std::any_of(r.byFade.begin(), r.byFade.end(),
                                 [](const MissCount& m) { return m.sent > 0; });
    if (met) text += row(shownCharacter(r.character), r.byFade);
  }
  text += row(t.fadeAll, stats.byFade);
  return text + keyLine(t.fadeKey, style.width);
}

}  // namespace

std::string characterPanel(const CharacterStats& stats, const PanelStyle& style) {
  MorseTable table;
  table.load();
  auto pattern = [&](char c) {
    std::string_view p = table.patternFor(c);
    return p.empty() || p == "n" ? std::string("?") : std::string(p);
  };
  const auto shown = shownCharacter;

  const StatsTexts& t = *style.texts;
  std::string text =
      t.charactersTitle + std::to_string(stats.answers) + t.charactersTitleEnd + "\n";
  text += std::string(t.charactersHead) + "\n";
  const auto width = static_cast<std::size_t>(std::max(style.width, 40));
  for (const CharacterRecord& r : stats.ranked()) {
    char head[80];
    std::snprintf(head, sizeof head, " %-2s %-8s %7d %6d %s %s  ", shown(r.character).c_str(),
                  pattern(r.character).c_str(), r.sent, r.missed, percent(r.missRate()).c_str(),
                  percent(r.missLowerBound()).c_str());
    std::vector<std::pair<int, char>> confusions;
    for (const auto& [typed, count] : r.confusions) confusions.emplace_back(count, typed);
    std::stable_sort(confusions.begin(), confusions.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::string list;
    for (std::size_t k = 0; k < confusions.size() && k < 3; ++k) {
      auto [count, typed] = confusions[k];
      if (!list.empty()) list += ", ";
      list += typed == '\0' ? t.missing : shown(typed) + " " + pattern(typed);
      list += " (" + std::to_string(count) + ")";
    }
    std::string line = std::string(head) + list;
    while (!line.empty() && line.back() == ' ') line.pop_back();
    text += cut(line, width) + "\n";
  }

  std::string line = t.errorsByPosition;
  for (std::size_t k = 0; k < stats.byPosition.size(); ++k) {
    std::string item = " " + std::to_string(k + 1) + ":" + percent(stats.byPosition[k].rate());
    if (columns(line + item) > width) {
      text += line + "\n";
      line = std::string(columns(t.errorsByPosition), ' ');
    }
    line += item;
  }
  text += line + "\n";
  auto group = [&t](const char* name, const MissCount& m) {
    std::string rate = percent(m.rate());
    return std::string(name) + " " + rate.substr(rate.find_first_not_of(' ')) + " " +
           t.ofCharacters + " " + std::to_string(m.sent) + " " + t.characters;
  };
  text +=
      group(t.withSlash, stats.withSlash) + "; " + group(t.withoutSlash, stats.withoutSlash) + "\n";
  text += keyLine(t.charactersKey, style.width);
  if (stats.answersWithFades > 0) text += "\n" + fadePanel(stats, style);
  return text;
}
