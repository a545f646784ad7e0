#include "input/prompted_input.h"

#include <optional>
#include <utility>
#include <variant>

#include "charset/control_codes.h"
#include "input/line_editor.h"
#include "input/line_field.h"
#include "numbers/number_parse.h"
#include "runtime/program_end.h"
#include "runtime/run_time_error.h"

namespace keldrane {
namespace {

std::size_t skipBlanks(const Text& line, std::size_t index) {
  while (index < line.size() && isBlank(static_cast<unsigned char>(line[index]))) ++index;
  return index;
}

bool isInsertKey(KeyPress key) {
  return (key.character == 0 || key.character == 0xE0) && key.scanCode == ScanCode::insert;
}

ItemReading accepted(InputValue value) {
  return ItemReading{std::move(value), std::nullopt};
}
ItemReading refused(std::optional<int> errorNumber = std::nullopt) {
  return ItemReading{std::nullopt, errorNumber};
}

// The number's run-time errors are handed to the reader here instead of
// ending the program.
ItemReading readSingle(const Text& line) {
  try {
    ParsedNumber number = parseNumber(line, skipBlanks(line, 0), NumberTarget::single);
    if (skipBlanks(line, number.end) != line.size()) return refused();
    return accepted(number.asSingle());
  } catch (const RunTimeError& error) {
    return refused(error.number());
  }
}

ItemReading readQuotedText(const Text& line, std::size_t openingQuote) {
  std::size_t closingQuote = line.find('"', openingQuote + 1);
  if (closingQuote == Text::npos) return accepted(line.substr(openingQuote + 1));
  Text text = line.substr(openingQuote + 1, closingQuote - openingQuote - 1);
  if (skipBlanks(line, closingQuote + 1) != line.size()) return refused();
  return accepted(std::move(text));
}

ItemReading readText(const Text& line) {
  std::size_t start = skipBlanks(line, 0);
  if (start < line.size() && line[start] == '"') return readQuotedText(line, start);
  std::size_t comma = line.find(',', start);
  // A comma would start a second item, which no prompt asks for.
  if (comma != Text::npos) return refused();
  std::size_t last = line.find_last_not_of(' ');
  if (last == Text::npos || last < start) return accepted(Text{});
  return accepted(line.substr(start, last + 1 - start));
}

void showRefusal(TextScreen& screen, std::optional<int> errorNumber) {
  screen.newLine();
  if (errorNumber) {
    screen.writeText(errorMessage(*errorNumber));
    screen.newLine();
  }
  screen.writeText("Redo from start");
  screen.newLine();
}

// One run of the line editor: keys in, the line shown in its field. The
// handling of each key, from its arrival to the next wait, is one screen
// update: what it changes reaches the console in one paint.
class LineEditSession {
 public:
  explicit LineEditSession(InputConsole& console)
      : console_(&console),
        screen_(&console.screen()),
        keyboard_(&console.keyboard()),
        byteStream_(console.keyboard().isByteStream()),
        field_(console.screen()) {}

  Text run() {
    for (;;) {
      std::optional<KeyPress> key = nextKey();
      if (!key) endOfInput();
      KeyMeaning meaning = meaningOf(*key, byteStream_);
      EditOutcome outcome =
          meaning.action == EditAction::type ? editor_.type(key->character) : editor_.edit(meaning);
      showOutcome(outcome);
      switch (outcome.signal) {
        case EditSignal::none:
          break;
        case EditSignal::toggleKeyLabels:
          screen_->toggleKeyLabels();
          break;
        case EditSignal::finish:
          return finish();
        case EditSignal::breakInput:
          breakInput();
      }
    }
  }

 private:
  void showOutcome(EditOutcome outcome) {
    if (outcome.bell) screen_->putChar(kBell);
    field_.show(editor_.line(), editor_.position());
  }

  // The next key. A queued key is taken at once. With none, type-ahead is
  // placed and shown in one go (a byte stream's is placed by whole batches
  // and before control bytes), and the editor waits with the cursor shown at
  // the edit position. The wait ends the screen update of the keys before it,
  // and the key taken begins one.
  std::optional<KeyPress> nextKey() {
    KeyboardEvent event = keyboard_->take();
    if (!std::holds_alternative<KeyPress>(event) && !editor_.batch().empty() && !byteStream_) {
      showOutcome(editor_.placeBatch());
      if (std::holds_alternative<NoInputYet>(event)) event = keyboard_->take();
    }
    if (const KeyPress* key = std::get_if<KeyPress>(&event)) {
      if (!keyUpdate_) keyUpdate_.emplace(*screen_);
      return *key;
    }
    screen_->setCursorShape(editor_.insertMode() ? CursorShape::insert : CursorShape::normal);
    keyUpdate_.reset();
    std::optional<KeyPress> key = awaitKey(event);
    keyUpdate_.emplace(*screen_);
    screen_->setCursorShape(CursorShape::hidden);
    return key;
  }

  // Waits for a key from the event on, acting on the requests that come while
  // none is queued. No key is taken while paused: the key that ends the pause
  // is dropped, and the pause key itself never reaches the queue, so pressing
  // it again changes nothing; Insert, a lock key on the PC, is dropped and the
  // pause goes on. A printer-copy request made during the pause is acted on
  // after it.
  std::optional<KeyPress> awaitKey(KeyboardEvent event) {
    bool paused = false;
    bool copyRequested = false;
    for (;; event = keyboard_->take()) {
      if (const KeyPress* key = std::get_if<KeyPress>(&event)) {
        if (!paused) return *key;
        if (isInsertKey(*key)) continue;
        // Whatever came with the key that ended the pause came during it.
        paused = false;
        keyboard_->forgetPauseRequest();
        if (std::exchange(copyRequested, false)) keyboard_->receivePrinterCopyRequest();
      } else if (std::holds_alternative<InputEnded>(event)) {
        return std::nullopt;
      } else if (std::holds_alternative<PrinterCopyRequested>(event)) {
        if (paused) {
          copyRequested = true;
        } else {
          console_->printerCopy().toggle();
        }
      } else if (std::holds_alternative<PauseRequested>(event)) {
        paused = true;
      } else {
        keyboard_->waitForInput();
      }
    }
  }

  // The copy destinations (redirected output, the printer copy) receive the
  // line as it ended, once; the echo reached the screen only, where the line
  // stays as it is.
  void copyLine() { screen_->copyText(editor_.line()); }

  Text finish() {
    copyLine();
    screen_->restoreCursor();
    keyUpdate_.reset();
    return editor_.line();
  }

  // What the key changed is shown before the program ends; the run then
  // writes "*Break*" at the cursor, right after the text.
  [[noreturn]] void breakInput() {
    copyLine();
    keyUpdate_.reset();
    stopOnBreak();
  }

  // The line as far as it came stays shown and reaches the copies; the run reports the end.
  [[noreturn]] void endOfInput() {
    EditOutcome placed = editor_.placeBatch();
    editor_.moveEnd();
    showOutcome(placed);
    copyLine();
    keyUpdate_.reset();
    raiseRunTimeError(ErrorNumber::inputPastEndOfFile);
  }

  InputConsole* console_;
  TextScreen* screen_;
  Keyboard* keyboard_;
  bool byteStream_;
  LineField field_;
  LineEditor editor_;
  std::optional<TextScreen::Update> keyUpdate_;  // from a key's arrival to the next wait
};

}  // namespace

ItemReading readItem(const Text& line, ItemKind kind) {
  return kind == ItemKind::single ? readSingle(line) : readText(line);
}

Text editLine(InputConsole& console) {
  return LineEditSession(console).run();
}

InputValue promptedInput(InputConsole& console, const Text& prompt, ItemKind kind) {
  TextScreen& screen = console.screen();
  for (;;) {
    screen.writeText(prompt);
    screen.putChar('?');
    screen.putChar(' ');
    Text line = editLine(console);
    screen.newLine();
    ItemReading reading = readItem(line, kind);
    if (reading.value) return *std::move(reading.value);
    showRefusal(screen, reading.errorNumber);
  }
}

Single promptForSingle(InputConsole& console, const Text& prompt) {
  return std::get<Single>(promptedInput(console, prompt, ItemKind::single));
}

Text promptForText(InputConsole& console, const Text& prompt) {
  return std::get<Text>(promptedInput(console, prompt, ItemKind::text));
}

}  // namespace keldrane
