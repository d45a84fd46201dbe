#pragma once

#include <cstdint>

enum class CursorShape { Hidden, Underline, HalfBlock };

// Where a screen stood before the program drew on it.
struct ScreenPosition {
  int row = 1;     // 1 to 25
  int column = 1;  // 1 to 80
};

// The 80x25 text screen as cells of code page 437 characters with a foreground and a
// background colour of the 16-colour text palette. Rows and columns count from 1.
// What the operations draw becomes visible at the latest on flush(), which the console calls
// at the end of each of its own operations. Main thread only.
class Screen {
 public:
  virtual ~Screen() = default;
  virtual void putCell(int row, int column, std::uint8_t character, int foreground,
                       int background) = 0;
  // Moves rows 1 to 24 up by one (row 1 is lost) and blanks row 24 in the given colours;
  // row 25 stays as it is.
  virtual void scrollArea(int foreground, int background) = 0;
  virtual void placeCursor(int row, int column) = 0;
  virtual void setCursorShape(CursorShape shape) = 0;
  // Sounds the console's bell (the control character 7 on the console output).
  virtual void ringBell() = 0;
  // Makes everything drawn so far visible, the cursor included.
  virtual void flush() {}
  // Where the platform's cursor stood when the program started.
  virtual ScreenPosition startPosition() = 0;
};
