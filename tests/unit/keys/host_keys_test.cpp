// The host keys as the page sends them: the page's script carries the same
// bytes and kitty codes as the decoder's table, and each decodes to its key.
#include "keys/host_keys.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

namespace keldrane {
namespace {

// When the file cannot be opened, the result is an empty string, and the failure then shows in
// objectBody, which names the object it did not find.
std::string pageScript() {
  std::ifstream file(KELDRANE_PAGE_SCRIPT);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The body of "const name = {...};" in the script.
std::string objectBody(const std::string& script, const std::string& name) {
  // The match holds iterators into script, so script has to outlive it. The body runs to the first
  // closing brace, so an object with a nested brace would be cut short there.
  std::smatch found;
  EXPECT_TRUE(std::regex_search(script, found, std::regex("const " + name + " = \\{([^}]*)\\}")))
      << name << " is not in the page's script";
  // Without a match the empty body gives an empty map, and the caller's comparison fails as well.
  return found.size() > 1 ? found[1].str() : std::string();
}

// A JavaScript string literal's text, with its \xNN escapes.
std::string unescaped(const std::string& literal) {
  std::string bytes;
  for (std::size_t at = 0; at < literal.size(); ++at) {
    // The bound makes sure both hex digits are there. For \x1b the two digits after the x give 27,
    // and at moves 3 here and 1 in the loop, past the four characters. Other escapes are copied as
    // they stand, backslash included.
    if (literal.compare(at, 2, "\\x") == 0 && at + 3 < literal.size()) {
      bytes += static_cast<char>(std::stoi(literal.substr(at + 2, 2), nullptr, 16));
      at += 3;
    } else {
      bytes += literal[at];
    }
  }
  return bytes;
}

// name: 'bytes' entries.
std::map<std::string, std::string> stringEntries(const std::string& body) {
  std::map<std::string, std::string> entries;
  // The iterator refers to this regex while it runs, so it must be a named object, not a
  // temporary.
  std::regex entry("(\\w+): '([^']*)'");
  for (auto it = std::sregex_iterator(body.begin(), body.end(), entry);
       it != std::sregex_iterator(); ++it) {
    entries[(*it)[1].str()] = unescaped((*it)[2].str());
  }
  return entries;
}

// Name: number entries.
std::map<std::string, int> numberEntries(const std::string& body) {
  std::map<std::string, int> entries;
  std::regex entry("(\\w+): (\\d+)");
  for (auto it = std::sregex_iterator(body.begin(), body.end(), entry);
       it != std::sregex_iterator(); ++it) {
    entries[(*it)[1].str()] = std::stoi((*it)[2].str());
  }
  return entries;
}

TEST(HostKeys, ThePageSendsTheBytesOfTheHostKeys) {
  const std::map<std::string, std::string> expected = {
      {"ctrlBreak", std::string(host_keys::kCtrlBreakBytes)},
      {"keyLabels", std::string(host_keys::kKeyLabelsBytes)},
      {"pause", std::string(host_keys::kPauseBytes)},
      {"printerCopy", std::string(host_keys::kPrinterCopyBytes)},
  };
  // Whole maps are compared, so an entry too many in the script fails just as a missing or changed
  // one does.
  EXPECT_EQ(stringEntries(objectBody(pageScript(), "kHostKeys")), expected);
}

TEST(HostKeys, ThePageReportsTheKittyCodesOfTheKeysTerminalsLack) {
  const std::map<std::string, int> expected = {
      {"NumLock", host_keys::kNumLockCode},
      {"Pause", host_keys::kPauseCode},
      {"PrintScreen", host_keys::kPrintScreenCode},
      {"ScrollLock", host_keys::kScrollLockCode},
  };
  EXPECT_EQ(numberEntries(objectBody(pageScript(), "kKittyKeys")), expected);
}

std::vector<DecodedInput> decoded(std::string_view bytes) {
  KeyDecoder decoder;
  decoder.feed(bytes);
  // An Esc still waiting for a second byte becomes a key only once the timeout has passed.
  decoder.advance(KeyDecoder::kEscapeTimeout);
  std::vector<DecodedInput> out;
  while (decoder.hasInput()) out.push_back(decoder.takeInput());
  return out;
}

bool isCtrlBreak(const DecodedInput& input) {
  const auto* key = std::get_if<DecodedKey>(&input);
  return key != nullptr && key->key == KeyPress{0, 0} && !key->printerCopy;
}
bool isPause(const DecodedInput& input) {
  return std::holds_alternative<PauseRequest>(input);
}
// Only the flag is looked at; the character and scan code that come with it are checked in the
// decoder's own tests.
bool isPrinterCopy(const DecodedInput& input) {
  const auto* key = std::get_if<DecodedKey>(&input);
  return key != nullptr && key->printerCopy;
}

// As the page's key handler sends them: CSI code u, CSI code;5 u with Ctrl.
std::string kittyReport(int code, bool ctrl) {
  // The modifier is 1 plus 4 for Ctrl: code 57362 gives Esc [57362u alone and Esc [57362;5u with
  // Ctrl.
  return "\x1b[" + std::to_string(code) + (ctrl ? ";5u" : "u");
}

TEST(HostKeys, EachDecodesToItsKey) {
  using namespace host_keys;
  const struct {
    const char* name;
    std::string bytes;
    bool (*is)(const DecodedInput&);
  } kCases[] = {
      {"Ctrl+Alt+B", std::string(kCtrlBreakBytes), isCtrlBreak},
      {"Ctrl+Alt+S", std::string(kPauseBytes), isPause},
      {"Ctrl+Alt+P", std::string(kPrinterCopyBytes), isPrinterCopy},
      {"Pause", kittyReport(kPauseCode, false), isPause},
      {"Ctrl+Pause", kittyReport(kPauseCode, true), isCtrlBreak},
      {"Print Screen", kittyReport(kPrintScreenCode, false), isPrinterCopy},
      {"Ctrl+Scroll Lock", kittyReport(kScrollLockCode, true), isCtrlBreak},
      {"Ctrl+Num Lock", kittyReport(kNumLockCode, true), isPause},
  };
  for (const auto& key : kCases) {
    std::vector<DecodedInput> inputs = decoded(key.bytes);
    // This has to stop the test, since inputs[0] is read next. It also shows that no stray key
    // comes along.
    ASSERT_EQ(inputs.size(), 1u) << key.name;
    EXPECT_TRUE(key.is(inputs[0])) << key.name;
  }
}

}  // namespace
}  // namespace keldrane
