// The Host contract, once for both hosts: the same key bytes typed into the
// real program in a pseudo-terminal (the POSIX host, read through libvterm)
// and handed, decoded, to the program on the headless host leave the same
// characters in every cell and the cursor in the same place.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <variant>
#include <vector>

#include "app/menu.h"
#include "charset/cp437.h"
#include "headless_host.h"
#include "keys/key_decoder.h"
#include "terminal_session.h"

namespace keldrane {
namespace {

// Bytes typed, then the text that shows when the program has taken them.
struct Step {
  std::string bytes;
  int row;
  int column;
  std::string shown;
};

struct ContractCase {
  const char* name;
  std::vector<Step> steps;
};

void PrintTo(const ContractCase& contract, std::ostream* out) {
  *out << contract.name;
}

const Step kMenu{"", 20, 10, "SELECT ONE OF THE ABOVE :"};

const ContractCase kCases[] = {
    {"TheMenu", {kMenu}},
    {"AnEnergyResult",
     {kMenu,
      {"4", 10, 10, "ENTER PEAK CAPACITOR VOLTAGE :? "},
      {"1000\r", 12, 10, "ENTER CAPACITANCE IN uF      :? "},
      {"1\r", 23, 20, " HIT ANY KEY TO CONTINUE... "}}},
    {"ALineEditedWithArrowsAndDelete",
     {kMenu,
      {"8", 10, 10, "ENTER CAPACITANCE IN uF :? "},
      // 123, Left twice, Delete, Home, 9: "93"
      {"123\x1b[D\x1b[D\x1b[3~\x1b[H9", 10, 10, "ENTER CAPACITANCE IN uF :? 93"}}},
    {"RedoFromStart",
     {kMenu,
      {"4", 10, 10, "ENTER PEAK CAPACITOR VOLTAGE :? "},
      {"12abc\r", 12, 1, "Redo from start"}}},
    {"BackToTheMenuAfterATwoCodeKey",
     {kMenu,
      {"7", 14, 10, "ENTER TEMPERATURE :? "},
      {"212F\r", 23, 20, " HIT ANY KEY TO CONTINUE... "},
      {"\x1bOP", 20, 10, "SELECT ONE OF THE ABOVE :"}}},
};

std::string utf8Row(const TextScreen& screen, int row) {
  return cp437ToUtf8(screen.rowText(row));
}

// Thrown where the program waits for a key after the last one.
struct WaitingForMoreKeys {};

// The scripted keys, and then a wait for more, as on a terminal: the run
// stops there with the screen as the user sees it.
class KeysThenWait final : public KeySource {
 public:
  void collect(KeyReceiver& receiver) override { script.collect(receiver); }
  void waitForInput(std::chrono::milliseconds) override {
    if (script.atEnd()) throw WaitingForMoreKeys{};
  }
  bool atEnd() const override { return false; }

  ScriptKeySource script;
};

// The keys the terminal's bytes stand for, as the terminal key source decodes them.
void scriptBytes(ScriptKeySource& script, const std::string& bytes) {
  KeyDecoder decoder;
  decoder.feed(bytes);
  decoder.advance(std::chrono::seconds{1});  // a lone escape stands alone
  while (decoder.hasInput()) {
    DecodedInput input = decoder.takeInput();
    if (const auto* decoded = std::get_if<DecodedKey>(&input)) script.add(decoded->key);
  }
}

class HostContract : public ::testing::TestWithParam<ContractCase> {};

TEST_P(HostContract, BothHostsShowTheSameCells) {
  const ContractCase& contract = GetParam();

  e2e::TerminalSession session;
  for (const Step& step : contract.steps) {
    session.send(step.bytes);
    ASSERT_TRUE(session.waitForText(step.row, step.column, step.shown, std::chrono::seconds{10}))
        << "on the terminal, row " << step.row << ": " << session.rowText(step.row);
  }
  session.settle();

  KeysThenWait keys;
  for (const Step& step : contract.steps) scriptBytes(keys.script, step.bytes);
  HeadlessHost host(keys);
  Console console(host);
  EXPECT_THROW(MainMenu(console), WaitingForMoreKeys);

  for (int row = 1; row <= TextScreen::kHeight; ++row) {
    EXPECT_EQ(utf8Row(console.screen(), row), session.rowText(row)) << "row " << row;
  }
  CursorView cursor = console.screen().cursorView();
  e2e::CursorState shown = session.cursor();
  EXPECT_EQ(cursor.shape != CursorShape::hidden, shown.visible);
  if (shown.visible) {
    EXPECT_EQ(cursor.row, shown.row);
    EXPECT_EQ(cursor.column, shown.column);
  }
}

INSTANTIATE_TEST_SUITE_P(KeyScripts, HostContract, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace keldrane
