#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "platform/screen.h"
#include "platform/system_clock.h"

// A whole screen as the user sees it: the 25 rows without their trailing blanks, and for
// each row its cells in reverse colours (black on light grey) marked as '^', others as ' ',
// trailing blanks dropped. Compared whole, so a stray write on any row shows.
struct ScreenPicture {
  std::array<std::string, 25> rows;
  std::array<std::string, 25> reverse;
  friend bool operator==(const ScreenPicture&, const ScreenPicture&) = default;

  // A picture with the given rows (numbered from 1) and blank rows elsewhere, and reverse
  // marks on the rows given in `reverseMarks`.
  static ScreenPicture of(std::initializer_list<std::pair<int, std::string>> rowTexts,
                          std::initializer_list<std::pair<int, std::string>> reverseMarks = {});
};
// The picture row by row with the row numbers, for the failure messages of tests.
void PrintTo(const ScreenPicture& picture, std::ostream* out);

// The 25x80 cells with their colours, the cursor and its shape, and every bell, captured for
// assertions. Starts blank (light grey on black) with the cursor at row 1, column 1.
//
// Like a terminal, it shows what was drawn only when flushed: the accessors below report
// the screen as of the last flush(), and every flush that changed a cell is kept (as the
// cells it changed), so a test can look at the screen as it was seen at any earlier moment.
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
  void flush() override;
  ScreenPosition startPosition() override { return start_; }

  void setStartPosition(ScreenPosition p) { start_ = p; }

  // --- What is seen: the screen as of the last flush ---
  const Cell& cell(int row, int column) const;
  // The 80 characters of a row.
  std::string rowText(int row) const;
  // The row without its trailing blanks.
  std::string trimmedRow(int row) const;
  // Characters in reverse colours (black on light grey) marked as '^', others as ' '.
  std::string reverseMarks(int row) const;
  ScreenPosition cursor() const { return seenCursor_; }
  CursorShape cursorShape() const { return seenShape_; }
  ScreenPicture seen() const;

  // --- The history of what was seen ---
  // The flushes so far that changed at least one cell.
  std::size_t changes() const { return flushes_.size(); }
  // The screen as seen after the first `count` of those changes (0: the blank start).
  ScreenPicture seenAfter(std::size_t count) const;
  // The screen as seen at virtual time t, after every change made by then.
  ScreenPicture seenAt(Cycles t) const;

  // The virtual time of every bell.
  const std::vector<Cycles>& bells() const { return bells_; }

 private:
  using Cells = std::array<std::array<Cell, 80>, 25>;
  struct CellChange {
    std::uint8_t row;  // from 0
    std::uint8_t column;
    Cell cell;
  };
  struct Flush {
    Cycles at;
    std::size_t changesEnd;  // into changes_
  };
  static ScreenPicture pictureOf(const Cells& cells);

  SystemClock& clock_;
  Cells drawn_{};
  Cells seen_{};
  std::array<bool, 25> dirty_{};  // rows drawn on since the last flush
  ScreenPosition cursor_{};
  ScreenPosition seenCursor_{};
  CursorShape shape_ = CursorShape::Underline;
  CursorShape seenShape_ = CursorShape::Underline;
  ScreenPosition start_{};
  std::vector<CellChange> changes_;
  std::vector<Flush> flushes_;
  std::vector<Cycles> bells_;
};
