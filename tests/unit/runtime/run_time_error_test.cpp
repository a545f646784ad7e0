#include "runtime/run_time_error.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "runtime/arithmetic.h"

namespace keldrane {
namespace {

TEST(RunTimeErrorTest, MessagesOfTheErrorNumbers) {
  struct Case {
    int number;
    const char* message;
  };
  const Case cases[] = {
      {5, "Illegal function call"}, {6, "Overflow"},
      {11, "Division by zero"},     {13, "Type mismatch"},
      {14, "Out of string space"},  {62, "Input past end of file"},
      {0, "Unprintable error"},     {1, "Unprintable error"},
      {4, "Unprintable error"},     {61, "Unprintable error"},
      {7, "Unprintable error"},     {12, "Unprintable error"},
      {63, "Unprintable error"},    {255, "Unprintable error"},
      {-6, "Unprintable error"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(errorMessage(c.number), c.message) << c.number;
  }
}

TEST(RunTimeErrorTest, PlaceIsFourUpperCaseHexDigitsColonFourMore) {
  struct Case {
    ErrorPlace place;
    const char* text;
  };
  const Case cases[] = {
      {{0x0000, 0x0000}, "0000:0000"},
      {{0x1C2A, 0x00F3}, "1C2A:00F3"},
      {{0xABCD, 0xEF01}, "ABCD:EF01"},
      {{0xFFFF, 0x000A}, "FFFF:000A"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatPlace(c.place), c.text);
}

TEST(RunTimeErrorTest, RaisedErrorCarriesNumberMessageAndTheCallersPlace) {
  ErrorPlace expected;
  try {
    // clang-format off
    expected = placeOf(std::source_location::current()); raiseRunTimeError(ErrorNumber::typeMismatch);
    // clang-format on
    FAIL() << "no error raised";
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.number(), ErrorNumber::typeMismatch);
    EXPECT_EQ(std::string(error.what()), "Type mismatch");
    EXPECT_EQ(error.place(), expected);
  }
}

ErrorPlace placeOfError(void (*fault)()) {
  try {
    fault();
  } catch (const RunTimeError& error) {
    return error.place();
  }
  ADD_FAILURE() << "no error raised";
  return {};
}

// Faults of every kind, each from its own spot in the code.
void storeTooLarge() {
  storeSingle(Extended(1e39));
}
void storeTooLargeAgain() {
  storeSingle(Extended(-1e39));
}
void divideByZero() {
  (void)(Extended(1) / Extended(0));
}
void divideZeroByZero() {
  (void)(Extended(0) / Extended(0));
}
void powerTooLarge() {
  (void)powerOf(Extended(2), Extended(20000));
}
void negativeBaseFraction() {
  (void)powerOf(Extended(-2), Extended(0.5));
}
void integerTooLarge() {
  (void)toInteger16(Extended(40000));
}
void raiseDirectly() {
  raiseRunTimeError(ErrorNumber::inputPastEndOfFile);
}

TEST(RunTimeErrorTest, DistinctCallSitesGiveDistinctPlacesInOneSegment) {
  void (*const faults[])() = {storeTooLarge,    storeTooLargeAgain, divideByZero,
                              divideZeroByZero, powerTooLarge,      negativeBaseFraction,
                              integerTooLarge,  raiseDirectly};
  std::set<std::uint16_t> offsets;
  std::set<std::uint16_t> segments;
  for (auto fault : faults) {
    const ErrorPlace place = placeOfError(fault);
    offsets.insert(place.offset);
    segments.insert(place.segment);
  }
  EXPECT_EQ(offsets.size(), std::size(faults));
  EXPECT_EQ(segments.size(), 1u);
  EXPECT_EQ(placeOfError(storeTooLarge), placeOfError(storeTooLarge));
}

// Faults raised at made-up places, defined at the end of this file.
void raiseInADirectory();
void raiseInAnotherDirectory();
void raiseOnTheNextLine();

// The place a user reads in the report must not move while the code does not:
// these values are pinned, so a change to how a place is formed shows here.
// It is formed from the file's base name and the line, never the directory.
TEST(RunTimeErrorTest, ThePlaceOfAKnownCallSiteIsPinned) {
  EXPECT_EQ(formatPlace(placeOfError(raiseInADirectory)), "1C2A:E10F");
  EXPECT_EQ(formatPlace(placeOfError(raiseInAnotherDirectory)), "1C2A:E10F");
  EXPECT_EQ(formatPlace(placeOfError(raiseOnTheNextLine)), "1C2A:762A");
}

}  // namespace
}  // namespace keldrane

namespace keldrane {
namespace {
// clang-format off
#line 100 "src/app/pinned_site.cpp"
void raiseInADirectory() { raiseRunTimeError(ErrorNumber::overflow); }
#line 100 "/elsewhere/pinned_site.cpp"
void raiseInAnotherDirectory() { raiseRunTimeError(ErrorNumber::overflow); }
#line 101 "pinned_site.cpp"
void raiseOnTheNextLine() { raiseRunTimeError(ErrorNumber::overflow); }
// clang-format on
}  // namespace
}  // namespace keldrane
