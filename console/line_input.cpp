#include "console/console.h"
#include "console/line_editor.h"

namespace {

// Keeps the screen in step with one line input's text. All writing goes through the
// console's character writing, so the text wraps at column 80 and scrolls like any output;
// the editor's start position is moved along when the screen scrolls under the text.
class LineView {
 public:
  LineView(Console& console, LineEditor& editor) : console_(console), editor_(editor) {}

  // Puts the console's cursor at a text index. Past a last character in column 80 the
  // cursor is left waiting after it (column 81), as the writing of that character left it,
  // so that the next character wraps, scrolling on row 24, instead of landing on row 25.
  void goTo(std::size_t index) {
    if (index > 0 && index >= shown_ && editor_.cellOf(index - 1).column == 80) {
      const ScreenPosition last = editor_.cellOf(index - 1);
      if (console_.column() == 81 && console_.row() == last.row) return;
      console_.moveCursor(last.row, last.column);
      console_.writeCharacter(static_cast<std::uint8_t>(editor_.text[index - 1]));
      return;
    }
    const ScreenPosition cell = editor_.cellOf(index);
    console_.moveCursor(cell.row, cell.column);
  }

  // Rewrites the text from its first character that differs from `before`, and blanks the
  // cells of characters removed from the end.
  void show(const std::string& before) {
    const std::string& text = editor_.text;
    std::size_t first = 0;
    while (first < before.size() && first < text.size() && before[first] == text[first]) ++first;
    if (first < text.size()) {
      goTo(first);
      for (std::size_t i = first; i < text.size(); ++i) {
        // A control code goes into the cell as it is: the screen shows its code page 437
        // symbol.
        console_.writeCharacter(static_cast<std::uint8_t>(text[i]));
        editor_.anchor(i, {console_.row(), console_.column() - 1});
      }
    }
    if (before.size() > text.size()) {
      goTo(text.size());
      for (std::size_t i = text.size(); i < before.size(); ++i) console_.writeCharacter(' ');
    }
    shown_ = text.size();
  }

 private:
  Console& console_;
  LineEditor& editor_;
  std::size_t shown_ = 0;  // characters of the text on the screen
};

// Shows the input cursor while a key is awaited and gives the cursor back to the visible
// flag however the editing ends.
struct InputCursor {
  Console& console;
  ~InputCursor() { console.restoreCursor(); }
};

// Edits one line at the cursor until Enter; returns with the cursor after the text.
std::string editLine(Console& console) {
  // A prompt that ended in column 80 leaves the cursor waiting: typing starts on the next row.
  if (console.column() > 80) console.lineEnd();
  LineEditor editor;
  editor.start = {console.row(), console.column()};
  LineView view(console, editor);
  InputCursor restore{console};
  for (;;) {
    view.goTo(editor.cursor);
    console.showInputCursor(editor.insert ? CursorShape::HalfBlock : CursorShape::Underline);
    const KeyPress press = console.waitKey();
    console.showInputCursor(CursorShape::Hidden);
    const std::string before = editor.text;
    bool accepted = true;
    switch (editKeyOf(press)) {
      case EditKey::Character:
        accepted = editor.type(press.charCode);
        break;
      case EditKey::Backspace:
        editor.backspace();
        break;
      case EditKey::Delete:
        editor.deleteUnderCursor();
        break;
      case EditKey::Left:
        editor.left();
        break;
      case EditKey::Right:
        accepted = editor.right();
        break;
      case EditKey::Home:
        editor.home();
        break;
      case EditKey::End:
        editor.end();
        break;
      case EditKey::WordLeft:
        editor.wordLeft();
        break;
      case EditKey::WordRight:
        editor.wordRight();
        break;
      case EditKey::EraseToEnd:
        editor.eraseToEnd();
        break;
      case EditKey::EraseAll:
        editor.eraseAll();
        break;
      case EditKey::ToggleInsert:
        editor.toggleInsert();
        break;
      case EditKey::Tab:
        accepted = editor.tab();
        break;
      case EditKey::InsertOff:
        editor.insert = false;
        break;
      case EditKey::Nothing:
        break;
      case EditKey::Refuse:
        accepted = false;
        break;
      case EditKey::Enter:
        // The line end that follows is made from the end of the text, so that a wrapped
        // text is never written over.
        view.goTo(editor.text.size());
        return editor.text;
      case EditKey::Interrupt:
        view.goTo(editor.text.size());
        throw LineInterrupted{};
    }
    view.show(before);
    if (!accepted) console.tones().beep();
  }
}

}  // namespace

std::string Console::readLine(std::string_view prompt, bool questionMark) {
  for (;;) {
    writeCharacters(prompt);
    if (questionMark) writeCharacters("? ");
    const std::string line = editLine(*this);
    lineEnd();
    if (auto item = parseLineItem(line)) return *item;
    lineEnd();
    writeText(redoText_);
    lineEnd();
  }
}
