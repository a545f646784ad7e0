#pragma once

#include <cstddef>
#include <cstdint>

#include "keys/key_press.h"
#include "runtime/text.h"

namespace keldrane {

// The most characters an input line holds.
inline constexpr std::size_t kMaxLineLength = 255;
// Typed characters gathered before they are placed in the line together.
inline constexpr std::size_t kBatchCapacity = 16;

// What a key does in the line editor.
enum class EditAction {
  type,    // a typed character
  finish,  // Enter
  backspace,
  deleteCharacter,
  left,
  right,
  home,
  end,
  wordLeft,
  wordRight,
  eraseToEnd,
  eraseLine,
  toggleInsert,
  tab,
  toggleKeyLabels,
  nothing,     // ignored, but switches insert mode off
  breakInput,  // Ctrl+C and Ctrl+Break
  silent,      // the function keys
  bell,        // a key without a meaning
};

// How a key treats insert mode before it acts.
enum class InsertRule { unchanged, off, toggled };

struct KeyMeaning {
  EditAction action;
  InsertRule insert;
  friend bool operator==(const KeyMeaning&, const KeyMeaning&) = default;
};

// The key table. Keys from a byte stream are classified by their code alone,
// so that the byte 0 is a key without a meaning rather than Ctrl+Break.
KeyMeaning meaningOf(KeyPress key, bool byteStream);

// What acting on a key asks of the screen side of the editor.
enum class EditSignal { none, finish, toggleKeyLabels, breakInput };

struct EditOutcome {
  bool bell = false;  // the console bell sounds once
  EditSignal signal = EditSignal::none;
};

// The line being edited, the edit position, insert mode and the batch of typed
// characters not yet placed. Pure: the screen side shows what it holds.
class LineEditor {
 public:
  const Text& line() const { return line_; }
  std::size_t position() const { return position_; }
  bool insertMode() const { return insertMode_; }
  const Text& batch() const { return batch_; }

  // A typed character joins the batch; a full batch is placed first.
  EditOutcome type(std::uint8_t code);
  // Places the batch at the edit position; the bell when the line would pass 255.
  EditOutcome placeBatch();
  // An editing key: the batch is placed first, then insert mode follows the
  // key's rule, then the key acts.
  EditOutcome edit(KeyMeaning meaning);

  // Places a group of characters at the edit position, replacing or inserting
  // as insert mode says. False, and the line unchanged, when it would pass 255.
  bool place(const Text& characters);

  // The moves and erasures of the key table.
  void backspace();
  void deleteCharacter();
  void moveLeft();
  // One place right; false at the end of the line, where Right types a blank.
  bool moveRight();
  void moveHome() { position_ = 0; }
  void moveEnd() { position_ = line_.size(); }
  void moveWordLeft();
  void moveWordRight();
  void eraseToEnd() { line_.resize(position_); }
  void eraseLine();
  void toggleInsertMode() { insertMode_ = !insertMode_; }

 private:
  bool startsWord(std::size_t index) const;

  Text line_;
  std::size_t position_ = 0;
  bool insertMode_ = false;
  Text batch_;
};

}  // namespace keldrane
