/*
 * Checks decodeConsoleKey as a table: each row pairs one console key event with the PC key, pause
 * request or absence of input it must decode to. The helpers down and key build the two sides of a
 * row, and a single parameterized test compares them. Rows are independent, since the decoder is
 * given nothing but the event, so a new case needs only a new row with a name of its own.
 */
#include "windows/console_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace keldrane {
namespace {

using namespace console_key_state;

constexpr std::uint32_t kCtrl = kLeftCtrl;
constexpr std::uint32_t kAlt = kLeftAlt;
// AltGr is reported as right Alt together with left Ctrl. The host-key rows use left Alt with left
// Ctrl, so the side of the Alt key is what separates a typed AltGr character from a Ctrl+Alt
// command.
constexpr std::uint32_t kAltGr = kRightAlt | kLeftCtrl;

// Virtual keys of the cases.
constexpr std::uint16_t kVkBack = 0x08, kVkTab = 0x09, kVkReturn = 0x0D, kVkShift = 0x10,
                        kVkMenu = 0x12, kVkPause = 0x13, kVkCancel = 0x03, kVkEscape = 0x1B,
                        kVkEnd = 0x23, kVkHome = 0x24, kVkLeft = 0x25, kVkNext = 0x22,
                        kVkSnapshot = 0x2C, kVkNumpad1 = 0x61, kVkNumpad7 = 0x67, kVkF1 = 0x70,
                        kVkF10 = 0x79, kVkF12 = 0x7B, kVkNumLock = 0x90;

// An expected value of nullopt means that the event yields no input at all, which differs from
// kBreak, a real key whose two bytes are both zero.
struct Case {
  const char* name;
  ConsoleKeyEvent event;
  std::optional<DecodedInput> expected;
};

// Takes ints so that rows can mix character literals, code page 437 values such as 0x82 and plain
// scan codes; both must fit in a byte, as the casts would cut off anything larger.
DecodedInput key(int character, int scanCode) {
  return DecodedKey{
      .key = KeyPress{static_cast<std::uint8_t>(character), static_cast<std::uint8_t>(scanCode)}};
}
// Builds a press; the rows about releases spell out the event with false as its first member.
// Character 0 stands for a key to which the console gave no character.
ConsoleKeyEvent down(std::uint16_t virtualKey, char16_t character, std::uint32_t state = 0) {
  return ConsoleKeyEvent{true, virtualKey, character, state};
}

const DecodedInput kBreak = key(0, 0);
// The request for a printer copy travels as an ordinary key, character 0 with scan code 114, plus
// a flag, whereas a pause is a separate alternative of DecodedInput.
const DecodedInput kPrinterCopy = DecodedKey{.key = KeyPress{0, 114}, .printerCopy = true};
const DecodedInput kPause = PauseRequest{};

class ConsoleKeysTest : public testing::TestWithParam<Case> {};

TEST_P(ConsoleKeysTest, GivesThePcKey) {
  const Case& c = GetParam();
  EXPECT_EQ(decodeConsoleKey(c.event), c.expected);
}

// A non-zero character is the typed one, while extended keys have character 0 and are told apart
// by scan code: F1 gives 59 and Shift+F1 gives 84. Ctrl with a letter gives its place in the
// alphabet even when the console supplies no character, so Z gives 26. The enhanced flag matters
// for Alt+Enter, 28 against 166 on the keypad, but not for Home, which is 71 either way. Digits
// composed with Alt on the keypad yield nothing; the finished character comes with the release of
// Alt, the one release here that produces a key. The last argument turns row names into test
// names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Keys, ConsoleKeysTest,
    testing::Values(
        // Characters: as typed, with the scan code of their US-layout key.
        Case{"Letter", down('A', u'a'), key('a', 30)},
        Case{"ShiftedLetter", down('A', u'A', kShift), key('A', 30)},
        Case{"CapsLockLetterWithShift", down('A', u'a', kShift), key('a', 30)},
        Case{"Digit", down('4', u'4'), key('4', 5)},
        Case{"ShiftedDigitIsItsSign", down('4', u'$', kShift), key('$', 5)},
        Case{"KeypadDigitWithNumLock", down(kVkNumpad7, u'7'), key('7', 71)},
        Case{"OutsideAsciiInCodePage437", down(0, u'\u00E9'), key(0x82, 0)},
        Case{"OutsideCodePage437", down(0, u'\u20AC'), std::nullopt},
        Case{"AltGrCharacter", down('Q', u'@', kAltGr), key('@', 3)},
        // Keys with a character code of their own.
        Case{"Enter", down(kVkReturn, u'\r'), key(13, 28)},
        Case{"AltEnter", down(kVkReturn, 0, kAlt), key(0, 28)},
        Case{"AltKeypadEnter", down(kVkReturn, 0, kAlt | kEnhanced), key(0, 166)},
        Case{"Escape", down(kVkEscape, u'\x1b'), key(27, 1)},
        Case{"EscapeWithoutCharacter", down(kVkEscape, 0), key(27, 1)},
        Case{"Backspace", down(kVkBack, u'\b'), key(8, 14)},
        Case{"CtrlBackspace", down(kVkBack, 0x7F, kCtrl), key(127, 14)},
        Case{"Tab", down(kVkTab, u'\t'), key(9, 15)},
        Case{"ShiftTab", down(kVkTab, 0, kShift), key(0, 15)},
        // Extended keys.
        Case{"F1", down(kVkF1, 0), key(0, 59)}, Case{"F12", down(kVkF12, 0), key(0, 134)},
        Case{"ShiftF1", down(kVkF1, 0, kShift), key(0, 84)},
        Case{"AltF10", down(kVkF10, 0, kAlt), key(0, 113)},
        Case{"GrayHome", down(kVkHome, 0, kEnhanced), key(0, 71)},
        Case{"KeypadHome", down(kVkHome, 0), key(0, 71)},
        Case{"CtrlLeft", down(kVkLeft, 0, kCtrl), key(0, 115)},
        Case{"CtrlEnd", down(kVkEnd, 0, kRightCtrl), key(0, 117)},
        Case{"CtrlPageDown", down(kVkNext, 0, kCtrl), key(0, 118)},
        Case{"CtrlHome", down(kVkHome, 0, kCtrl), key(0, 119)},
        Case{"AltLetter", down('A', u'a', kAlt), key(0, 30)},
        Case{"AltDigit", down('1', u'1', kAlt), key(0, 120)},
        Case{"AltKeypadDigitWhileComposing", down(kVkNumpad1, 0, kAlt), std::nullopt},
        // Control codes.
        Case{"CtrlC", down('C', u'\x03', kCtrl), key(3, 46)},
        Case{"CtrlA", down('A', u'\x01', kCtrl), key(1, 30)},
        Case{"CtrlLetterWithoutCharacter", down('Z', 0, kRightCtrl), key(26, 44)},
        // The host keys, and the PC's own where the console reports them.
        Case{"CtrlAltB", down('B', 0, kCtrl | kAlt), kBreak},
        Case{"CtrlAltS", down('S', 0, kCtrl | kAlt), kPause},
        Case{"CtrlAltW", down('W', 0, kCtrl | kAlt), kPause},
        Case{"CtrlAltP", down('P', 0, kCtrl | kAlt), kPrinterCopy},
        Case{"CtrlAltOtherLetter", down('X', 0, kCtrl | kAlt), std::nullopt},
        Case{"CtrlBreak", down(kVkCancel, 0, kCtrl), kBreak},
        Case{"Pause", down(kVkPause, 0), kPause},
        Case{"CtrlNumLock", down(kVkNumLock, 0, kCtrl), kPause},
        Case{"NumLockAlone", down(kVkNumLock, 0), std::nullopt},
        Case{"PrintScreen", down(kVkSnapshot, 0), kPrinterCopy},
        // No key.
        Case{"Release", ConsoleKeyEvent{false, 'A', u'a', 0}, std::nullopt},
        Case{"ShiftAlone", down(kVkShift, 0, kShift), std::nullopt},
        Case{"AltKeypadCharacterOnAltRelease", ConsoleKeyEvent{false, kVkMenu, u'\u00E9', 0},
             key(0x82, 0)}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace keldrane
