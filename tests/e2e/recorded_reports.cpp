/*
 * Holds the expected report lines, keyed by run name, and finds such lines in program output. The
 * record is read from its file at the first lookup and then shared; one pattern both checks its
 * entries and searches the output.
 */
#include "recorded_reports.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <stdexcept>

namespace keldrane::e2e {
namespace {

const std::regex& reportLine() {
  static const std::regex line("[A-Za-z ]+ in module MORVIDAN at address [0-9A-F]{4}:[0-9A-F]{4}");
  return line;
}

// Each line of the file: a run's name, a tab, its report line. Lines that are
// empty or start with # are comments.
std::map<std::string, std::string> readRecord() {
  const std::string path = std::string(KELDRANE_EXPECTED_DIR) + "/addresses.tsv";
  std::ifstream file(path);
  if (!file) throw std::runtime_error("no file " + path);
  std::map<std::string, std::string> reports;
  for (std::string line; std::getline(file, line);) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t tab = line.find('\t');
    // A line without a tab gets an empty report, which the pattern refuses, so the key below is
    // cut at a real tab. A repeated run name keeps its last report.
    const std::string report = tab == std::string::npos ? "" : line.substr(tab + 1);
    if (!std::regex_match(report, reportLine())) {
      throw std::runtime_error("not a run and its report line in " + path + ": " + line);
    }
    reports[line.substr(0, tab)] = report;
  }
  return reports;
}

const std::map<std::string, std::string>& record() {
  // If reading throws, the static stays uninitialized and the next call reads the file again.
  static const std::map<std::string, std::string> reports = readRecord();
  return reports;
}

}  // namespace

std::string recordedReport(const std::string& run) {
  auto found = record().find(run);
  if (found != record().end()) return found->second;
  ADD_FAILURE() << "no report recorded for the run " << run << " in expected/addresses.tsv";
  return "";
}

bool isRecordedReport(std::string_view line) {
  for (const auto& [run, report] : record()) {
    if (report == line) return true;
  }
  return false;
}

std::string reportLineIn(const std::string& output) {
  std::smatch match;
  // The pattern's first part takes letters and blanks but no line ends, so in "1\r\n\r\nOverflow
  // in module ..." the match starts at "Overflow".
  if (!std::regex_search(output, match, reportLine())) return "";
  return match.str();
}

}  // namespace keldrane::e2e
