// The software Extended against the x87 one: the same bits from every
// operation and conversion, the same faults, and the power function's
// primitives within a few units in the last place. On x86 the x87 computes
// the reference as the test runs; on every CPU the results are also compared
// with golden tables recorded from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "extended_operands.h"
#include "runtime/arithmetic.h"
#include "runtime/extended.h"
#include "runtime/extended_format.h"
#include "runtime/run_time_error.h"

namespace keldrane {
namespace {

using namespace fixtures;

template <class E>
Bits bitsOf(E value) {
  return {value.signAndExponent(), value.significand()};
}

SoftExtended soft(Bits b) {
  return SoftExtended::fromBits(b.signAndExponent, b.significand);
}

// ---------------------------------------------------------------- the golden tables

// A table of the x87's results recorded on x86 (tools/gen_extended_tables.cpp):
// the seed of its inputs and one line of results for each input.
struct GoldenTable {
  std::uint64_t seed = 0;
  std::vector<std::string> lines;
};

GoldenTable readGoldenTable(const std::string& name) {
  const std::string path = std::string(KELDRANE_GOLDEN_DIR) + "/extended_" + name + ".txt";
  std::ifstream file(path);
  if (!file) ADD_FAILURE() << "no golden table " << path;
  GoldenTable table;
  std::string line;
  while (std::getline(file, line)) {
    if (line.rfind("# seed: ", 0) == 0) {
      table.seed = std::stoull(line.substr(8));
    } else if (!line.empty() && line[0] != '#') {
      table.lines.push_back(line);
    }
  }
  return table;
}

std::string hexadecimal(std::uint64_t value, int digits) {
  char text[17];
  std::snprintf(text, sizeof text, "%0*" PRIX64, digits, value);
  return text;
}

// Compares the software type's results with the table's, line by line.
template <class Input, class Result>
void expectRecordedResults(const GoldenTable& table, const std::vector<Input>& inputs,
                           const Result& result) {
  ASSERT_EQ(table.lines.size(), inputs.size()) << "the table and its inputs are out of step";
  int mismatches = 0;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const std::string actual = result(inputs[i]);
    if (actual != table.lines[i] && ++mismatches <= 5) {
      ADD_FAILURE() << "input " << i << ": x87 " << table.lines[i] << ", software " << actual;
    }
  }
  EXPECT_EQ(mismatches, 0) << "of " << inputs.size();
}

TEST(SoftExtendedGoldenTest, ArithmeticGivesTheBitsRecordedFromTheX87) {
  for (const RecordedOperation& operation : kRecordedOperations) {
    SCOPED_TRACE(operation.name);
    const GoldenTable table = readGoldenTable(std::string(operation.name));
    std::vector<std::pair<Bits, Bits>> pairs =
        operandPairs(table.seed, kRecordedInputs, operation.operands);
    for (const Bits& a : specialOperands()) {
      for (const Bits& b : specialOperands()) pairs.emplace_back(a, b);
    }
    expectRecordedResults(table, pairs, [&](const std::pair<Bits, Bits>& pair) {
      const Bits r = bitsOf(applyOperation(operation.name, soft(pair.first), soft(pair.second)));
      return hexadecimal(r.signAndExponent, 4) + hexadecimal(r.significand, 16);
    });
  }
}

TEST(SoftExtendedGoldenTest, RoundingToBinary32AndBinary64GivesTheBitsRecordedFromTheX87) {
  const GoldenTable table = readGoldenTable("rounding");
  expectRecordedResults(table, roundingValues(table.seed, kRecordedInputs), [](Bits v) {
    return hexadecimal(bitsOfSingle(soft(v).toSingle()), 8) + " " +
           hexadecimal(bitsOfDouble(soft(v).toDouble()), 16);
  });
}

// ---------------------------------------------------------------- against the x87 itself

#if KELDRANE_HAS_HARDWARE_EXTENDED

constexpr int kPairs = 1'000'000;

// The bits reach the x87 unit through memory the compiler cannot see into.
HardExtended hard(Bits b) {
  volatile long double stored = HardExtended::fromBits(b.signAndExponent, b.significand).native();
  return HardExtended::fromNative(stored);
}

// What an operation gives: a result or a run-time error number.
template <class T>
using Outcome = std::variant<T, int>;

template <class Call>
auto outcomeOf(Call call) -> Outcome<decltype(call())> {
  try {
    return call();
  } catch (const RunTimeError& error) {
    return error.number();
  }
}

class SoftExtendedTest : public ::testing::Test {
 protected:
  void SetUp() override { applyArithmeticSettings(); }
};

using SoftOperation = std::function<SoftExtended(SoftExtended, SoftExtended)>;
using HardOperation = std::function<HardExtended(HardExtended, HardExtended)>;

// How many results fell in the corners of the range: evidence that the pairs reach them.
struct Corners {
  int subnormal = 0;
  int infinite = 0;
};

// Runs one operation over the pairs on both types; reports the first few differences.
Corners expectSameBits(const std::vector<std::pair<Bits, Bits>>& pairs, const SoftOperation& softOp,
                       const HardOperation& hardOp) {
  int mismatches = 0;
  Corners corners;
  for (const auto& [a, b] : pairs) {
    const Bits expected = bitsOf(hardOp(hard(a), hard(b)));
    const Bits actual = bitsOf(softOp(soft(a), soft(b)));
    if (expected != actual && ++mismatches <= 5) {
      ADD_FAILURE() << a << " and " << b << ": x87 " << expected << ", software " << actual;
    }
    const int field = expected.signAndExponent & kExtendedMaxBiased;
    if (field == 0 && expected.significand != 0) ++corners.subnormal;
    if (field == kExtendedMaxBiased && expected.significand == kExtendedIntegerBit)
      ++corners.infinite;
  }
  EXPECT_EQ(mismatches, 0);
  return corners;
}

struct OperationCase {
  const char* name;
  SoftOperation softOp;
  HardOperation hardOp;
  Operation operands;
};

const OperationCase kOperations[] = {
    {"sum", [](SoftExtended a, SoftExtended b) { return a + b; },
     [](HardExtended a, HardExtended b) { return a + b; }, Operation::sum},
    {"difference", [](SoftExtended a, SoftExtended b) { return a - b; },
     [](HardExtended a, HardExtended b) { return a - b; }, Operation::sum},
    {"product", [](SoftExtended a, SoftExtended b) { return a * b; },
     [](HardExtended a, HardExtended b) { return a * b; }, Operation::product},
    {"quotient", [](SoftExtended a, SoftExtended b) { return SoftExtended::quotient(a, b); },
     [](HardExtended a, HardExtended b) { return HardExtended::quotient(a, b); },
     Operation::quotient},
};

TEST_F(SoftExtendedTest, ArithmeticGivesTheSameBitsOverAMillionPairsEach) {
  std::uint64_t seed = 20261221;
  for (const OperationCase& operation : kOperations) {
    SCOPED_TRACE(operation.name);
    const Corners corners = expectSameBits(operandPairs(seed++, kPairs, operation.operands),
                                           operation.softOp, operation.hardOp);
    EXPECT_GT(corners.subnormal, 1000);
    if (std::string_view(operation.name) != "sum" &&
        std::string_view(operation.name) != "difference") {
      EXPECT_GT(corners.infinite, 1000);  // sums overflow only at the very top
    }
  }
}

TEST_F(SoftExtendedTest, ArithmeticOnSpecialOperandsGivesTheSameBits) {
  std::vector<std::pair<Bits, Bits>> pairs;
  for (const Bits& a : specialOperands()) {
    for (const Bits& b : specialOperands()) pairs.emplace_back(a, b);
  }
  for (const OperationCase& operation : kOperations) {
    SCOPED_TRACE(operation.name);
    expectSameBits(pairs, operation.softOp, operation.hardOp);
  }
}

TEST_F(SoftExtendedTest, DivisionRaisesTheSameFaults) {
  OperandSource source(7);
  int mismatches = 0;
  for (int i = 0; i < 200'000; ++i) {
    const Bits a = source.uniform(0, 3) == 0
                       ? Bits{static_cast<std::uint16_t>(source.next() & kExtendedSignBit), 0}
                       : source.any();
    const Bits b = source.uniform(0, 1) == 0
                       ? Bits{static_cast<std::uint16_t>(source.next() & kExtendedSignBit), 0}
                       : source.any();
    const auto expected = outcomeOf([&] { return bitsOf(hard(a) / hard(b)); });
    const auto actual = outcomeOf([&] { return bitsOf(soft(a) / soft(b)); });
    if (expected != actual && ++mismatches <= 5) ADD_FAILURE() << a << " / " << b;
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(outcomeOf([] { return bitsOf(SoftExtended(1) / SoftExtended(0)); }),
            (Outcome<Bits>{ErrorNumber::divisionByZero}));
  EXPECT_EQ(outcomeOf([] { return bitsOf(SoftExtended(0) / -SoftExtended(0)); }),
            (Outcome<Bits>{ErrorNumber::overflow}));
}

TEST_F(SoftExtendedTest, ComparisonGivesTheSameOrder) {
  auto pairs = operandPairs(99, kPairs, Operation::sum);
  for (const Bits& a : specialOperands()) {
    for (const Bits& b : specialOperands()) pairs.emplace_back(a, b);
  }
  int mismatches = 0;
  for (const auto& [a, b] : pairs) {
    const std::partial_ordering expected = hard(a) <=> hard(b);
    const std::partial_ordering actual = soft(a) <=> soft(b);
    const bool sameEquality = (hard(a) == hard(b)) == (soft(a) == soft(b));
    if ((expected != actual || !sameEquality) && ++mismatches <= 5) {
      ADD_FAILURE() << a << " against " << b;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// Every binary32 and binary64 class: random encodings and exponents around
// the subnormal range.
TEST_F(SoftExtendedTest, Binary32AndBinary64EnterExactly) {
  OperandSource source(3);
  int mismatches = 0;
  for (int i = 0; i < kPairs; ++i) {
    const auto single = singleFromBits(static_cast<std::uint32_t>(source.next()));
    const double binary64 = doubleFromBits(source.next());
    const int integer = static_cast<int>(static_cast<std::uint32_t>(source.next()));
    const int wholeShift = source.uniform(0, 63);
    const std::uint64_t whole = source.next() >> wholeShift;
    const bool same =
        bitsOf(SoftExtended(single)) == bitsOf(HardExtended(single)) &&
        bitsOf(SoftExtended(binary64)) == bitsOf(HardExtended(binary64)) &&
        bitsOf(SoftExtended(integer)) == bitsOf(HardExtended(integer)) &&
        bitsOf(SoftExtended::fromUnsigned(whole)) == bitsOf(HardExtended::fromUnsigned(whole));
    if (!same && ++mismatches <= 5) {
      ADD_FAILURE() << bitsOfSingle(single) << ' ' << bitsOfDouble(binary64) << ' ' << integer
                    << ' ' << whole;
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(bitsOf(SoftExtended(-2147483647 - 1)), (Bits{0xC01E, kExtendedIntegerBit}));
}

TEST_F(SoftExtendedTest, RoundingToBinary32AndBinary64GivesTheSameBits) {
  const std::vector<Bits> values = roundingValues(5, kPairs);
  int mismatches = 0;
  for (const Bits& v : values) {
    const bool same = bitsOfSingle(soft(v).toSingle()) == bitsOfSingle(hard(v).toSingle()) &&
                      bitsOfDouble(soft(v).toDouble()) == bitsOfDouble(hard(v).toDouble());
    if (!same && ++mismatches <= 5) ADD_FAILURE() << v;
  }
  EXPECT_EQ(mismatches, 0);
}

TEST_F(SoftExtendedTest, StoreAndIntegerConversionRaiseTheSameFaults) {
  OperandSource source(11);
  int mismatches = 0;
  for (int i = 0; i < 200'000; ++i) {
    const Bits v =
        source.withExponent(i % 2 == 0 ? source.uniform(120, 130) : source.uniform(-3, 17));
    const auto storedHard = outcomeOf([&] { return bitsOfSingle(storeSingle(hard(v))); });
    const auto storedSoft = outcomeOf([&] { return bitsOfSingle(storeSingle(soft(v))); });
    const auto integerHard = outcomeOf([&] { return toInteger16(hard(v)); });
    const auto integerSoft = outcomeOf([&] { return toInteger16(soft(v)); });
    if ((storedHard != storedSoft || integerHard != integerSoft) && ++mismatches <= 5) {
      ADD_FAILURE() << v;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// ---------------------------------------------------------------- the power function

// The distance in units of the last place between two finite values of one sign.
std::uint64_t ulpsApart(Bits a, Bits b) {
  if ((a.signAndExponent & kExtendedSignBit) != (b.signAndExponent & kExtendedSignBit))
    return ~std::uint64_t{0};
  const auto key = [](Bits v) {
    return (U128{v.signAndExponent & unsigned{kExtendedMaxBiased}} << 63) |
           (v.significand & ~kExtendedIntegerBit);
  };
  const U128 x = key(a);
  const U128 y = key(b);
  return static_cast<std::uint64_t>(x > y ? x - y : y - x);
}

struct WorstCase {
  std::uint64_t ulps = 0;
  Bits where{};
  void note(std::uint64_t distance, Bits argument) {
    if (distance > ulps) ulps = distance, where = argument;
  }
};

// The widest gap between the two types' results of one function over the
// arguments drawn (a draw may give none).
template <class Draw, class HardFunction, class SoftFunction>
WorstCase widestGap(int count, Draw draw, HardFunction hardFunction, SoftFunction softFunction) {
  WorstCase worst;
  for (int i = 0; i < count; ++i) {
    const std::optional<Bits> x = draw(i);
    if (x)
      worst.note(ulpsApart(bitsOf(hardFunction(hard(*x))), bitsOf(softFunction(soft(*x)))), *x);
  }
  return worst;
}

TEST_F(SoftExtendedTest, Log2IsWithinAFewUlpsOfTheX87) {
  OperandSource source(13);
  const WorstCase worst = widestGap(
      200'000,
      [&](int i) -> std::optional<Bits> {
        Bits x = i % 4 == 0 ? source.withExponent(source.uniform(-1, 0)) : source.any();
        x.signAndExponent &= kExtendedMaxBiased;  // positive
        if (x.significand == 0) return std::nullopt;
        return x;
      },
      [](HardExtended x) { return scaledLog2(x, HardExtended(1)); },
      [](SoftExtended x) { return scaledLog2(x, SoftExtended(1)); });
  EXPECT_LE(worst.ulps, 2u) << worst.where;
  std::cout << "log2: at most " << worst.ulps << " ulp apart (at " << worst.where << ")\n";
}

TEST_F(SoftExtendedTest, TwoToPowerMinusOneIsWithinAFewUlpsOfTheX87) {
  OperandSource source(17);
  const WorstCase worst = widestGap(
      200'000,
      [&](int i) -> std::optional<Bits> {
        // The power function's range [0, 0.5), small arguments included.
        Bits x =
            source.withExponent(i % 4 == 0 ? source.uniform(-200, -2) : source.uniform(-3, -2));
        x.signAndExponent &= kExtendedMaxBiased;
        if (x.significand == 0) return std::nullopt;
        return x;
      },
      [](HardExtended x) { return twoToPowerMinusOne(x); },
      [](SoftExtended x) { return twoToPowerMinusOne(x); });
  EXPECT_LE(worst.ulps, 2u) << worst.where;
  std::cout << "2^x - 1: at most " << worst.ulps << " ulp apart (at " << worst.where << ")\n";
}

// The special cases of y log2 x and of the power: zeros, infinities, NaNs,
// negative bases and the encodings the x87 rejects give the same result, NaN
// or fault.
TEST_F(SoftExtendedTest, Log2AndPowerOfSpecialOperandsGiveTheSameResults) {
  int mismatches = 0;
  for (const Bits& x : specialOperands()) {
    for (const Bits& y : specialOperands()) {
      const Bits expected = bitsOf(scaledLog2(hard(x), hard(y)));
      const Bits actual = bitsOf(scaledLog2(soft(x), soft(y)));
      const auto expectedPower = outcomeOf([&] { return bitsOf(powerOf(hard(x), hard(y))); });
      const auto actualPower = outcomeOf([&] { return bitsOf(powerOf(soft(x), soft(y))); });
      if ((expected != actual || expectedPower != actualPower) && ++mismatches <= 5) {
        ADD_FAILURE() << x << " and " << y << ": x87 " << expected << ", software " << actual;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// Where both types find the same y log2 x, the powers agree to a few ulps; a
// differing exponent t may shift the power by t's own rounding, so those are
// only counted.
TEST_F(SoftExtendedTest, PowerIsWithinAFewUlpsOfTheX87) {
  OperandSource source(19);
  WorstCase worst;
  WorstCase exponentWorst;
  int sameExponent = 0;
  for (int i = 0; i < 100'000; ++i) {
    Bits x = source.withExponent(source.uniform(-300, 300));
    x.signAndExponent &= kExtendedMaxBiased;
    const Bits y = source.withExponent(source.uniform(-8, 5));
    if (x.significand == 0) continue;
    const Bits hardT = bitsOf(scaledLog2(hard(x), hard(y)));
    const Bits softT = bitsOf(scaledLog2(soft(x), soft(y)));
    exponentWorst.note(ulpsApart(hardT, softT), x);
    if (hardT != softT) continue;
    ++sameExponent;
    const auto expected = outcomeOf([&] { return bitsOf(powerOf(hard(x), hard(y))); });
    const auto actual = outcomeOf([&] { return bitsOf(powerOf(soft(x), soft(y))); });
    ASSERT_EQ(expected.index(), actual.index()) << x << " ^ " << y;
    if (expected.index() == 0) worst.note(ulpsApart(std::get<0>(expected), std::get<0>(actual)), x);
  }
  EXPECT_GT(sameExponent, 90'000);
  EXPECT_LE(exponentWorst.ulps, 2u) << exponentWorst.where;
  // Each primitive is within an ulp; squaring the root doubles its error and
  // the scaling or the reciprocal rounds once more.
  EXPECT_LE(worst.ulps, 8u) << worst.where;
  std::cout << "power: " << sameExponent << " of 100000 with the same y log2 x, at most "
            << worst.ulps << " ulp apart\n";
}

// Whether the exact square (48 bits, exact in Extended) lies halfway between two Singles.
bool halfwayBetweenSingles(SoftExtended exactSquare) {
  const int exponent = (exactSquare.signAndExponent() & kExtendedMaxBiased) - kExtendedExponentBias;
  const int dropped = 40 + (exponent < -126 ? -126 - exponent : 0);
  if (dropped > 64) return false;
  if (dropped == 64) return exactSquare.significand() == kExtendedIntegerBit;
  const std::uint64_t tail = exactSquare.significand() & ((std::uint64_t{1} << dropped) - 1);
  return tail == std::uint64_t{1} << (dropped - 1);
}

// The screens square positive Singles: stored, both types give the same Single
// or the same fault, except where the square is exactly halfway.
TEST_F(SoftExtendedTest, StoredSquaresOfSinglesAreTheSame) {
  OperandSource source(23);
  int halfway = 0;
  int mismatches = 0;
  for (int i = 0; i < 1'000'000; ++i) {
    auto bits = static_cast<std::uint32_t>(source.next()) & 0x7FFFFFFF;
    if (i % 8 == 0) bits &= 0xFF800FFF;  // short significands: squares with ties
    if (bits >= 0x7F800000) continue;    // not finite
    const Single x = singleFromBits(bits);
    if (bits == 0) continue;
    if (halfwayBetweenSingles(SoftExtended(x) * SoftExtended(x))) {
      ++halfway;
      continue;
    }
    const auto expected = outcomeOf(
        [&] { return bitsOfSingle(storeSingle(powerOf(HardExtended(x), HardExtended(2.0f)))); });
    const auto actual = outcomeOf(
        [&] { return bitsOfSingle(storeSingle(powerOf(SoftExtended(x), SoftExtended(2.0f)))); });
    if (expected != actual && ++mismatches <= 5) ADD_FAILURE() << std::hex << bits;
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_GT(halfway, 0) << "the short significands should reach some exact halfway squares";
  std::cout << "squares: " << halfway << " exact halfway cases left out\n";
}

#else

TEST(SoftExtendedTest, ComparedWithTheX87) {
  GTEST_SKIP() << "no x87 on this CPU: the software Extended is compared with the golden "
                  "tables recorded from one";
}

#endif

}  // namespace
}  // namespace keldrane
