#pragma once

#include <termios.h>

#include <string_view>

#include "posix/output_stream.h"

namespace keldrane {

// The one owner of the terminal: whether it is taken over, the modes to put
// back and the raw ones to set again, the key modes sent at every take-over,
// whether the kitty entry is pushed; and the one hand-back sequence. The
// normal end, every unwinding path and the signal handlers all go through
// it, so they agree: a take-over when taken and a hand-back when handed back
// do nothing, and the kitty entry is pushed once per take-over and popped
// once per push. The functions marked async-signal-safe are the handlers';
// the normal path calls every function with the terminal's signals held back.
class TerminalOwner {
 public:
  // The terminal is ours from now on: the descriptor of its modes and the one
  // to write to, and, when they could be read, its modes to hand back and the
  // raw ones, which this sets.
  static void takeOver(int modesFd, int outputFd, const termios* saved, const termios* raw);
  // Whether the terminal is ours and in raw mode.
  static bool isTakenOver();
  // Switches the key modes on for this take-over and every resume: bracketed
  // paste always, the kitty key reports when the terminal offered them.
  static void enableKeyModes(bool kittyKeys);

  // Whether the keys read so far leave a bracketed paste open: the hand-back
  // then drops its tail as it arrives, so that it never reaches the shell.
  static void notePasteOpen(bool open);

  // Async-signal-safe. Writes the hand-back bytes, with between in them and
  // after at their end, waiting at most patienceMs for a full terminal
  // (negative: as long as it takes); then puts the saved modes back, reports
  // on standard error when they do not take, and drops what was typed and
  // never read, the rest of an open paste with it. Nothing when the terminal is not taken over.
  // Returns how far the bytes got.
  static WriteOutcome handBack(std::string_view between, std::string_view after, int patienceMs);
  // Async-signal-safe: the terminal is not ours until retake, handed back or
  // not (a stop in the background, where it is the shell's to set).
  static void release();
  // Async-signal-safe: raw mode and the key modes again, also when still
  // taken over (after a stop the handler never saw, the shell may have set
  // its own modes).
  static void retake();
  // Async-signal-safe: the descriptor of the terminal's modes, -1 when none.
  static int modesFd();
};

}  // namespace keldrane
