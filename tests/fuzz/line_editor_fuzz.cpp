// editLine over arbitrary key streams on a headless console. Keys arrive in
// groups, as type-ahead does; whenever the editor waits for the next group, the
// screen must show the line that a LineEditor fed the same keys holds: its
// characters from the field's first cell on, blanks after them, the text
// before the field untouched and the cursor at the edit position. The line
// never passes 255 characters, and editLine ends only by returning the line, by
// BreakStop after a break, or by "Input past end of file" when the keys run out.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "app/program_ends.h"
#include "console/console.h"
#include "fuzz_support.h"
#include "headless_host.h"
#include "input/line_editor.h"
#include "input/prompted_input.h"
#include "runtime/program_end.h"
#include "runtime/run_time_error.h"
#include "support/staging_key_source.h"

namespace keldrane::fuzz {
namespace {

constexpr int kTextRows = TextScreen::kHeight - 1;
constexpr std::uint8_t kBeforeField = '#';  // fills the rows before the field

struct KeyGroup {
  std::vector<KeyPress> keys;
  bool pause = false;  // a pause request arrives with the keys
};

// The cells as one run, row after row: the line wraps through them.
int cellIndex(int row, int column) {
  return (row - 1) * TextScreen::kWidth + (column - 1);
}

// What the screen must show of one line: the line as the model holds it, and
// where its field has moved to as the text window scrolled.
class LineModel {
 public:
  LineModel(int fieldIndex, bool byteStream) : field_(fieldIndex), byteStream_(byteStream) {}

  // Acts on one key as the editor does; false when the key ends the line.
  bool act(KeyPress key) {
    const KeyMeaning meaning = meaningOf(key, byteStream_);
    const EditOutcome outcome =
        meaning.action == EditAction::type ? editor_.type(key.character) : editor_.edit(meaning);
    shown();
    if (outcome.signal == EditSignal::finish) finished_ = true;
    if (outcome.signal == EditSignal::breakInput) broken_ = true;
    return !finished_ && !broken_;
  }

  // Type-ahead is placed once the keys stop coming; a byte stream is placed by
  // whole batches and before control bytes only.
  void keysStopped() {
    if (byteStream_ || editor_.batch().empty()) return;
    editor_.placeBatch();
    shown();
  }

  // The end of the keys: the batch is placed and the edit position goes to the end.
  void inputEnded() {
    editor_.placeBatch();
    editor_.moveEnd();
    shown();
  }

  void checkScreen(const TextScreen& screen, bool waiting) const {
    const Text& line = editor_.line();
    require(line.size() <= kMaxLineLength, "the line holds at most 255 characters");
    for (int index = 0; index < kTextRows * TextScreen::kWidth; ++index) {
      const std::uint8_t shown =
          screen.cell(index / TextScreen::kWidth + 1, index % TextScreen::kWidth + 1).character;
      const int position = index - field_;
      if (position < 0) {
        require(shown == kBeforeField, "the text before the field stays");
      } else if (static_cast<std::size_t>(position) < line.size()) {
        require(shown == static_cast<std::uint8_t>(line[static_cast<std::size_t>(position)]),
                "the field shows the line");
      } else {
        require(shown == ' ', "blanks after the line");
      }
    }
    if (!waiting) return;
    const CursorView cursor = screen.cursorView();
    const int at = field_ + static_cast<int>(editor_.position());
    require(cursor.shape == (editor_.insertMode() ? CursorShape::insert : CursorShape::normal),
            "the waiting cursor shows insert mode");
    require(cellIndex(cursor.row, cursor.column) == at, "the cursor stands at the edit position");
  }

  // After a break, "*Break*" follows the line, and the closing line and its
  // line end come below it, scrolling the window as far as they need.
  void checkBreakShown(const TextScreen& screen) const {
    const Text notice = "*Break*";
    const int start = field_ + static_cast<int>(editor_.line().size());
    const int lastRow = (start + static_cast<int>(notice.size()) - 1) / TextScreen::kWidth + 1;
    const int at = start - std::max(0, lastRow + 2 - kTextRows) * TextScreen::kWidth;
    if (at < 0) return;  // scrolled off the top
    for (std::size_t i = 0; i < notice.size(); ++i) {
      const int index = at + static_cast<int>(i);
      require(
          screen.cell(index / TextScreen::kWidth + 1, index % TextScreen::kWidth + 1).character ==
              static_cast<std::uint8_t>(notice[i]),
          "*Break* right after the line");
    }
  }

  const Text& line() const { return editor_.line(); }
  bool finished() const { return finished_; }
  bool broken() const { return broken_; }

 private:
  // The field moves up with the text window when the line or the cursor needs
  // a row below it.
  void shown() {
    const int length = static_cast<int>(editor_.line().size());
    const int last = field_ + std::max(length - 1, static_cast<int>(editor_.position()));
    const int rowsBelow = last / TextScreen::kWidth + 1 - kTextRows;
    if (rowsBelow > 0) field_ -= rowsBelow * TextScreen::kWidth;
  }

  LineEditor editor_;
  int field_;
  bool byteStream_;
  bool finished_ = false;
  bool broken_ = false;
};

// Hands the editor one group of keys each time it waits, and checks the screen
// against the model first.
class GroupedKeySource : public StagingKeySource {
 public:
  GroupedKeySource(std::deque<KeyGroup> groups, bool byteStream)
      : groups_(std::move(groups)), byteStream_(byteStream) {}

  void attach(const TextScreen& screen) { screen_ = &screen; }
  void beginLine(int fieldIndex) { model_.emplace(fieldIndex, byteStream_); }
  LineModel& model() { return *model_; }
  bool ended() const { return ended_; }

  // Keys a finished line left in the queue go to the next line's model.
  void mirrorPending() {
    while (!pending_.empty() && !ended_) {
      const KeyPress key = pending_.front();
      pending_.erase(pending_.begin());
      if (!model_->act(key)) {
        ended_ = model_->broken();
        return;  // the rest waits for the next line
      }
    }
    if (ended_) return;
    model_->keysStopped();
    if (pauseAfterGroup_) {
      pauseAfterGroup_ = false;
      pausing_ = true;
    }
  }

  Arrivals staged() override {
    Arrivals arrivals;
    if (released_) {
      arrivals.keys = released_->keys;
      arrivals.pauseRequests = released_->pause ? 1 : 0;
      released_.reset();
    }
    return arrivals;
  }

  void waitForInput(std::chrono::milliseconds) override {
    if (!ended_) model_->checkScreen(*screen_, !pausing_);
    if (groups_.empty()) return;
    released_ = groups_.front();
    groups_.pop_front();
    mirror(*released_);
  }

  bool atEnd() const override { return groups_.empty() && !released_; }
  bool isByteStream() const override { return byteStream_; }

 private:
  // What the editor will do with the group: during a pause Insert (a lock key
  // on the PC) is dropped, the first other key ends the pause and is dropped,
  // and a pause request meanwhile changes nothing; after a finished line the
  // rest of the group belongs to the next line.
  void mirror(const KeyGroup& group) {
    if (ended_) return;
    std::size_t next = 0;
    if (pausing_) {
      while (next < group.keys.size() && isInsert(group.keys[next])) ++next;
      if (next == group.keys.size()) return;  // the pause goes on
      pausing_ = false;
      ++next;
    } else if (group.pause) {
      pauseAfterGroup_ = true;
    }
    pending_.assign(group.keys.begin() + static_cast<std::ptrdiff_t>(next), group.keys.end());
    mirrorPending();
  }

 private:
  static bool isInsert(KeyPress key) {
    return (key.character == 0 || key.character == 0xE0) && key.scanCode == ScanCode::insert;
  }

  std::deque<KeyGroup> groups_;
  bool byteStream_;
  const TextScreen* screen_ = nullptr;
  std::optional<LineModel> model_;
  std::optional<KeyGroup> released_;
  std::vector<KeyPress> pending_;
  bool pausing_ = false;
  bool pauseAfterGroup_ = false;
  bool ended_ = false;
};

// The fuzz input as keys: 0xFF and a byte is an extended key with that scan
// code (0xFF 0x00 is Ctrl+Break), 0xFE ends a group, 0xFD ends a group with a
// pause request, 0xFC and two bytes is any key; every other byte is a typed
// character with scan code 0. A byte stream has neither scan codes nor pause
// requests.
std::deque<KeyGroup> keyGroupsOf(InputReader& input, bool byteStream) {
  std::deque<KeyGroup> groups(1);
  auto add = [&](std::uint8_t character, std::uint8_t scanCode) {
    groups.back().keys.push_back(KeyPress{character, byteStream ? std::uint8_t{0} : scanCode});
  };
  while (!input.atEnd()) {
    const std::uint8_t code = input.byte();
    if (code == 0xFF) {
      add(0, input.byte());
    } else if (code == 0xFE || code == 0xFD) {
      groups.back().pause = code == 0xFD && !byteStream;
      groups.emplace_back();
    } else if (code == 0xFC) {
      const std::uint8_t character = input.byte();
      add(character, input.byte());
    } else {
      add(code, 0);
    }
  }
  return groups;
}

// Clears the screen, fills the cells before the field and puts the cursor at
// the field, which may be one past the right edge.
int prepareField(TextScreen& screen, std::uint8_t rowByte, std::uint8_t columnByte) {
  screen.clearScreen();
  const int row = rowByte % kTextRows + 1;
  const int column = columnByte % (TextScreen::kWidth + 1) + 1;
  screen.moveCursor(1, 1);
  screen.writeText(Text(static_cast<std::size_t>(cellIndex(row, column)), kBeforeField));
  int field = cellIndex(row, column);
  // Past the right edge the field starts at column 1 of the next row, the
  // window scrolling when that row is below it.
  if (column == TextScreen::kWidth + 1) {
    screen.placeCursor(row, column);
    if (row == kTextRows) field -= TextScreen::kWidth;
  } else {
    screen.moveCursor(row, column);
  }
  return field;
}

}  // namespace
}  // namespace keldrane::fuzz

// The first byte chooses the key source (terminal or byte stream) and the next
// two the field of the first line; each finished line starts a new field.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace keldrane;
  fuzz::InputReader input(data, size);
  const bool byteStream = (input.byte() & 1) != 0;
  const std::uint8_t rowByte = input.byte();
  const std::uint8_t columnByte = input.byte();
  fuzz::GroupedKeySource source(fuzz::keyGroupsOf(input, byteStream), byteStream);
  HeadlessHost host(source);
  Console console(host);
  TextScreen& screen = console.screen();
  source.attach(screen);
  for (int line = 0;; ++line) {
    const auto rowOf = static_cast<std::uint8_t>(rowByte + line * 7);
    const auto columnOf = static_cast<std::uint8_t>(columnByte + line * 13);
    source.beginLine(fuzz::prepareField(screen, rowOf, columnOf));
    source.mirrorPending();
    try {
      const Text finished = editLine(console);
      fuzz::require(source.model().finished(), "the line ends only with Enter");
      fuzz::require(finished.size() <= kMaxLineLength, "the line holds at most 255 characters");
      fuzz::require(finished == source.model().line(), "editLine returns the model's line");
      source.model().checkScreen(screen, false);
    } catch (const BreakStop&) {
      fuzz::require(source.ended(), "the editor stops only on a break");
      fuzz::require(reportBreak(console) == kNormalExitStatus, "a break ends with status 0");
      source.model().checkBreakShown(screen);
      return 0;
    } catch (const RunTimeError& error) {
      fuzz::require(
          error.number() == ErrorNumber::inputPastEndOfFile && source.atEnd() && !source.ended(),
          "the only error is the end of the keys");
      source.model().inputEnded();
      source.model().checkScreen(screen, false);
      return 0;
    }
  }
}
