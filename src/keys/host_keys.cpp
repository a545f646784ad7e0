/*
 * Maps the two forms in which a terminal sends a host key, a Ctrl+Alt letter or a kitty code with
 * modifiers, to decoder input. Both lookups pick a HostKey and leave the result to hostInput, so
 * the two routes give the same input for the same key.
 */
#include "keys/host_keys.h"

namespace keldrane {
namespace {

enum class HostKey { ctrlBreak, pause, printerCopy };

DecodedInput hostInput(HostKey host) {
  switch (host) {
    case HostKey::ctrlBreak:
      return DecodedKey{.key = KeyPress{0, 0}};
    case HostKey::pause:
      return PauseRequest{};
    case HostKey::printerCopy:
      // handToReceiver delivers the key first, then the printer copy request that the flag adds.
      return DecodedKey{.key = KeyPress{0, ScanCode::ctrlPrtSc}, .printerCopy = true};
  }
  return PauseRequest{};  // not reached: every host key is named above
}

}  // namespace

std::optional<DecodedInput> ctrlAltLetterInput(std::uint8_t letter) {
  // Setting bit 0x20 folds case: 'B' (0x42) becomes 'b' (0x62). The raw control byte 0x02 would
  // give 0x22 and match nothing.
  switch (letter | 0x20) {
    case 'b':
      return hostInput(HostKey::ctrlBreak);
    case 's':
    case 'w':  // for terminals that keep Ctrl+Alt+S for themselves (Konsole)
      return hostInput(HostKey::pause);
    case 'p':
      return hostInput(HostKey::printerCopy);
    default:
      return std::nullopt;
  }
}

std::optional<DecodedInput> kittyHostInput(int code, Modifiers modifiers) {
  using namespace host_keys;
  // Alt is ruled out before the code is looked at, so Ctrl+Alt+Pause does not break.
  if (modifiers.alt) return std::nullopt;
  switch (code) {
    case kPauseCode:
      return hostInput(modifiers.ctrl ? HostKey::ctrlBreak : HostKey::pause);
    case kPrintScreenCode:
      return hostInput(HostKey::printerCopy);
    case kScrollLockCode:
      if (modifiers.ctrl) return hostInput(HostKey::ctrlBreak);
      return std::nullopt;
    case kNumLockCode:
      if (modifiers.ctrl) return hostInput(HostKey::pause);
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

}  // namespace keldrane
