/*
 * Turns key presses into editing actions, applies edits to a line held in memory, and takes the
 * one item out of a finished line. Nothing is drawn here: cellOf tells on which screen cell a
 * character stands, counted from start, and anchor sets start anew from a known cell. The methods
 * keep the cursor between 0 and the length of the text, which inserting and erasing rely on.
 * Typing and moving right stop at kMaxLength and report it with false.
 */
#include "console/line_editor.h"

#include "console/scan_codes.h"
#include "platform/key_codes.h"

namespace {

bool isWordCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool isLeadingSpace(char c) { return c == ' ' || c == '\t' || c == '\n'; }

EditKey scanKeyOf(std::uint8_t scan) {
  switch (scan) {
    case 0:
      return EditKey::Interrupt;  // Ctrl+Break
    case key::kLeft:
      return EditKey::Left;
    case key::kRight:
      return EditKey::Right;
    case key::kHome:
      return EditKey::Home;
    case key::kEnd:
      return EditKey::End;
    case key::kCtrlLeft:
      return EditKey::WordLeft;
    case key::kCtrlRight:
      return EditKey::WordRight;
    case key::kCtrlEnd:
      return EditKey::EraseToEnd;
    case key::kIns:
      return EditKey::ToggleInsert;
    case key::kDel:
      return EditKey::Delete;
    default:
      break;
  }
  // Known to the key poll but not to the editor: they beep.
  return scanCodeClass(scan) == ScanCodeClass::kRefusedInLine ? EditKey::Refuse : EditKey::Nothing;
}

}  // namespace

EditKey editKeyOf(KeyPress press) {
  // Asked first, because a press such as 224 with scan code 72 carries a character code and is
  // still a key without a character.
  if (isWithoutCharacter(press)) return scanKeyOf(press.scanCode);
  switch (press.charCode) {
    case 2:
      return EditKey::WordLeft;  // Ctrl+B
    case key::kCtrlC:
      return EditKey::Interrupt;
    case 5:
      return EditKey::EraseToEnd;  // Ctrl+E
    case 6:
      return EditKey::WordRight;  // Ctrl+F
    case 7:
      return EditKey::Refuse;  // Ctrl+G
    case key::kBackspace:
      return EditKey::Backspace;
    case key::kTab:
      return EditKey::Tab;
    case key::kCtrlJ:
      return EditKey::InsertOff;
    case 11:
      return EditKey::Home;  // Ctrl+K
    case 12:
      return EditKey::Refuse;  // Ctrl+L
    case key::kEnter:
      return EditKey::Enter;
    case 14:
      return EditKey::End;  // Ctrl+N
    case 18:
      return EditKey::ToggleInsert;  // Ctrl+R
    case 20:
      return EditKey::Nothing;  // Ctrl+T: the trainer has no key labels to show
    case 21:
      return EditKey::EraseAll;  // Ctrl+U
    case key::kEsc:
      return EditKey::EraseAll;
    case 28:
      return EditKey::Right;  // Ctrl+backslash
    case 29:
      return EditKey::Left;  // Ctrl+]
    case 30:
    case 31:
      return EditKey::Refuse;  // Ctrl+6, Ctrl+-: no letters
    default:
      return EditKey::Character;
  }
}

bool LineEditor::type(std::uint8_t c) {
  const char ch = static_cast<char>(c);
  // Overwriting keeps the length, so it works even in a full line; inserting, or typing at the
  // end, needs room.
  if (!insert && cursor < text.size()) {
    text[cursor++] = ch;
    return true;
  }
  if (text.size() >= kMaxLength) return false;
  text.insert(cursor++, 1, ch);
  return true;
}

void LineEditor::backspace() {
  if (cursor > 0) {
    text.erase(--cursor, 1);
  } else if (!text.empty()) {
    // At the start of the line the first character goes instead, and the cursor stays at 0.
    text.erase(0, 1);
  }
}

void LineEditor::deleteUnderCursor() {
  if (cursor < text.size()) text.erase(cursor, 1);
}

void LineEditor::left() {
  insert = false;
  if (cursor > 0) --cursor;
}

bool LineEditor::right() {
  insert = false;
  // At the end a blank is added to step over, so moving right can lengthen the line.
  if (cursor == text.size()) {
    if (text.size() >= kMaxLength) return false;
    text += ' ';
  }
  ++cursor;
  return true;
}

void LineEditor::home() {
  insert = false;
  cursor = 0;
}

void LineEditor::end() {
  insert = false;
  cursor = text.size();
}

void LineEditor::wordLeft() {
  // Skips separators, then the word before them: in "ab, cd" the cursor goes from 6 to 4, and the
  // next time to 0.
  insert = false;
  while (cursor > 0 && !isWordCharacter(text[cursor - 1])) --cursor;
  while (cursor > 0 && isWordCharacter(text[cursor - 1])) --cursor;
}

void LineEditor::wordRight() {
  insert = false;
  while (cursor < text.size() && isWordCharacter(text[cursor])) ++cursor;
  while (cursor < text.size() && !isWordCharacter(text[cursor])) ++cursor;
}

void LineEditor::eraseToEnd() {
  insert = false;
  text.erase(cursor);
}

void LineEditor::eraseAll() {
  insert = false;
  text.clear();
  cursor = 0;
}

bool LineEditor::tab() {
  // Stops count from the start of the line, not the screen's edge: at 5 it types 3 blanks, at 8 a
  // full 8. When the line fills up, the blanks already typed stay.
  const std::size_t blanks = 8 - cursor % 8;
  for (std::size_t i = 0; i < blanks; ++i)
    if (!type(' ')) return false;
  return true;
}

ScreenPosition LineEditor::cellOf(std::size_t index) const {
  // Start at row 1, column 75 and index 10 give 74 + 10 = 84, which is row 2, column 5.
  const long linear = (start.row - 1) * 80L + (start.column - 1) + static_cast<long>(index);
  // Floor division: the start row may lie above row 1 after scrolling.
  long row = linear >= 0 ? linear / 80 : (linear - 79) / 80;
  return {static_cast<int>(row + 1), static_cast<int>(linear - row * 80 + 1)};
}

void LineEditor::anchor(std::size_t index, ScreenPosition cell) {
  // The inverse of cellOf: index 10 on row 1, column 1 gives -10, so start becomes row 0, column
  // 71.
  const long linear = (cell.row - 1) * 80L + (cell.column - 1) - static_cast<long>(index);
  long row = linear >= 0 ? linear / 80 : (linear - 79) / 80;
  start = {static_cast<int>(row + 1), static_cast<int>(linear - row * 80 + 1)};
}

std::optional<std::string> parseLineItem(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && isLeadingSpace(line[i])) ++i;
  if (i < line.size() && line[i] == '"') {
    const std::size_t close = line.find('"', i + 1);
    // Without a closing quote the rest of the line is the item, commas and blanks included.
    if (close == std::string_view::npos) return std::string(line.substr(i + 1));
    std::size_t after = close + 1;
    while (after < line.size() && isLeadingSpace(line[after])) ++after;
    if (after != line.size()) return std::nullopt;
    return std::string(line.substr(i + 1, close - i - 1));
  }
  if (line.find(',', i) != std::string_view::npos) return std::nullopt;
  std::string item(line.substr(i));
  // For an empty item the search gives npos, and npos + 1 wraps to 0, so the erase still starts at
  // a valid place.
  item.erase(item.find_last_not_of(' ') + 1);
  return item;
}
