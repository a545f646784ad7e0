// Bytes and writes the terminal receives and time spent drawing, for the real
// menu and calculation code run headless through the real TerminalPainter,
// against the least a full repaint of the 80 x 25 model can cost, the least
// for the cells one key changes, and a naive repaint that positions the cursor
// before every cell. Prints one "FIGURE" line per figure.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/menu.h"
#include "charset/cp437.h"
#include "console/console.h"
#include "figures.h"
#include "headless_host.h"
#include "input/keyboard.h"
#include "runtime/program_end.h"
#include "runtime/run_time_error.h"
#include "screen/terminal_painter.h"
#include "screen/text_screen.h"
#include "support/staging_key_source.h"

namespace {

using keldrane::bench::median;
using keldrane::bench::printFigure;

using namespace keldrane;
using Clock = std::chrono::steady_clock;

constexpr int kCells = TextScreen::kWidth * TextScreen::kHeight;
constexpr int kRepeats = 200;
constexpr int kWipePauses = 24;  // 12 row pairs filled, 12 emptied
constexpr int kLongLine = 100;   // characters of the entry that Delete shortens

// Counts what reaches the terminal: bytes, writes, and the glyphs among the
// bytes, one per cell written: every UTF-8 character outside the control
// sequences and the control codes.
class CountingSink final : public ByteSink {
 public:
  void write(const std::string& bytes) override {
    bytes_ += bytes.size();
    writes_ += 1;
    for (char byte : bytes) scan(static_cast<unsigned char>(byte));
  }
  std::size_t bytes() const { return bytes_; }
  std::size_t writes() const { return writes_; }
  std::size_t glyphs() const { return glyphs_; }

 private:
  enum class State { text, escape, controlSequence };

  void scan(unsigned char byte) {
    switch (state_) {
      case State::escape:
        state_ = byte == '[' ? State::controlSequence : State::text;
        return;
      case State::controlSequence:
        if (byte >= 0x40 && byte <= 0x7E) state_ = State::text;  // the final byte
        return;
      case State::text:
        if (byte == 0x1B) {
          state_ = State::escape;
        } else if (byte >= 0x20 && byte != 0x7F && (byte & 0xC0) != 0x80) {
          glyphs_ += 1;  // an ASCII glyph or the first byte of a longer one
        }
        return;
    }
  }

  std::size_t bytes_ = 0;
  std::size_t writes_ = 0;
  std::size_t glyphs_ = 0;
  State state_ = State::text;
};

// What one stretch of drawing cost.
struct Tally {
  std::size_t bytes = 0;
  std::size_t writes = 0;
  double nanoseconds = 0;
  std::size_t cellsChanged = 0;  // cells whose content differs from what was drawn before
  std::size_t cellsWritten = 0;
  std::size_t unchangedWritten = 0;  // cells written by partial paints that had not changed
  int fullRedraws = 0;
  Tally& operator+=(const Tally& other) {
    bytes += other.bytes;
    writes += other.writes;
    nanoseconds += other.nanoseconds;
    cellsChanged += other.cellsChanged;
    cellsWritten += other.cellsWritten;
    unchangedWritten += other.unchangedWritten;
    fullRedraws += other.fullRedraws;
    return *this;
  }
};

std::size_t glyphBytes(const Cell& cell) {
  std::string out;
  appendUtf8(out, cell.character == 0 ? U' ' : cp437ToUnicode(cell.character));
  return out.size();
}

// The shortest SGR that sets a PC attribute from an unknown state: ESC [ fg ; bg m,
// with "5;" for blink.
std::size_t shortestColourBytes(std::uint8_t attribute) {
  return (attribute & 0x80) != 0 ? 10 : 8;
}

// Home, one colour per run of equal attributes in reading order, every glyph.
std::size_t leastFullRepaint(const TextScreen& screen) {
  std::size_t total = 3;
  int attribute = -1;
  for (int row = 1; row <= TextScreen::kHeight; ++row) {
    for (int column = 1; column <= TextScreen::kWidth; ++column) {
      const Cell& cell = screen.cell(row, column);
      if (cell.attribute != attribute) total += shortestColourBytes(cell.attribute);
      attribute = cell.attribute;
      total += glyphBytes(cell);
    }
  }
  return total;
}

std::size_t moveBytes(int row, int column) {
  return ("\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H").size();
}

using Cells = std::array<Cell, kCells>;

Cells cellsOf(const TextScreen& screen) {
  Cells cells{};
  for (int row = 1; row <= TextScreen::kHeight; ++row) {
    std::span<const Cell, TextScreen::kWidth> rowCells = screen.rowCells(row);
    std::copy(rowCells.begin(), rowCells.end(), cells.begin() + (row - 1) * TextScreen::kWidth);
  }
  return cells;
}

// The least a terminal must receive to go from before to after: each changed
// cell's glyph, one cursor move per run of changed cells in reading order, one
// colour per change of attributes from the one in use, and the cursor put back.
std::size_t leastForChangedCells(const Cells& before, const Cells& after,
                                 std::uint8_t attributeInUse, const CursorView& cursor) {
  std::size_t total = 0;
  int attribute = attributeInUse;
  bool inRun = false;
  for (int index = 0; index < kCells; ++index) {
    const Cell& cell = after[static_cast<std::size_t>(index)];
    if (before[static_cast<std::size_t>(index)] == cell) {
      inRun = false;
      continue;
    }
    if (!inRun) {
      total += moveBytes(index / TextScreen::kWidth + 1, index % TextScreen::kWidth + 1);
    }
    inRun = true;
    if (cell.attribute != attribute) total += shortestColourBytes(cell.attribute);
    attribute = cell.attribute;
    total += glyphBytes(cell);
  }
  return total + moveBytes(cursor.row, cursor.column);
}

// The same, with the cursor positioned before every cell.
std::string naiveFullRepaint(const TextScreen& screen) {
  std::string out;
  int attribute = -1;
  for (int row = 1; row <= TextScreen::kHeight; ++row) {
    for (int column = 1; column <= TextScreen::kWidth; ++column) {
      const Cell& cell = screen.cell(row, column);
      out += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
      if (cell.attribute != attribute) {
        out += "\x1b[" + std::to_string(30 + (cell.attribute & 7)) + ";" +
               std::to_string(40 + ((cell.attribute >> 4) & 7)) + "m";
      }
      attribute = cell.attribute;
      appendUtf8(out, cell.character == 0 ? U' ' : cp437ToUnicode(cell.character));
    }
  }
  return out;
}

// Paints the model after every operation, as the terminal does, and tallies
// bytes, time and cells written against cells changed.
class MeasuredDisplay final : public ScreenListener {
 public:
  explicit MeasuredDisplay(const TextScreen& screen) : screen_(&screen) {}

  void screenChanged() override { paintNow(); }
  void bell() override { painter_.ringBell(); }

  void paintNow() {
    std::size_t changed = 0;
    for (int row = 1; row <= TextScreen::kHeight; ++row) {
      std::span<const Cell, TextScreen::kWidth> cells = screen_->rowCells(row);
      for (int column = 1; column <= TextScreen::kWidth; ++column) {
        Cell& drawn = drawn_[static_cast<std::size_t>((row - 1) * TextScreen::kWidth + column - 1)];
        const Cell& cell = cells[static_cast<std::size_t>(column - 1)];
        if (!drawnKnown_ || !(drawn == cell)) ++changed;
        drawn = cell;
      }
    }
    drawnKnown_ = true;
    const std::size_t bytesBefore = sink_.bytes();
    const std::size_t writesBefore = sink_.writes();
    const std::size_t cellsBefore = sink_.glyphs();
    const auto start = Clock::now();
    painter_.paint(*screen_);
    const auto stop = Clock::now();
    const std::size_t written = sink_.glyphs() - cellsBefore;
    current_.bytes += sink_.bytes() - bytesBefore;
    current_.writes += sink_.writes() - writesBefore;
    current_.nanoseconds += std::chrono::duration<double, std::nano>(stop - start).count();
    current_.cellsChanged += changed;
    current_.cellsWritten += written;
    if (fullDue_) {
      current_.fullRedraws += 1;
    } else if (written > changed) {
      current_.unchangedWritten += written - changed;
    }
    fullDue_ = false;
  }

  // A terminal of another size: the next paint redraws everything.
  void resize(int rows, int columns) {
    painter_.setVisibleSize(rows, columns);
    fullDue_ = true;
  }

  Tally take() {
    Tally taken = current_;
    current_ = Tally{};
    return taken;
  }

 private:
  const TextScreen* screen_;
  CountingSink sink_;
  TerminalPainter painter_{sink_};
  Cells drawn_{};
  bool drawnKnown_ = false;
  bool fullDue_ = true;
  Tally current_;
};

// Plays keys as a typist does: the next key arrives only once the program
// waits for input, and the bench is told before each, so that what each key
// costs can be told apart.
class TypistKeySource final : public StagingKeySource {
 public:
  explicit TypistKeySource(std::function<void(std::size_t)> beforeKey)
      : beforeKey_(std::move(beforeKey)) {}
  void add(std::uint8_t character, std::uint8_t scanCode = 0) {
    keys_.push_back(KeyPress{character, scanCode});
  }
  Arrivals staged() override {
    Arrivals arrivals;
    if (arrived_) arrivals.keys.push_back(*arrived_);
    arrived_.reset();
    return arrivals;
  }
  void waitForInput(std::chrono::milliseconds) override {
    if (arrived_ || keys_.empty()) return;
    beforeKey_(handedOut_++);
    arrived_ = keys_.front();
    keys_.pop_front();
  }
  bool atEnd() const override { return keys_.empty() && !arrived_; }

 private:
  std::function<void(std::size_t)> beforeKey_;
  std::deque<KeyPress> keys_;
  std::optional<KeyPress> arrived_;
  std::size_t handedOut_ = 0;
};

// A headless program: the model, the measured display, stepped keys, no pauses.
struct Headless {
  std::vector<Tally> segments;  // [0] up to the first key, [k] what key k-1 caused
  std::function<void(std::size_t)> onKey;
  TypistKeySource keys{[this](std::size_t index) {
    segments.push_back(display.take());
    if (onKey) onKey(index);
  }};
  HeadlessHost host{keys};
  Console console{host};
  TextScreen& screen = console.screen();
  MeasuredDisplay display{screen};
  int pauses = 0;
  std::vector<Tally> wipes;  // up to the last pause of each wipe, from the previous cut
  Headless() {
    host.onSleep = [this](std::chrono::milliseconds) {
      if (++pauses % kWipePauses == 0) wipes.push_back(display.take());
    };
    screen.setDisplay(&display);
  }
  void runMenu() {
    try {
      MainMenu(console);
    } catch (const ProgramEnd&) {
    } catch (const RunTimeError&) {  // the keys ran out in the line editor
    }
    segments.push_back(display.take());
  }
};

struct Sample {
  Tally tally;
  std::size_t least = 0;
  std::size_t naive = 0;
  std::size_t leastForChanges = 0;  // only for a key's own changes
};

struct Scenario {
  std::map<std::string, Sample> samples;
  double naiveNanoseconds = 0;
};

void record(Scenario& scenario, const std::string& name, const Tally& tally,
            const TextScreen& shown) {
  Sample& sample = scenario.samples[name];
  sample.tally = tally;
  sample.least = leastFullRepaint(shown);
  sample.naive = naiveFullRepaint(shown).size();
}

// The energy screen from the menu: "4", two typed entries, the result, a key back.
enum Step : std::size_t {
  kChoose,
  kFirstDigit,
  kTypedDigit,
  kThirdDigit,
  kFirstEnter,
  kSecondEntry,
  kSecondEnter,
  kBackToMenu,
  kStepCount
};

Scenario runOnce() {
  Scenario scenario;
  {
    Headless run;
    for (std::uint8_t key : {'4', '1', '2', '3', '\r', '5', '\r', 'x'}) run.keys.add(key);
    Tally resizeAtResult;
    run.onKey = [&](std::size_t index) {
      if (index != kBackToMenu) return;
      run.display.resize(30, 100);
      run.display.paintNow();
      resizeAtResult = run.display.take();
      record(scenario, "resize_redraw_result", resizeAtResult, run.screen);
    };
    run.runMenu();
    // The screen's own wipe is cut off at its last pause; the clear after it
    // changes no cell, since the wipe has just blanked them all.
    Tally screenAlone;
    for (std::size_t step = kChoose + 1; step <= kSecondEnter + 1; ++step) {
      screenAlone += run.segments[step];
    }
    Tally calculation = run.wipes.at(1);
    calculation += screenAlone;
    Tally start = run.wipes.at(0);
    start += run.segments[0];
    record(scenario, "start_to_first_menu", start, run.screen);
    record(scenario, "first_menu", run.segments[0], run.screen);
    record(scenario, "calculation_screen", calculation, run.screen);
    record(scenario, "calculation_screen_alone", screenAlone, run.screen);
    record(scenario, "typed_character", run.segments[kTypedDigit + 1], run.screen);
    Tally allPartial;
    for (const Tally& tally : run.wipes) allPartial += tally;
    for (const Tally& tally : run.segments) allPartial += tally;
    allPartial += resizeAtResult;
    record(scenario, "whole_session", allPartial, run.screen);
  }
  {
    // A 100-character entry, Home, then Delete at its start, which moves every
    // character of the entry one cell to the left.
    Headless run;
    run.keys.add('4');
    for (int i = 0; i < kLongLine; ++i) run.keys.add(static_cast<std::uint8_t>('0' + i % 7));
    run.keys.add(0, ScanCode::home);
    const std::size_t deleteKey = 1 + kLongLine + 1;
    run.keys.add(0, ScanCode::del);
    run.keys.add(0, ScanCode::end);
    Cells beforeDelete{};
    run.onKey = [&](std::size_t index) {
      if (index == deleteKey) beforeDelete = cellsOf(run.screen);
      if (index != deleteKey + 1) return;
      Sample& sample = scenario.samples["delete_at_start"];
      sample.tally = run.segments.at(deleteKey + 1);
      sample.leastForChanges = leastForChangedCells(
          beforeDelete, cellsOf(run.screen), run.screen.attribute(), run.screen.cursorView());
    };
    run.runMenu();
  }
  {
    Headless run;
    run.runMenu();  // no keys: the program ends where the menu first waits
    run.display.resize(30, 100);
    run.display.paintNow();
    record(scenario, "resize_redraw_menu", run.display.take(), run.screen);
    run.display.resize(TextScreen::kHeight, TextScreen::kWidth);
    run.display.paintNow();
    record(scenario, "full_redraw_80_columns", run.display.take(), run.screen);
    const auto start = Clock::now();
    std::string naive = naiveFullRepaint(run.screen);
    const auto stop = Clock::now();
    scenario.naiveNanoseconds = std::chrono::duration<double, std::nano>(stop - start).count();
    if (naive.empty()) std::abort();
    wipeScreen(run.console);
    Tally wipe = run.wipes.back();
    wipe += run.display.take();  // the clear after the last pause
    record(scenario, "wipe", wipe, run.screen);
  }
  return scenario;
}

}  // namespace

int main() {
  std::vector<Scenario> runs;
  for (int i = 0; i < kRepeats; ++i) runs.push_back(runOnce());
  const Scenario& first = runs.front();

  std::vector<double> naiveTimes;
  for (const Scenario& run : runs) naiveTimes.push_back(run.naiveNanoseconds);
  const double naiveTime = median(naiveTimes);

  struct Shown {
    const char* key;
    const char* label;
    const char* bytesTarget;
  };
  const Shown shown[] = {
      {"start_to_first_menu", "draw: start to first menu (incl. wipe)", ""},
      {"first_menu", "draw: first menu (after its wipe)", ""},
      {"wipe", "draw: one wipe", ""},
      {"calculation_screen", "draw: calculation screen (incl. wipe)", ""},
      {"calculation_screen_alone", "draw: calculation screen (without its wipe)", ""},
      {"typed_character", "draw: typed character at the end of a line", "<= 8 B"},
      {"resize_redraw_menu", "draw: full redraw after resize (menu)", "< 1.15x"},
      {"resize_redraw_result", "draw: full redraw after resize (result)", "< 1.15x"},
  };
  for (const Shown& figure : shown) {
    const Sample& sample = first.samples.at(figure.key);
    const std::string name = figure.label;
    printFigure(name + " bytes", static_cast<double>(sample.tally.bytes), "B", "least full repaint",
                static_cast<double>(sample.least), figure.bytesTarget);
    std::vector<double> times;
    for (const Scenario& run : runs) times.push_back(run.samples.at(figure.key).tally.nanoseconds);
    printFigure(name + " time", median(times) / 1000.0, "us", "naive repaint build",
                naiveTime / 1000.0, "");
  }
  // What one key costs: the writes, and the bytes against their least.
  const Sample& typed = first.samples.at("typed_character");
  printFigure("draw: typed character at the end of a line writes",
              static_cast<double>(typed.tally.writes), "writes", "keys", 1, "<= 1");
  const Sample& deletion = first.samples.at("delete_at_start");
  printFigure("draw: Delete at the start of a 100-character line writes",
              static_cast<double>(deletion.tally.writes), "writes", "keys", 1, "<= 1");
  printFigure("draw: Delete at the start of a 100-character line bytes",
              static_cast<double>(deletion.tally.bytes), "B", "least for the changed cells",
              static_cast<double>(deletion.leastForChanges), "<= 1.1x");
  const Sample& redraw80 = first.samples.at("full_redraw_80_columns");
  printFigure("draw: full redraw on an 80-column terminal bytes",
              static_cast<double>(redraw80.tally.bytes), "B", "least full repaint",
              static_cast<double>(redraw80.least), "<= 1.02x");
  const Sample& menu = first.samples.at("resize_redraw_menu");
  printFigure("draw: naive full repaint (menu) bytes", static_cast<double>(menu.naive), "B",
              "least full repaint", static_cast<double>(menu.least), "");
  // Partial paints must write only what changed; full redraws are apart.
  const Sample& session = first.samples.at("whole_session");
  printFigure("draw: unchanged cells written (session)",
              static_cast<double>(session.tally.unchangedWritten), "cells", "cells written",
              static_cast<double>(session.tally.cellsWritten), "= 0");
  const Sample& wipe = first.samples.at("wipe");
  printFigure("draw: unchanged cells written (wipe)",
              static_cast<double>(wipe.tally.unchangedWritten), "cells", "cells written",
              static_cast<double>(wipe.tally.cellsWritten), "= 0");
  return 0;
}
