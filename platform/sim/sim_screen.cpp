/*
 * Keeps two copies of the screen and a history of the differences between them. Drawing changes
 * drawn_ and marks its rows dirty; flush compares those rows with seen_, copies over the cells
 * that differ and appends them to changes_, with an entry in flushes_ saying when and how far the
 * list then reached. Past screens are rebuilt by replaying changes_ from a blank screen. Callers
 * number rows and columns from 1, the arrays from 0.
 */
#include "platform/sim/sim_screen.h"

#include <algorithm>
#include <ostream>
#include <stdexcept>

namespace {
void check(int row, int column) {
  if (row < 1 || row > 25 || column < 1 || column > 80)
    throw std::out_of_range("cell outside the 80x25 screen");
}

std::string trimmed(std::string text) {
  // For an all-blank text find_last_not_of gives npos, and npos + 1 wraps to 0, so everything is
  // erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}
}  // namespace

// Texts are kept as given: one with trailing blanks never equals a captured picture, whose rows
// are trimmed.
ScreenPicture ScreenPicture::of(std::initializer_list<std::pair<int, std::string>> rowTexts,
                                std::initializer_list<std::pair<int, std::string>> reverseMarks) {
  ScreenPicture picture;
  for (const auto& [row, text] : rowTexts) picture.rows.at(row - 1) = text;
  for (const auto& [row, marks] : reverseMarks) picture.reverse.at(row - 1) = marks;
  return picture;
}

void PrintTo(const ScreenPicture& picture, std::ostream* out) {
  *out << "\n";
  for (std::size_t r = 0; r < 25; ++r) {
    *out << (r < 9 ? " " : "") << r + 1 << "|" << picture.rows[r] << "\n";
    // This prefix is as wide as the row number and its bar, so the marks stand under their cells.
    if (!picture.reverse[r].empty()) *out << "  ^" << picture.reverse[r] << "\n";
  }
}

void SimScreen::putCell(int row, int column, std::uint8_t character, int foreground,
                        int background) {
  check(row, column);
  drawn_[row - 1][column - 1] = Cell{character, foreground, background};
  dirty_[row - 1] = true;
}

void SimScreen::scrollArea(int foreground, int background) {
  // Going downwards, each row is read before it is overwritten. Row 25 stays where it is.
  for (int r = 0; r < 23; ++r) drawn_[r] = drawn_[r + 1];
  drawn_[23].fill(Cell{' ', foreground, background});
  for (int r = 0; r < 24; ++r) dirty_[r] = true;
}

void SimScreen::placeCursor(int row, int column) {
  check(row, column);
  cursor_ = {row, column};
}

void SimScreen::setCursorShape(CursorShape shape) { shape_ = shape; }

void SimScreen::ringBell() { bells_.push_back(clock_.now()); }

void SimScreen::flush() {
  seenCursor_ = cursor_;
  seenShape_ = shape_;
  const std::size_t before = changes_.size();
  for (std::size_t r = 0; r < 25; ++r) {
    if (!dirty_[r]) continue;
    dirty_[r] = false;
    for (std::size_t c = 0; c < 80; ++c) {
      // A cell changed and put back between two flushes leaves no trace in the history.
      if (drawn_[r][c] == seen_[r][c]) continue;
      seen_[r][c] = drawn_[r][c];
      changes_.push_back(
          {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(c), drawn_[r][c]});
    }
  }
  // Flushes that change 3 cells and then 2 record the ends 3 and 5. One that only moves the cursor
  // records nothing.
  if (changes_.size() != before) flushes_.push_back({clock_.now(), changes_.size()});
}

const SimScreen::Cell& SimScreen::cell(int row, int column) const {
  check(row, column);
  return seen_[row - 1][column - 1];
}

std::string SimScreen::rowText(int row) const {
  check(row, 1);
  std::string text;
  for (const Cell& c : seen_[row - 1]) text += static_cast<char>(c.character);
  return text;
}

std::string SimScreen::trimmedRow(int row) const { return trimmed(rowText(row)); }

std::string SimScreen::reverseMarks(int row) const {
  check(row, 1);
  std::string marks;
  for (const Cell& c : seen_[row - 1])
    marks += (c.foreground == 0 && c.background == 7) ? '^' : ' ';
  return trimmed(marks);
}

ScreenPicture SimScreen::pictureOf(const Cells& cells) {
  ScreenPicture picture;
  for (std::size_t r = 0; r < 25; ++r) {
    for (const Cell& c : cells[r]) {
      picture.rows[r] += static_cast<char>(c.character);
      picture.reverse[r] += (c.foreground == 0 && c.background == 7) ? '^' : ' ';
    }
    picture.rows[r] = trimmed(picture.rows[r]);
    picture.reverse[r] = trimmed(picture.reverse[r]);
  }
  return picture;
}

ScreenPicture SimScreen::seen() const { return pictureOf(seen_); }

ScreenPicture SimScreen::seenAfter(std::size_t count) const {
  if (count > flushes_.size()) throw std::out_of_range("fewer changes seen than asked for");
  Cells cells{};
  // With ends 3 and 5, a count of 1 replays the first 3 changes and a count of 2 all 5.
  const std::size_t end = count == 0 ? 0 : flushes_[count - 1].changesEnd;
  for (std::size_t i = 0; i < end; ++i)
    cells[changes_[i].row][changes_[i].column] = changes_[i].cell;
  return pictureOf(cells);
}

ScreenPicture SimScreen::seenAt(Cycles t) const {
  // Finds the first flush later than t, so one made exactly at t is included. With flushes at 100
  // and 200, t = 150 gives a count of 1 and t = 99 the blank start.
  auto end = std::upper_bound(flushes_.begin(), flushes_.end(), t,
                              [](Cycles time, const Flush& f) { return time < f.at; });
  return seenAfter(static_cast<std::size_t>(end - flushes_.begin()));
}
