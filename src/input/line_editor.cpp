/*
 * Turns key presses into edits of a line held in memory, without touching the screen. meaningOf
 * looks a key up in compile-time tables and yields an action with an insert rule; typed characters
 * then go to type, which gathers them in a batch, and other keys to edit, which places that batch
 * and runs the handler for the action. Each handler answers with an outcome, a bell or a signal,
 * that the caller acts on. Throughout, the edit position stays between 0 and the line's length,
 * and place refuses whatever would pass the length limit.
 */
#include "input/line_editor.h"

#include <algorithm>
#include <array>

#include "charset/control_codes.h"

namespace keldrane {
namespace {

using enum EditAction;
constexpr InsertRule kKeep = InsertRule::unchanged;
constexpr InsertRule kOff = InsertRule::off;

constexpr KeyMeaning kTyped{type, kKeep};
constexpr KeyMeaning kRingsBell{bell, kKeep};

struct ControlKey {
  std::uint8_t code;
  KeyMeaning meaning;
};

// Character codes below 32 with a meaning of their own; every other one is a
// typed character.
constexpr std::array<ControlKey, 21> kControlKeyMeanings{{
    {kNull, kRingsBell},  // only from a byte stream
    {ctrl('B'), {wordLeft, kOff}},
    {ctrl('C'), {breakInput, kOff}},
    {ctrl('E'), {eraseToEnd, kOff}},
    {ctrl('F'), {wordRight, kOff}},
    {ctrl('G'), kRingsBell},
    {kBackspace, {backspace, kKeep}},  // Backspace, Ctrl+H
    {kTab, {tab, kKeep}},              // Tab, Ctrl+I
    {kLineFeed, {nothing, kOff}},      // Ctrl+J, Ctrl+Enter
    {ctrl('K'), {home, kOff}},
    {ctrl('L'), kRingsBell},
    {kCarriageReturn, {finish, kOff}},  // Enter, Ctrl+M
    {ctrl('N'), {end, kOff}},
    {ctrl('R'), {toggleInsert, InsertRule::toggled}},
    {ctrl('T'), {toggleKeyLabels, kKeep}},
    {ctrl('U'), {eraseLine, kOff}},
    {kEscape, {eraseLine, kOff}},
    {ctrl('\\'), {right, kOff}},
    {ctrl(']'), {left, kOff}},
    {ctrl('^'), kRingsBell},
    {ctrl('_'), kRingsBell},
}};

// The meanings above indexed by code.
constexpr std::array<KeyMeaning, kSpace> controlKeyTable() {
  std::array<KeyMeaning, kSpace> table{};
  table.fill(kTyped);
  // Evaluated at compile time, so a listed code outside the table stops the build instead of
  // writing past its end.
  for (const ControlKey& key : kControlKeyMeanings) table[key.code] = key.meaning;
  return table;
}
constexpr std::array<KeyMeaning, kSpace> kControlKeys = controlKeyTable();

struct ExtendedKey {
  std::uint8_t scanCode;
  KeyMeaning meaning;
};

// Extended keys with a meaning; every other one rings the bell.
constexpr std::array<ExtendedKey, 9> kExtendedKeys{{
    {ScanCode::home, {home, kOff}},
    {ScanCode::left, {left, kOff}},
    {ScanCode::right, {right, kOff}},
    {ScanCode::end, {end, kOff}},
    {ScanCode::insert, {toggleInsert, InsertRule::toggled}},
    {ScanCode::del, {deleteCharacter, kKeep}},
    {ScanCode::ctrlLeft, {wordLeft, kOff}},
    {ScanCode::ctrlRight, {wordRight, kOff}},
    {ScanCode::ctrlEnd, {eraseToEnd, kOff}},
}};

bool isFunctionKey(std::uint8_t scanCode) {
  return (scanCode >= ScanCode::f1 && scanCode <= ScanCode::f10) || scanCode == ScanCode::f11 ||
         scanCode == ScanCode::f12;
}

KeyMeaning meaningOfCharacter(std::uint8_t code) {
  return code < kControlKeys.size() ? kControlKeys[code] : kTyped;
}

KeyMeaning meaningOfExtended(std::uint8_t scanCode) {
  // Decided before the search, since a scan code not found in the table rings the bell.
  if (isFunctionKey(scanCode)) return {silent, kKeep};
  for (const ExtendedKey& key : kExtendedKeys) {
    if (key.scanCode == scanCode) return key.meaning;
  }
  return kRingsBell;
}

// Only ASCII digits and letters count, so an underscore or an accented letter parts words: "a_b"
// has word starts at 0 and 2.
bool isWordCharacter(std::uint8_t code) {
  return (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') ||
         (code >= 'a' && code <= 'z');
}

EditOutcome bellIf(bool ring) {
  return EditOutcome{ring, EditSignal::none};
}
EditOutcome signal(EditSignal what) {
  return EditOutcome{false, what};
}

// One handler per editing action, indexed by EditAction.
using Handler = EditOutcome (*)(LineEditor&);

EditOutcome doNothing(LineEditor&) {
  return {};
}

// Wraps a member function without a result as a handler. The outcome is always empty, so a move or
// erasure that changes nothing stays silent.
template <void (LineEditor::*move)()>
EditOutcome act(LineEditor& editor) {
  (editor.*move)();
  return {};
}

// At the end of the line the blank joins the batch, which edit has just emptied; it enters the
// line only when that batch is placed.
EditOutcome moveOrTypeBlank(LineEditor& editor) {
  if (editor.moveRight()) return {};
  return editor.type(kSpace);
}

EditOutcome typeTabBlanks(LineEditor& editor) {
  constexpr auto kStop = static_cast<std::size_t>(kTabWidth);
  // Yields 1 to kTabWidth blanks, never 0: with a width of 8, position 10 gets 6 and position 16
  // gets a full 8. They are placed together, so if they don't all fit, none is placed and the bell
  // rings.
  std::size_t blanks = kStop - editor.position() % kStop;
  return bellIf(!editor.place(Text(blanks, static_cast<char>(kSpace))));
}

EditOutcome finishLine(LineEditor&) {
  return signal(EditSignal::finish);
}
EditOutcome switchKeyLabels(LineEditor&) {
  return signal(EditSignal::toggleKeyLabels);
}
EditOutcome ringBell(LineEditor&) {
  return bellIf(true);
}

// Break leaves the edit position at the end, where "*Break*" is written.
EditOutcome breakAtEnd(LineEditor& editor) {
  editor.moveEnd();
  return signal(EditSignal::breakInput);
}

struct ActionHandler {
  EditAction action;
  Handler handler;
};

// In the order of EditAction, so that an action indexes its handler.
constexpr std::array<ActionHandler, 19> kHandlers{{
    {type, doNothing},  // typed characters go through the batch
    {finish, finishLine},
    {backspace, act<&LineEditor::backspace>},
    {deleteCharacter, act<&LineEditor::deleteCharacter>},
    {left, act<&LineEditor::moveLeft>},
    {right, moveOrTypeBlank},
    {home, act<&LineEditor::moveHome>},
    {end, act<&LineEditor::moveEnd>},
    {wordLeft, act<&LineEditor::moveWordLeft>},
    {wordRight, act<&LineEditor::moveWordRight>},
    {eraseToEnd, act<&LineEditor::eraseToEnd>},
    {eraseLine, act<&LineEditor::eraseLine>},
    {toggleInsert, act<&LineEditor::toggleInsertMode>},
    {tab, typeTabBlanks},
    {toggleKeyLabels, switchKeyLabels},
    {nothing, doNothing},
    {breakInput, breakAtEnd},
    {silent, doNothing},
    {bell, ringBell},
}};

// Checks that each row sits at its action's value, because edit indexes the table unchecked. The
// size is compared with bell, so bell has to remain the last action.
constexpr bool handlersInActionOrder() {
  for (std::size_t i = 0; i < kHandlers.size(); ++i) {
    if (kHandlers[i].action != static_cast<EditAction>(i)) return false;
  }
  return kHandlers.size() == static_cast<std::size_t>(EditAction::bell) + 1;
}
static_assert(handlersInActionOrder());

// Two outcomes in a row: the bell of either, the signal of the later one.
EditOutcome combine(EditOutcome first, EditOutcome second) {
  // Dropping the first signal loses nothing here: edit passes the outcome of placeBatch, which
  // carries at most a bell.
  return EditOutcome{first.bell || second.bell, second.signal};
}

}  // namespace

KeyMeaning meaningOf(KeyPress key, bool byteStream) {
  if (byteStream) return meaningOfCharacter(key.character);
  // Tested before isExtended, so that the pair 0, 0 never reaches the tables.
  if (key.character == 0 && key.scanCode == 0) return {breakInput, kOff};
  return isExtended(key) ? meaningOfExtended(key.scanCode) : meaningOfCharacter(key.character);
}

EditOutcome LineEditor::type(std::uint8_t code) {
  EditOutcome outcome;
  // The 17th character makes the first 16 go into the line and then starts a new batch. A bell
  // returned here concerns those 16, not the new character.
  if (batch_.size() >= kBatchCapacity) outcome = placeBatch();
  batch_.push_back(static_cast<char>(code));
  return outcome;
}

EditOutcome LineEditor::placeBatch() {
  if (batch_.empty()) return {};
  bool placed = place(batch_);
  // Cleared even when refused: ten characters typed at the end of a 250-character line are all
  // dropped with one bell.
  batch_.clear();
  return bellIf(!placed);
}

EditOutcome LineEditor::edit(KeyMeaning meaning) {
  // Must come before the insert rule, as the waiting characters were typed under the old mode and
  // at the old position.
  EditOutcome placed = placeBatch();
  if (meaning.insert == InsertRule::off) insertMode_ = false;
  // The toggle itself is the action of the Insert key.
  Handler handler = kHandlers[static_cast<std::size_t>(meaning.action)].handler;
  return combine(placed, handler(*this));
}

bool LineEditor::place(const Text& characters) {
  std::size_t count = characters.size();
  // Overwriting lengthens the line only past its end: at position 250 of 255, five characters fit
  // when replacing but would make 260 when inserting.
  std::size_t grownLength =
      insertMode_ ? line_.size() + count : std::max(line_.size(), position_ + count);
  if (grownLength > kMaxLineLength) return false;
  if (insertMode_) {
    line_.insert(position_, characters);
  } else {
    line_.replace(position_, std::min(count, line_.size() - position_), characters);
  }
  position_ += count;
  return true;
}

void LineEditor::backspace() {
  if (position_ > 0) {
    position_ -= 1;
    line_.erase(position_, 1);
  } else if (!line_.empty()) {
    // At the start of the line the first character goes instead, and the position stays 0.
    line_.erase(0, 1);
  }
}

void LineEditor::deleteCharacter() {
  if (position_ < line_.size()) line_.erase(position_, 1);
}

void LineEditor::moveLeft() {
  if (position_ > 0) position_ -= 1;
}

bool LineEditor::moveRight() {
  if (position_ >= line_.size()) return false;
  position_ += 1;
  return true;
}

bool LineEditor::startsWord(std::size_t index) const {
  auto code = [this](std::size_t i) { return static_cast<std::uint8_t>(line_[i]); };
  return isWordCharacter(code(index)) && (index == 0 || !isWordCharacter(code(index - 1)));
}

// Steps back before testing, so a cursor already on a word start leaves it. In "ab  cd", 6 goes to
// 4 and 4 to 0; with no word before, it ends at 0.
void LineEditor::moveWordLeft() {
  std::size_t index = position_;
  while (index > 0) {
    index -= 1;
    if (startsWord(index)) break;
  }
  position_ = index;
}

void LineEditor::moveWordRight() {
  std::size_t index = position_;
  while (index < line_.size()) {
    index += 1;
    // The bound is tested first because startsWord reads the character at index. Without a further
    // word the loop ends at the line's length.
    if (index < line_.size() && startsWord(index)) break;
  }
  position_ = index;
}

void LineEditor::eraseLine() {
  line_.clear();
  position_ = 0;
}

}  // namespace keldrane
