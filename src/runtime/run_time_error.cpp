/*
 * Turns an error number and a call site into an exception: raising hashes the caller's file name
 * and line into a place, and the constructor looks the message up in a fixed table. The place
 * stays numeric until it is formatted for a report.
 */
#include "runtime/run_time_error.h"

#include <array>
#include <string_view>

namespace keldrane {
namespace {

// The segment of the program's code, fixed for the whole program.
constexpr std::uint16_t kCodeSegment = 0x1C2A;

struct MessageEntry {
  int number;
  std::string_view text;
};

constexpr std::array<MessageEntry, 6> kMessages{{
    {ErrorNumber::illegalFunctionCall, "Illegal function call"},
    {ErrorNumber::overflow, "Overflow"},
    {ErrorNumber::divisionByZero, "Division by zero"},
    {ErrorNumber::typeMismatch, "Type mismatch"},
    {ErrorNumber::outOfStringSpace, "Out of string space"},
    {ErrorNumber::inputPastEndOfFile, "Input past end of file"},
}};

// FNV-1a, folded to 16 bits: a cheap, stable digest of the call site.
std::uint16_t digest(std::string_view text, std::uint32_t line) {
  std::uint32_t hash = 2166136261u;
  auto mix = [&hash](unsigned char byte) {
    hash ^= byte;
    hash *= 16777619u;
  };
  // Only the name after the last slash is hashed, so the build directory does not change the
  // offset; files of the same name in different directories give the same offset for the same
  // line.
  std::size_t slash = text.find_last_of('/');
  for (char c : text.substr(slash == std::string_view::npos ? 0 : slash + 1)) {
    mix(static_cast<unsigned char>(c));
  }
  // The line goes in as four bytes, lowest first, whatever the machine's byte order.
  for (int shift = 0; shift < 32; shift += 8) mix(static_cast<unsigned char>(line >> shift));
  return static_cast<std::uint16_t>((hash >> 16) ^ (hash & 0xFFFFu));
}

}  // namespace

ErrorPlace placeOf(std::source_location where) {
  std::string_view file = where.file_name();
  std::uint16_t offset = digest(file, where.line());
  return ErrorPlace{kCodeSegment, offset};
}

std::string formatPlace(ErrorPlace place) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // Nine colons to start with: the digits overwrite all but index 4, so 0x1C2A and 0x00FF give
  // "1C2A:00FF".
  std::string text(9, ':');
  for (int i = 0; i < 4; ++i) {
    text[static_cast<std::size_t>(i)] = kHex[(place.segment >> (12 - 4 * i)) & 0xF];
    text[static_cast<std::size_t>(5 + i)] = kHex[(place.offset >> (12 - 4 * i)) & 0xF];
  }
  return text;
}

std::string errorMessage(int number) {
  for (const MessageEntry& entry : kMessages) {
    if (entry.number == number) return std::string(entry.text);
  }
  return "Unprintable error";
}

RunTimeError::RunTimeError(int number, ErrorPlace place)
    : std::runtime_error(errorMessage(number)), number_(number), place_(place) {}

void raiseRunTimeError(int number, std::source_location where) {
  throw RunTimeError(number, placeOf(where));
}

}  // namespace keldrane
