#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/screen.h"
#include "platform/system_clock.h"

// The 25x80 cells with their colours, the cursor and its shape, and every bell, captured for
// assertions. Starts blank (light grey on black) with the cursor at row 1, column 1.
class SimScreen : public Screen {
 public:
  struct Cell {
    std::uint8_t character = ' ';
    int foreground = 7;
    int background = 0;
    friend bool operator==(const Cell&, const Cell&) = default;
  };

  explicit SimScreen(SystemClock& clock) : clock_(clock) {}

  void putCell(int row, int column, std::uint8_t character, int foreground,
               int background) override;
  void scrollArea(int foreground, int background) override;
  void placeCursor(int row, int column) override;
  void setCursorShape(CursorShape shape) override;
  void ringBell() override;
  ScreenPosition startPosition() override { return start_; }

  void setStartPosition(ScreenPosition p) { start_ = p; }
  const Cell& cell(int row, int column) const;
  // The 80 characters of a row.
  std::string rowText(int row) const;
  // The row without its trailing blanks.
  std::string trimmedRow(int row) const;
  // Characters in reverse colours (black on light grey) marked as '^', others as ' '.
  std::string reverseMarks(int row) const;
  ScreenPosition cursor() const { return cursor_; }
  CursorShape cursorShape() const { return shape_; }
  // The virtual time of every bell.
  const std::vector<Cycles>& bells() const { return bells_; }

 private:
  SystemClock& clock_;
  std::array<std::array<Cell, 80>, 25> cells_{};
  ScreenPosition cursor_{};
  ScreenPosition start_{};
  CursorShape shape_ = CursorShape::Underline;
  std::vector<Cycles> bells_;
};
