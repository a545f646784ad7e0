// Type-ahead: a thousand keys written to the terminal in one burst while the
// menu wipes reach the program in the order typed, and none is lost.

#include <gtest/gtest.h>

#include <string>

#include "terminal_session.h"

namespace keldrane::e2e {
namespace {

constexpr int kBurstKeys = 1000;

// The first pass of the menu's wipe fills the rows with stars.
bool wiping(const TerminalSession& session) {
  return session.rowText(1) == std::string(80, '*');
}

// Starts the program and waits until its wipe is under way.
void awaitWipe(TerminalSession& session) {
  ASSERT_TRUE(session.waitUntil([&] { return wiping(session); }, 10s)) << session.rawOutput();
}

TEST(TypeAhead, AWholeCalculationTypedDuringTheWipeGivesItsResult) {
  TerminalSession session;
  awaitWipe(session);
  // "4" chooses the energy screen. The voltage is typed with 493 pairs of a
  // stray x and Backspace (the erase byte) in it: one lost or reordered key
  // leaves an x or eats a digit, and the entry is refused or the result changes.
  const std::string opening = "41";
  const std::string closing = "000\r1\r";
  const int pairs = (kBurstKeys - static_cast<int>(opening.size() + closing.size())) / 2;
  std::string burst = opening;
  for (int i = 0; i < pairs; ++i) burst += "x\x7f";
  burst += closing;
  ASSERT_EQ(static_cast<int>(burst.size()), kBurstKeys);
  session.send(burst);

  ASSERT_TRUE(session.waitForText(14, 10, "ENERGY STORED IN CAPACITOR =  .5  JOULES", 30s))
      << session.rowText(10) << "\n"
      << session.rowText(12) << "\n"
      << session.rowText(14);
  EXPECT_EQ(session.textAt(10, 10, 40), "ENTER PEAK CAPACITOR VOLTAGE :? 1000    ");
  EXPECT_EQ(session.textAt(12, 10, 40), "ENTER CAPACITANCE IN uF      :? 1       ");
  EXPECT_EQ(session.rowText(11).substr(1, 78), std::string(78, ' ')) << "no Redo from start";

  session.send(" ");
  ASSERT_TRUE(session.waitForText(20, 10, "SELECT ONE OF THE ABOVE :", 10s));
  session.send("0");
  EXPECT_EQ(session.waitForExit(10s), 0);
}

TEST(TypeAhead, ManyIgnoredKeysThenACalculationAndZeroEndTheProgram) {
  TerminalSession session;
  awaitWipe(session);
  // Keys the menu ignores, some of them sequences of several bytes, then a whole
  // calculation, the key that returns to the menu, and "0".
  const std::string calculation = "41000\r1\r 0";
  const std::string ignored[] = {"1", "2", "3", "6", "a", "Z", "\r", " ", "$", "\x1b[A"};
  std::string burst;
  int keys = 0;
  for (; keys < kBurstKeys - static_cast<int>(calculation.size()); ++keys) {
    burst += ignored[keys % std::size(ignored)];
  }
  burst += calculation;
  keys += static_cast<int>(calculation.size());
  ASSERT_EQ(keys, kBurstKeys);
  session.send(burst);

  // The program ends only if "0" reached the menu after everything before it.
  const std::optional<int> status = session.waitForExit(30s);
  ASSERT_TRUE(status.has_value()) << session.rowText(10) << "\n" << session.rowText(12);
  EXPECT_EQ(*status, 0);
  EXPECT_NE(session.rawOutput().find("JOULES"), std::string::npos) << "the result was shown";
}

}  // namespace
}  // namespace keldrane::e2e
