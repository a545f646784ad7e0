#pragma once

#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace keldrane::e2e {

// A table of cases from tests/e2e/cases/, which the browser's end-to-end tests
// read too, so that both hosts are checked against the same rows.
inline nlohmann::json caseTable(const std::string& file) {
  const std::string path = std::string(KELDRANE_CASES_DIR) + "/" + file;
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read the case table " + path);
  return nlohmann::json::parse(in);
}

}  // namespace keldrane::e2e
