#include "platform/sim/sim_screen.h"

#include <stdexcept>

namespace {
void check(int row, int column) {
  if (row < 1 || row > 25 || column < 1 || column > 80)
    throw std::out_of_range("cell outside the 80x25 screen");
}
}  // namespace

void SimScreen::putCell(int row, int column, std::uint8_t character, int foreground,
                        int background) {
  check(row, column);
  cells_[row - 1][column - 1] = Cell{character, foreground, background};
}

void SimScreen::scrollArea(int foreground, int background) {
  for (int r = 0; r < 23; ++r) cells_[r] = cells_[r + 1];
  cells_[23].fill(Cell{' ', foreground, background});
}

void SimScreen::placeCursor(int row, int column) {
  check(row, column);
  cursor_ = {row, column};
}

void SimScreen::setCursorShape(CursorShape shape) { shape_ = shape; }

void SimScreen::ringBell() { bells_.push_back(clock_.now()); }

const SimScreen::Cell& SimScreen::cell(int row, int column) const {
  check(row, column);
  return cells_[row - 1][column - 1];
}

std::string SimScreen::rowText(int row) const {
  check(row, 1);
  std::string text;
  for (const Cell& c : cells_[row - 1]) text += static_cast<char>(c.character);
  return text;
}

std::string SimScreen::trimmedRow(int row) const {
  std::string text = rowText(row);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string SimScreen::reverseMarks(int row) const {
  check(row, 1);
  std::string marks;
  for (const Cell& c : cells_[row - 1])
    marks += (c.foreground == 0 && c.background == 7) ? '^' : ' ';
  marks.erase(marks.find_last_not_of(' ') + 1);
  return marks;
}
