/*
 * Runs parseControlSequence over a table of byte strings and compares what comes back with the
 * row's expected status, length and fields. Rows cover sequences that are complete, complete but
 * malformed, cut short, or broken by a foreign byte. A second test reads one parsed sequence
 * through its parameter accessor, which replaces a missing number with the caller's fallback.
 */
#include "keys/key_sequence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace keldrane {
namespace {

// Stands for a number that was not given, as distinct from a typed one: "\x1b[;5H" has it as its
// first parameter, while "\x1b[0 q" has 0.
constexpr int kAbsent = ControlSequence::kAbsent;

// What a parse should give: the status and length, and for a complete or
// incomplete sequence the fields read so far. Each parameter lists its
// sub-parameters.
struct Case {
  const char* name;
  // Needs at least two bytes, since the test reads bytes[1]. A hex escape takes in every hex digit
  // after it, so a literal must be split where one follows: "\x01A" would be the single byte 0x1A.
  std::string bytes;
  SequenceStatus status;
  // Bytes the sequence takes up, without what follows it: 3 for "\x1b[Ax". It is 0 while
  // incomplete, and for a broken sequence it stops before the offending byte, so "\x1b[1;"
  // followed by Esc gives 4.
  std::size_t length;
  char prefix = 0;
  // The last one read stays: " !" leaves '!' and marks the sequence malformed.
  char intermediate = 0;
  char final = 0;
  bool malformed = false;
  // A separator opens the next parameter even if nothing follows, so "1;" gives {1} and {kAbsent}.
  // Past the limit no new place opens and digits join the last number: 8 then 9 gives 8 * 10 + 9 =
  // 89.
  std::vector<std::vector<int>> parameters = {};
};

// Values are matched to the members of Case by position, so reordering those members means
// reordering every row. Trailing values left out take the member defaults.
const std::vector<Case> kCases = {
    // Complete sequences.
    {"CSI final alone", "\x1b[A", SequenceStatus::complete, 3, 0, 0, 'A'},
    {"SS3 final alone", "\x1bOP", SequenceStatus::complete, 3, 0, 0, 'P'},
    {"one parameter", "\x1b[3~", SequenceStatus::complete, 4, 0, 0, '~', false, {{3}}},
    {"two parameters", "\x1b[1;5C", SequenceStatus::complete, 6, 0, 0, 'C', false, {{1}, {5}}},
    {"empty parameters are absent",
     "\x1b[;5H",
     SequenceStatus::complete,
     5,
     0,
     0,
     'H',
     false,
     {{kAbsent}, {5}}},
    {"sub-parameters",
     "\x1b[97:65;2:3u",
     SequenceStatus::complete,
     12,
     0,
     0,
     'u',
     false,
     {{97, 65}, {2, 3}}},
    {"an empty sub-parameter",
     "\x1b[97::98u",
     SequenceStatus::complete,
     9,
     0,
     0,
     'u',
     false,
     {{97, kAbsent, 98}}},
    {"private marker", "\x1b[?1u", SequenceStatus::complete, 5, '?', 0, 'u', false, {{1}}},
    {"cursor reply", "\x1b[12;40R", SequenceStatus::complete, 8, 0, 0, 'R', false, {{12}, {40}}},
    {"intermediate byte", "\x1b[0 q", SequenceStatus::complete, 5, 0, ' ', 'q', false, {{0}}},
    {"rxvt Shift ends in $", "\x1b[3$", SequenceStatus::complete, 4, 0, 0, '$', false, {{3}}},
    {"SS3 with a modifier", "\x1bO5P", SequenceStatus::complete, 4, 0, 0, 'P', false, {{5}}},
    {"Linux console F1", "\x1b[[A", SequenceStatus::complete, 4, '[', 0, 'A'},
    {"only the first sequence", "\x1b[Ax", SequenceStatus::complete, 3, 0, 0, 'A'},
    {"huge numbers stop growing",
     "\x1b[99999999999~",
     SequenceStatus::complete,
     14,
     0,
     0,
     '~',
     false,
     {{9'999'999}}},
    // As many parameters and sub-parameters as a sequence may hold.
    {"eight parameters",
     "\x1b[1;2;3;4;5;6;7;8~",
     SequenceStatus::complete,
     18,
     0,
     0,
     '~',
     false,
     {{1}, {2}, {3}, {4}, {5}, {6}, {7}, {8}}},
    {"three sub-parameters",
     "\x1b[1:2:3u",
     SequenceStatus::complete,
     8,
     0,
     0,
     'u',
     false,
     {{1, 2, 3}}},
    // Malformed but complete: the decoder drops them whole.
    {"two intermediates", "\x1b[1 !q", SequenceStatus::complete, 6, 0, '!', 'q', true, {{1}}},
    {"marker after the start", "\x1b[1?u", SequenceStatus::complete, 5, 0, 0, 'u', true, {{1}}},
    {"too many sub-parameters",
     "\x1b[1:2:3:4u",
     SequenceStatus::complete,
     10,
     0,
     0,
     'u',
     true,
     {{1, 2, 34}}},  // the extra digits run on
    {"too many parameters",
     "\x1b[1;2;3;4;5;6;7;8;9~",
     SequenceStatus::complete,
     20,
     0,
     0,
     '~',
     true,
     {{1}, {2}, {3}, {4}, {5}, {6}, {7}, {89}}},  // the extra digits run on
    // Waiting for more.
    {"introducer alone", "\x1b[", SequenceStatus::incomplete, 0},
    {"SS3 introducer alone", "\x1bO", SequenceStatus::incomplete, 0},
    {"parameters without final",
     "\x1b[1;5",
     SequenceStatus::incomplete,
     0,
     0,
     0,
     0,
     false,
     {{1}, {5}}},
    {"Linux console prefix alone", "\x1b[[", SequenceStatus::incomplete, 0},
    // Broken by a byte that belongs to no sequence: the bytes before it go.
    {"control byte inside",
     "\x1b[1\x01"
     "A",
     SequenceStatus::broken,
     3,
     0,
     0,
     0,
     false,
     {{1}}},
    {"Esc inside", "\x1b[1;\x1b[A", SequenceStatus::broken, 4, 0, 0, 0, false, {{1}, {kAbsent}}},
    {"SS3 takes no intermediate", "\x1bO A", SequenceStatus::broken, 2},
    {"Linux console with no final", "\x1b[[1", SequenceStatus::broken, 3, '['},
};

TEST(KeySequence, ParsesTheSyntaxOfEachSequence) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const SequenceParse parse = parseControlSequence(c.bytes);
    EXPECT_EQ(parse.status, c.status);
    EXPECT_EQ(parse.length, c.length);
    const ControlSequence& sequence = parse.sequence;
    // The second byte alone decides this, so it must hold for incomplete and broken sequences too.
    EXPECT_EQ(sequence.ss3, c.bytes[1] == 'O');
    EXPECT_EQ(sequence.prefix, c.prefix);
    EXPECT_EQ(sequence.intermediate, c.intermediate);
    EXPECT_EQ(sequence.final, c.final);
    EXPECT_EQ(sequence.malformed, c.malformed);
    // Stops the whole test on a mismatch, later rows included, because the loops below index the
    // parsed parameters by the expected count.
    ASSERT_EQ(sequence.count, static_cast<int>(c.parameters.size()));
    for (std::size_t i = 0; i < c.parameters.size(); ++i) {
      // Goes through every sub-parameter place, not just those listed, so that unused places are
      // also checked to hold kAbsent.
      for (std::size_t sub = 0; sub < ControlSequence::kMaxSubParameters; ++sub) {
        const int expected = sub < c.parameters[i].size() ? c.parameters[i][sub] : kAbsent;
        EXPECT_EQ(sequence.parameters[i][sub], expected) << "parameter " << i << ':' << sub;
      }
    }
  }
}

// The arguments are the parameter, its sub-parameter, both counted from 0, and the fallback.
TEST(KeySequence, ParameterFallsBackWhereAbsent) {
  const ControlSequence sequence = parseControlSequence("\x1b[;5:2u").sequence;
  EXPECT_EQ(sequence.parameter(0, 0, 1), 1);  // empty
  EXPECT_EQ(sequence.parameter(1, 0, 1), 5);
  EXPECT_EQ(sequence.parameter(1, 1, 1), 2);
  // 7 occurs nowhere in the sequence, so it can only come from the fallback.
  EXPECT_EQ(sequence.parameter(1, 2, 7), 7);    // sub-parameter not given
  EXPECT_EQ(sequence.parameter(2, 0, -1), -1);  // parameter not given
}

}  // namespace
}  // namespace keldrane
