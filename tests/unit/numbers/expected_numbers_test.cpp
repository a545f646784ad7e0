// Every number in the expected outputs of the end-to-end runs
// (tests/e2e/expected), recomputed by the exact models: each typed entry read
// by the reading model, each result worked out in MPFR with the roundings of
// the arithmetic rules and laid out by the display model. The files were made
// by running the program; this checks them against models that share no code
// with it.

#include <gmp.h>
#include <gtest/gtest.h>
#include <mpfr.h>

#include <bit>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../../checkers/format_model.h"
#include "../../checkers/parse_model.h"

namespace {

using namespace keldrane::checkers;

std::vector<std::string> linesOf(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream contents;
  contents << file.rdbuf();
  std::vector<std::string> lines;
  std::string text = contents.str();
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// The Single the reading model makes of an entry; none when the entry is
// refused (not a number to its end) or overflows.
std::optional<float> entryValue(const std::string& entry) {
  const FullOutcome read = fullModel(entry, keldrane::NumberTarget::single);
  if (read.error != 0) return std::nullopt;
  if (entry.find_first_not_of(' ', read.end) != std::string::npos) return std::nullopt;
  return std::bit_cast<float>(static_cast<std::uint32_t>(read.bits));
}

// x rounded to a Single, or none beyond the Single range.
std::optional<float> storeSingle(mpfr_srcptr x) {
  const float stored = mpfr_get_flt(x, MPFR_RNDN);
  if (std::isinf(stored)) return std::nullopt;
  return stored;
}

// The energy: the square stored (the power is within far less than a Single's
// unit of the exact square), times the capacitance and divided by 10^6 in
// Extended and stored, then halved and stored. None when a store overflows.
std::optional<float> energyOf(float voltage, float capacitance) {
  Real exact(kExactPrecision), step;
  mpfr_set_flt(exact.get(), voltage, MPFR_RNDN);
  mpfr_sqr(exact.get(), exact.get(), MPFR_RNDN);  // exact
  std::optional<float> energy = storeSingle(exact.get());
  if (!energy) return std::nullopt;
  mpfr_set_flt(step.get(), *energy, MPFR_RNDN);
  mpfr_mul_d(step.get(), step.get(), capacitance, MPFR_RNDN);
  mpfr_div_ui(step.get(), step.get(), 1000000, MPFR_RNDN);
  energy = storeSingle(step.get());
  if (!energy) return std::nullopt;
  mpfr_set_flt(step.get(), *energy, MPFR_RNDN);
  mpfr_div_ui(step.get(), step.get(), 2, MPFR_RNDN);
  return storeSingle(step.get());
}

// What a file shows after its energy entries: the result line or the report.
struct EnergyCheck {
  std::vector<std::string> entries;
  std::size_t resultLine;
};

class ExpectedFiles : public ::testing::Test {
 protected:
  static std::vector<std::filesystem::path> files() {
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(KELDRANE_E2E_EXPECTED_DIR)) {
      if (entry.path().extension() == ".txt") paths.push_back(entry.path());
    }
    return paths;
  }
};

// Each entry typed at a prompt: accepted ones are numbers to their end,
// refused ones are followed by an empty line and "Redo from start".
TEST_F(ExpectedFiles, EveryEntryIsReadAsTheReadingModelReadsIt) {
  const std::regex prompt(R"(ENTER [^:]*:\? (.*))");
  int entries = 0;
  for (const auto& path : files()) {
    const std::vector<std::string> lines = linesOf(path);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::smatch match;
      if (!std::regex_search(lines[i], match, prompt)) continue;
      ++entries;
      const bool refused =
          i + 2 < lines.size() && lines[i + 1].empty() && lines[i + 2] == "Redo from start";
      EXPECT_EQ(entryValue(match[1]).has_value(), !refused)
          << path.filename() << " line " << i + 1 << ": " << lines[i];
    }
  }
  EXPECT_GT(entries, 0) << "no entries found in " << KELDRANE_E2E_EXPECTED_DIR;
}

// Each result shown, from the entries accepted before it; a report of an
// overflow where the model's computation overflows. A result of a screen that
// has no model here fails, so that a new file brings its model along.
TEST_F(ExpectedFiles, EveryResultIsTheExactModelsResult) {
  const std::regex prompt(R"(ENTER [^:]*:\? (.*))");
  const std::regex energyLine(R"(ENERGY STORED IN CAPACITOR = (.*) JOULES)");
  const std::regex otherResult(
      R"((REACTANCE IN OHMS|CAPACITANCE IN uF|PLATE AREA IN SQUARE IN|CELSIUS|FARENHEIT|KELVIN) +=)");
  const std::regex overflowReport("Overflow in module MORVIDAN at address");
  int results = 0;
  for (const auto& path : files()) {
    SCOPED_TRACE(path.filename().string());
    std::vector<float> accepted;
    for (const std::string& line : linesOf(path)) {
      std::smatch match;
      if (std::regex_search(line, match, prompt)) {
        if (std::optional<float> value = entryValue(match[1])) accepted.push_back(*value);
      } else if (std::regex_search(line, match, energyLine)) {
        ++results;
        ASSERT_GE(accepted.size(), 2U) << line;
        const std::optional<float> energy =
            energyOf(accepted[accepted.size() - 2], accepted.back());
        ASSERT_TRUE(energy.has_value()) << line;
        const std::string text = modelFormat(std::bit_cast<std::uint32_t>(*energy));
        EXPECT_EQ(match[1].str(), text + " ") << line;  // printNumber's blank
        accepted.clear();
      } else if (std::regex_search(line, otherResult)) {
        ADD_FAILURE() << "no model for the result " << line;
      } else if (std::regex_search(line, overflowReport)) {
        ++results;
        ASSERT_GE(accepted.size(), 2U) << line;
        EXPECT_FALSE(energyOf(accepted[accepted.size() - 2], accepted.back()).has_value())
            << "the model computes without overflow: " << line;
      }
    }
  }
  EXPECT_GT(results, 0) << "no results found in " << KELDRANE_E2E_EXPECTED_DIR;
}

}  // namespace
