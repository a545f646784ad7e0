// Writes the golden tables of the x87's Extended results, with which the
// software type is compared on CPUs that have no x87 (tests/golden/). The
// operands come again from the seed written in each file, so only results are
// kept. Runs on x86 only; the same build gives the same files every time.
//
// Usage: gen_extended_tables <directory>
#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "extended_operands.h"
#include "runtime/arithmetic.h"
#include "runtime/extended.h"

#if !KELDRANE_HAS_HARDWARE_EXTENDED
#error "the golden tables record the x87: build this on x86"
#endif

namespace {

using namespace keldrane;
using namespace keldrane::fixtures;

// Written into the header of the rounding table, from which the inputs are generated again; a new
// seed therefore means a new table.
constexpr std::uint64_t kRoundingSeed = 1005;

HardExtended hard(Bits b) {
  return HardExtended::fromBits(b.signAndExponent, b.significand);
}

// Opens <directory>/extended_<name>.txt, replacing an existing file, and writes the header. On
// failure it reports the path and returns nullptr; otherwise the caller must pass the file to
// closeTable.
std::FILE* openTable(const std::string& directory, const std::string& name, const char* what,
                     std::uint64_t seed, const char* inputs) {
  const std::string path = directory + "/extended_" + name + ".txt";
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) {
    std::perror(path.c_str());
    return nullptr;
  }
  std::fprintf(file,
               "# %s on the x87, one line for each input, in hexadecimal.\n"
               "# made by: build/debug/tools/gen_extended_tables tests/golden "
               "(tools/gen_extended_tables.cpp)\n"
               "# seed: %" PRIu64
               "\n"
               "# inputs: %s\n",
               what, seed, inputs);
  return file;
}

// The error flag has to be read before fclose, which ends the stream's life. fclose can fail by
// itself when it flushes the last bytes, and it stands first in the condition so that the file is
// closed even after an earlier write error.
bool closeTable(std::FILE* file) {
  const bool written = std::ferror(file) == 0;
  return std::fclose(file) == 0 && written;
}

bool writeOperation(const std::string& directory, const RecordedOperation& operation) {
  const std::string name(operation.name);
  const std::string what = "Extended " + name + " (sign-and-exponent word, then significand)";
  std::FILE* file = openTable(directory, name, what.c_str(), operation.seed,
                              "operandPairs(seed, 100000), then each pair of specialOperands()");
  if (file == nullptr) return false;
  // Result lines carry no operands, so a line's position alone ties it to its input. The seeded
  // pairs come first, then each special operand as a with every special operand as b; changing
  // this order would mismatch the table.
  std::vector<std::pair<Bits, Bits>> pairs =
      operandPairs(operation.seed, kRecordedInputs, operation.operands);
  for (const Bits& a : specialOperands()) {
    for (const Bits& b : specialOperands()) pairs.emplace_back(a, b);
  }
  for (const auto& [a, b] : pairs) {
    const HardExtended result = applyOperation(operation.name, hard(a), hard(b));
    // Twenty hexadecimal digits without a gap: four for sign and exponent, sixteen for the
    // significand. A result of 1.0 reads 3FFF8000000000000000.
    std::fprintf(file, "%04X%016" PRIX64 "\n", result.signAndExponent(), result.significand());
  }
  return closeTable(file);
}

bool writeRounding(const std::string& directory) {
  std::FILE* file =
      openTable(directory, "rounding", "Extended rounded to binary32, then to binary64",
                kRoundingSeed, "roundingValues(seed, 100000)");
  if (file == nullptr) return false;
  for (const Bits& value : roundingValues(kRoundingSeed, kRecordedInputs)) {
    // Both roundings start from the Extended value; going to binary64 through binary32 would lose
    // bits. The value 1.0 gives 3F800000 3FF0000000000000.
    std::fprintf(file, "%08" PRIX32 " %016" PRIX64 "\n", bitsOfSingle(hard(value).toSingle()),
                 bitsOfDouble(hard(value).toDouble()));
  }
  return closeTable(file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <directory>\n", argv[0]);
    return 2;
  }
  // Comes before the first calculation, so that all tables are computed under the same settings.
  applyArithmeticSettings();
  bool written = writeRounding(argv[1]);
  for (const RecordedOperation& operation : kRecordedOperations) {
    // The call stands left of && so that one failed table does not keep the remaining ones from
    // being written; the exit status still becomes 1.
    written = writeOperation(argv[1], operation) && written;
  }
  return written ? 0 : 1;
}
