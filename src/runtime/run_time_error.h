#pragma once

#include <cstdint>
#include <source_location>
#include <stdexcept>
#include <string>

namespace keldrane {

// The error numbers that arise on this program's paths.
namespace ErrorNumber {
inline constexpr int illegalFunctionCall = 5;
inline constexpr int overflow = 6;
inline constexpr int divisionByZero = 11;
inline constexpr int typeMismatch = 13;
inline constexpr int outOfStringSpace = 14;
inline constexpr int inputPastEndOfFile = 62;
}  // namespace ErrorNumber

// Where in the program an error arose: a fixed segment and an offset per
// raising call site, shown as "SSSS:OOOO".
struct ErrorPlace {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
  friend bool operator==(const ErrorPlace&, const ErrorPlace&) = default;
};

// The place of a call site; stable for a given source file and line.
ErrorPlace placeOf(std::source_location where);

// "SSSS:OOOO" in upper-case hexadecimal.
std::string formatPlace(ErrorPlace place);

// The message text of an error number; "Unprintable error" for numbers without one.
std::string errorMessage(int number);

// A fault that ends the program with the report, unless prompted input is
// converting a typed number and takes it over.
class RunTimeError : public std::runtime_error {
 public:
  RunTimeError(int number, ErrorPlace place);
  int number() const { return number_; }
  ErrorPlace place() const { return place_; }

 private:
  int number_;
  ErrorPlace place_;
};

// Throws the error with the caller's place.
[[noreturn]] void raiseRunTimeError(int number,
                                    std::source_location where = std::source_location::current());

}  // namespace keldrane
