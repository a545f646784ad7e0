/*
 * Feeds a KeyDecoder the bytes that terminals send and compares what it hands back: keys, pause
 * requests, cursor reports and kitty flags. Tables of cases go through checkCases, which repeats
 * each one with the bytes split in different ways, so the result may not depend on how reads fall.
 * Time passes only when a test calls advance, so timeouts are exact and nothing sleeps. Tests that
 * depend on gaps, on an expected cursor report or on leftover state drive a decoder directly, in
 * the order feed, advance, take.
 */
#include "keys/key_decoder.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace keldrane {

// Readable failures: "key 0,115", "pause", "report 12;40".
void PrintTo(const DecodedInput& input, std::ostream* out) {
  // GoogleTest finds this function through the namespace of the variant's alternatives, so it has
  // to stay outside the unnamed namespace. The byte fields are widened to int because a stream
  // would print a std::uint8_t as a character.
  if (const auto* pressed = std::get_if<DecodedKey>(&input)) {
    *out << "key " << int{pressed->key.character} << ',' << int{pressed->key.scanCode}
         << (pressed->printerCopy ? " +printer copy" : "");
  } else if (std::holds_alternative<PauseRequest>(input)) {
    *out << "pause";
  } else if (const auto* report = std::get_if<CursorReport>(&input)) {
    *out << "report " << report->row << ';' << report->column;
  } else if (const auto* kitty = std::get_if<KittyFlags>(&input)) {
    *out << "kitty flags " << kitty->flags;
  }
}

namespace {

using std::chrono::milliseconds;

// Both values are cut to a byte, so they must lie in 0 to 255. Taking int lets the tables write
// codes such as 0xE0 without a cast.
DecodedInput key(int character, int scanCode) {
  return DecodedKey{
      .key = KeyPress{static_cast<std::uint8_t>(character), static_cast<std::uint8_t>(scanCode)}};
}
// An extended key is one with character 0, told apart by its scan code alone: ext(72) is Up.
DecodedInput ext(int scanCode) {
  return key(0, scanCode);
}
// The cast keeps a char above 127 from turning negative where char is signed.
DecodedInput typed(char character, int scanCode) {
  return key(static_cast<unsigned char>(character), scanCode);
}
DecodedInput pauseRequest() {
  return PauseRequest{};
}
// The flag is what sets this apart from ext(114), the same character and scan code without it.
DecodedInput printerCopy() {
  return DecodedKey{.key = KeyPress{0, 114}, .printerCopy = true};
}
DecodedInput cursorReport(int row, int column) {
  return CursorReport{.row = row, .column = column};
}
DecodedInput kittyFlags(int flags) {
  return KittyFlags{.flags = flags};
}
// Ctrl+Break is the key with both bytes 0, so it differs from every ext() value used here, which
// has a scan code above 0.
const DecodedInput kCtrlBreak = key(0, 0);
const DecodedInput kEsc = key(27, 1);
const DecodedInput kEnter = key(13, 28);

// Leaves the decoder without input, so a later call on the same decoder returns only what was fed
// in between. A partial sequence is not touched.
std::vector<DecodedInput> takeAll(KeyDecoder& decoder) {
  std::vector<DecodedInput> out;
  while (decoder.hasInput()) out.push_back(decoder.takeInput());
  return out;
}

// Feeds the pieces back to back (no time passes between them), then lets the
// escape timeout pass: after it nothing waits for the timeout any more.
std::vector<DecodedInput> decode(const std::vector<std::string>& pieces,
                                 std::uint8_t eraseByte = 0x7F) {
  // A new decoder for every call keeps one case from leaking state into the next. The erase byte
  // is set before the first feed, as it decides how that byte decodes.
  KeyDecoder decoder;
  decoder.setEraseByte(eraseByte);
  for (const std::string& piece : pieces) decoder.feed(piece);
  decoder.advance(KeyDecoder::kEscapeTimeout);
  // The maximum means that no timeout is pending. It does not mean that nothing is partial: a
  // started reply may still be open here, waiting for bytes.
  EXPECT_EQ(decoder.timeUntilFlush(), milliseconds::max());
  return takeAll(decoder);
}

// The bytes are a std::string made from a literal, which ends at the first NUL. A case with a NUL
// byte must build its string by length, as Ctrl+Space does.
struct Case {
  const char* name;
  std::string bytes;
  std::vector<DecodedInput> expected;
};

// Every case must decode the same whether the bytes come in one read, one byte
// per read, or in two reads split anywhere.
void checkCases(const std::vector<Case>& cases, std::uint8_t eraseByte = 0x7F) {
  // A case of n bytes is decoded n + 1 times: whole, byte by byte, and at n - 1 cuts. Up, Esc [A,
  // has 3 bytes and so 4 runs, among them the cut right after Esc, where the decoder must not yet
  // settle on the Esc key.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decode({c.bytes}, eraseByte), c.expected) << "in one read";
    std::vector<std::string> bytewise;
    // This builds a string of one copy of the byte, so a NUL byte is fed like the others.
    for (char byte : c.bytes) bytewise.emplace_back(1, byte);
    EXPECT_EQ(decode(bytewise, eraseByte), c.expected) << "one byte per read";
    for (std::size_t cut = 1; cut < c.bytes.size(); ++cut) {
      EXPECT_EQ(decode({c.bytes.substr(0, cut), c.bytes.substr(cut)}, eraseByte), c.expected)
          << "split after byte " << cut;
    }
  }
}

// A shifted character keeps the scan code of its key: 4 and $ are both 5. Control bytes take the
// scan code of their letter, which is how Ctrl+J (10, 36) stays apart from Enter (13, 28), and
// Ctrl+H (8, 35) from Backspace (8, 14).
TEST(KeyDecoderTest, PlainBytes) {
  checkCases({
      {"letter", "a", {typed('a', 30)}},
      {"capital", "A", {typed('A', 30)}},
      {"digit", "4", {typed('4', 5)}},
      {"shifted digit", "$", {typed('$', 5)}},
      {"blank", " ", {typed(' ', 57)}},
      {"slash", "/", {typed('/', 53)}},
      {"Enter", "\r", {kEnter}},
      {"Ctrl+J", "\n", {key(10, 36)}},
      {"Tab", "\t", {key(9, 15)}},
      {"Backspace as DEL", "\x7f", {key(8, 14)}},
      {"Ctrl+H", "\b", {key(8, 35)}},
      {"Ctrl+A", "\x01", {key(1, 30)}},
      {"Ctrl+C", "\x03", {key(3, 46)}},
      {"Ctrl+Z", "\x1a", {key(26, 44)}},
      {"Ctrl+backslash", "\x1c", {key(28, 43)}},
      {"Ctrl+]", "\x1d", {key(29, 27)}},
      {"Ctrl+Space", std::string(1, '\0'), {ext(3)}},
      {"several", "4\r", {typed('4', 5), kEnter}},
  });
}

// With the erase byte set to 8, byte 8 turns from Ctrl+H, scan code 35, into Backspace, scan code
// 14. DEL decodes as Backspace under either setting, and the Alt prefix follows the same choice.
TEST(KeyDecoderTest, EraseByteBackspace) {
  checkCases(
      {
          {"Backspace as BS", "\b", {key(8, 14)}},
          {"DEL is still Backspace", "\x7f", {key(8, 14)}},
          {"Alt+Backspace", "\x1b\b", {ext(14)}},
      },
      0x08);
}

// Literals are split after \x1b where the next character is a hex digit, since a hex escape takes
// in as many digits as follow: "\x1ba" would be one escape. Alt with the digit row counts up from
// 120 in key order, so 0, the tenth key, is 129, and - and = are 130 and 131. Two Esc in a row are
// two keys, but before a letter the second Esc becomes its Alt.
TEST(KeyDecoderTest, AltWithEsc) {
  checkCases({
      {"Alt+A",
       "\x1b"
       "a",
       {ext(30)}},
      {"Alt+Shift+A",
       "\x1b"
       "A",
       {ext(30)}},
      {"Alt+Z", "\x1bz", {ext(44)}},
      {"Alt+1",
       "\x1b"
       "1",
       {ext(120)}},
      {"Alt+0",
       "\x1b"
       "0",
       {ext(129)}},
      {"Alt+-", "\x1b-", {ext(130)}},
      {"Alt+=", "\x1b=", {ext(131)}},
      {"Alt+[, then Enter", "\x1b[\r", {ext(26), kEnter}},
      {"Alt+O alone", "\x1bO", {ext(24)}},
      {"Alt+Enter", "\x1b\r", {ext(28)}},
      {"Alt+Tab", "\x1b\t", {ext(165)}},
      {"Alt+Backspace", "\x1b\x7f", {ext(14)}},
      {"two Esc", "\x1b\x1b", {kEsc, kEsc}},
      {"Esc, then Alt+A",
       "\x1b\x1b"
       "a",
       {kEsc, ext(30)}},
      {"Ctrl+Alt+A means nothing", "\x1b\x01", {}},
      {"Alt with a non-ASCII letter gives the letter", "\x1b\xc3\xa9", {key(130, 0)}},
  });
}

// The modifier parameter is 1 plus Shift 1, Alt 2 and Ctrl 4. In Esc [1;6D that leaves 5, Shift
// and Ctrl, and Ctrl decides: 115. Arrows have no code for Shift and keep their plain one. F1 to
// F10 have a block of ten for each modifier, starting at 84 for Shift, 94 for Ctrl and 104 for
// Alt, so Ctrl+F3 is 94 + 2 = 96.
TEST(KeyDecoderTest, XtermFamily) {
  // xterm, VTE, Alacritty, WezTerm, foot, and kitty without its protocol.
  checkCases({
      {"F1 SS3", "\x1bOP", {ext(59)}},
      {"F4 SS3", "\x1bOS", {ext(62)}},
      {"F5", "\x1b[15~", {ext(63)}},
      {"F6", "\x1b[17~", {ext(64)}},
      {"F10", "\x1b[21~", {ext(68)}},
      {"F11", "\x1b[23~", {ext(133)}},
      {"F12", "\x1b[24~", {ext(134)}},
      {"Up CSI", "\x1b[A", {ext(72)}},
      {"Down CSI", "\x1b[B", {ext(80)}},
      {"Right CSI", "\x1b[C", {ext(77)}},
      {"Left CSI", "\x1b[D", {ext(75)}},
      {"Up SS3", "\x1bOA", {ext(72)}},
      {"Left SS3", "\x1bOD", {ext(75)}},
      {"Home CSI", "\x1b[H", {ext(71)}},
      {"End CSI", "\x1b[F", {ext(79)}},
      {"Home SS3", "\x1bOH", {ext(71)}},
      {"End SS3", "\x1bOF", {ext(79)}},
      {"Insert", "\x1b[2~", {ext(82)}},
      {"Delete", "\x1b[3~", {ext(83)}},
      {"PgUp", "\x1b[5~", {ext(73)}},
      {"PgDn", "\x1b[6~", {ext(81)}},
      {"keypad 5", "\x1b[E", {ext(76)}},
      {"Shift+Tab", "\x1b[Z", {ext(15)}},
      {"Ctrl+Left", "\x1b[1;5D", {ext(115)}},
      {"Ctrl+Right", "\x1b[1;5C", {ext(116)}},
      {"Ctrl+Home", "\x1b[1;5H", {ext(119)}},
      {"Ctrl+End", "\x1b[1;5F", {ext(117)}},
      {"Ctrl+PgDn", "\x1b[6;5~", {ext(118)}},
      {"Ctrl+PgUp", "\x1b[5;5~", {ext(132)}},
      {"Ctrl+Up", "\x1b[1;5A", {ext(141)}},
      {"Ctrl+Down", "\x1b[1;5B", {ext(145)}},
      {"Ctrl+Insert", "\x1b[2;5~", {ext(146)}},
      {"Ctrl+Delete", "\x1b[3;5~", {ext(147)}},
      {"Alt+Up", "\x1b[1;3A", {ext(152)}},
      {"Alt+Left", "\x1b[1;3D", {ext(155)}},
      {"Alt+Delete", "\x1b[3;3~", {ext(163)}},
      {"Alt+PgDn", "\x1b[6;3~", {ext(161)}},
      {"Shift+Left stays Left", "\x1b[1;2D", {ext(75)}},
      {"Ctrl+Shift+Left is Ctrl+Left", "\x1b[1;6D", {ext(115)}},
      {"Shift+F1", "\x1b[1;2P", {ext(84)}},
      {"Ctrl+F1", "\x1b[1;5P", {ext(94)}},
      {"Alt+F1", "\x1b[1;3P", {ext(104)}},
      {"Ctrl+F3", "\x1b[1;5R", {ext(96)}},
      {"Shift+F5", "\x1b[15;2~", {ext(88)}},
      {"Shift+F10", "\x1b[21;2~", {ext(93)}},
      {"Ctrl+F10", "\x1b[21;5~", {ext(103)}},
      {"Alt+F10", "\x1b[21;3~", {ext(113)}},
      {"Shift+F11", "\x1b[23;2~", {ext(135)}},
      {"Shift+F12", "\x1b[24;2~", {ext(136)}},
      {"Ctrl+F11", "\x1b[23;5~", {ext(137)}},
      {"Ctrl+F12", "\x1b[24;5~", {ext(138)}},
      {"Alt+F11", "\x1b[23;3~", {ext(139)}},
      {"Alt+F12", "\x1b[24;3~", {ext(140)}},
      {"old xterm Shift+F1", "\x1bO2P", {ext(84)}},
      {"modifyOtherKeys Ctrl+Backspace", "\x1b[27;5;127~", {key(127, 14)}},
      {"modifyOtherKeys Ctrl+Enter", "\x1b[27;5;13~", {key(10, 28)}},
      {"sequence then letter", "\x1b[Ax", {ext(72), typed('x', 45)}},
  });
}

// Application mode sends the letters p to y for the digits 0 to 9, so w is 7. These keys carry the
// keypad's scan codes: 7 is 71 there, but 8 on the digit row. In numeric mode the terminal sends
// plain digits, which cannot be told from the digit row and get its codes.
TEST(KeyDecoderTest, Keypad) {
  checkCases({
      {"application 0", "\x1bOp", {typed('0', 82)}},
      {"application 7", "\x1bOw", {typed('7', 71)}},
      {"application 9", "\x1bOy", {typed('9', 73)}},
      {"application point", "\x1bOn", {typed('.', 83)}},
      {"application star", "\x1bOj", {typed('*', 55)}},
      {"application plus", "\x1bOk", {typed('+', 78)}},
      {"application minus", "\x1bOm", {typed('-', 74)}},
      {"application slash", "\x1bOo", {typed('/', 53)}},
      {"application Enter", "\x1bOM", {kEnter}},
      {"numeric digits", "123", {typed('1', 2), typed('2', 3), typed('3', 4)}},
  });
}

// Home and End come as numbers 1 and 4 here, as H and F in the xterm family, and as 7 and 8 in
// rxvt. The decoder takes the three forms side by side, without being told which terminal it has.
TEST(KeyDecoderTest, TmuxAndScreen) {
  checkCases({
      {"Home", "\x1b[1~", {ext(71)}},
      {"End", "\x1b[4~", {ext(79)}},
      {"F1", "\x1bOP", {ext(59)}},
      {"Ctrl+Left", "\x1b[1;5D", {ext(115)}},
      {"Ctrl+End", "\x1b[1;5F", {ext(117)}},
      {"Alt+X", "\x1bx", {ext(45)}},
  });
}

// The modifier is in the last byte: ^ for Ctrl, $ for Shift and @ for both, where Ctrl wins again.
// Alt is an extra Esc in front of the sequence. Case matters after the introducer: Esc O d is
// Ctrl+Left, while Esc [a is Shift+Up, which has no code of its own and gives plain Up.
TEST(KeyDecoderTest, Rxvt) {
  checkCases({
      {"F1", "\x1b[11~", {ext(59)}},
      {"F4", "\x1b[14~", {ext(62)}},
      {"Home", "\x1b[7~", {ext(71)}},
      {"End", "\x1b[8~", {ext(79)}},
      {"Ctrl+Left", "\x1bOd", {ext(115)}},
      {"Ctrl+Right", "\x1bOc", {ext(116)}},
      {"Ctrl+Up", "\x1bOa", {ext(141)}},
      {"Ctrl+Home", "\x1b[7^", {ext(119)}},
      {"Ctrl+End", "\x1b[8^", {ext(117)}},
      {"Ctrl+PgDn", "\x1b[6^", {ext(118)}},
      {"Shift+Up", "\x1b[a", {ext(72)}},
      {"Shift+Insert", "\x1b[2$", {ext(82)}},
      {"Shift+F3", "\x1b[25~", {ext(86)}},
      {"Shift+F10", "\x1b[34~", {ext(93)}},
      {"Shift+F12", "\x1b[24$", {ext(136)}},
      {"Ctrl+F1", "\x1b[11^", {ext(94)}},
      {"Ctrl+Shift+F1", "\x1b[11@", {ext(94)}},
      {"Alt+Up", "\x1b\x1b[A", {ext(152)}},
      {"Alt+F1", "\x1b\x1bOP", {ext(104)}},
  });
}

// The second [ is not a final byte here but announces one more letter. That letter is used up even
// when it is unknown, otherwise the Z of the last row would be typed.
TEST(KeyDecoderTest, LinuxConsole) {
  checkCases({
      {"F1", "\x1b[[A", {ext(59)}},
      {"F3", "\x1b[[C", {ext(61)}},
      {"F5", "\x1b[[E", {ext(63)}},
      {"F6", "\x1b[17~", {ext(64)}},
      {"Home", "\x1b[1~", {ext(71)}},
      {"End", "\x1b[4~", {ext(79)}},
      {"keypad 5", "\x1b[G", {ext(76)}},
      {"unknown", "\x1b[[Z", {}},
  });
}

// Lock keys add to the modifier too, Caps Lock 64 and Num Lock 128, and are ignored: 69 less 1 is
// 64 + 4, plain Ctrl, and 129 less 1 is Num Lock alone. After the colon stands the event: 2, a
// repeat, counts as a press, while 3, a release, gives nothing, or each key would count twice.
TEST(KeyDecoderTest, KittyProtocol) {
  checkCases({
      {"flags answer", "\x1b[?1u", {kittyFlags(1)}},
      {"flags answer, none", "\x1b[?0u", {kittyFlags(0)}},
      {"Esc", "\x1b[27u", {kEsc}},
      {"Ctrl+A", "\x1b[97;5u", {key(1, 30)}},
      {"Ctrl+Shift+A", "\x1b[97;6u", {key(1, 30)}},
      {"Ctrl+A with Caps Lock", "\x1b[97;69u", {key(1, 30)}},
      {"Ctrl+A repeated", "\x1b[97;5:2u", {key(1, 30)}},
      {"Ctrl+A released", "\x1b[97;5:3u", {}},
      {"Ctrl+C", "\x1b[99;5u", {key(3, 46)}},
      {"Alt+A", "\x1b[97;3u", {ext(30)}},
      {"Alt+1", "\x1b[49;3u", {ext(120)}},
      {"Ctrl+1 means nothing", "\x1b[49;5u", {}},
      {"Ctrl+Enter", "\x1b[13;5u", {key(10, 28)}},
      {"Ctrl+Backspace", "\x1b[127;5u", {key(127, 14)}},
      {"Shift+Tab", "\x1b[9;2u", {ext(15)}},
      {"Ctrl+Tab", "\x1b[9;5u", {ext(148)}},
      {"keypad 0", "\x1b[57399u", {typed('0', 82)}},
      {"keypad Enter", "\x1b[57414u", {kEnter}},
      {"keypad Home", "\x1b[57423u", {ext(71)}},
      {"F1", "\x1b[P", {ext(59)}},
      {"F3", "\x1b[13~", {ext(61)}},
      {"Left with Num Lock", "\x1b[1;129D", {ext(75)}},
      {"Ctrl+Right", "\x1b[1;5C", {ext(116)}},
      {"Alt+e acute means nothing", "\x1b[233;3u", {}},
      {"a modifier key alone", "\x1b[57441u", {}},
      {"F13 is no PC key", "\x1b[57376u", {}},
      {"Pause", "\x1b[57362u", {pauseRequest()}},
      {"Ctrl+Pause", "\x1b[57362;5u", {kCtrlBreak}},
      {"Ctrl+Scroll Lock", "\x1b[57359;5u", {kCtrlBreak}},
      {"Scroll Lock alone", "\x1b[57359u", {}},
      {"Ctrl+Num Lock", "\x1b[57360;5u", {pauseRequest()}},
      {"Print Screen", "\x1b[57361u", {printerCopy()}},
      {"Ctrl+Print Screen", "\x1b[57361;5u", {printerCopy()}},
      {"Ctrl+Alt+B", "\x1b[98;7u", {kCtrlBreak}},
  });
}

// Esc with a control byte normally means nothing, as Ctrl+Alt+Q shows; B, S, W and P are the
// exceptions. An 8-bit meta adds 0x80 to the control byte and sends the sum as UTF-8: Ctrl+B is 2,
// which becomes U+0082, the bytes C2 82. So these two code points must be caught before the code
// page lookup drops them.
TEST(KeyDecoderTest, HostKeysInEveryTerminal) {
  checkCases({
      {"Ctrl+Alt+B", "\x1b\x02", {kCtrlBreak}},
      {"Ctrl+Alt+S", "\x1b\x13", {pauseRequest()}},
      {"Ctrl+Alt+W", "\x1b\x17", {pauseRequest()}},
      {"Ctrl+Alt+P", "\x1b\x10", {printerCopy()}},
      {"xterm 8-bit meta Ctrl+Alt+B", "\xc2\x82", {kCtrlBreak}},
      {"xterm 8-bit meta Ctrl+Alt+P", "\xc2\x90", {printerCopy()}},
      {"Ctrl+Alt+Q means nothing", "\x1b\x11", {}},
  });
}

// A character beyond ASCII gets its code page byte and scan code 0. One that the code page lacks
// gives no input at all, rather than a substitute. The note glyph has byte 13 and is dropped,
// since it would otherwise read as Enter's character. Malformed UTF-8 is dropped without taking
// the next letter: C0 AF would come out as 0x2F, a slash, if the overlong form were accepted.
TEST(KeyDecoderTest, Utf8ToCodePage437) {
  checkCases({
      {"e acute", "\xc3\xa9", {key(130, 0)}},
      {"u diaeresis", "\xc3\xbc", {key(129, 0)}},
      {"block", "\xe2\x96\x88", {key(219, 0)}},
      // 0xE0 and 0xF0 with scan code 0 stay typed characters, not extended keys.
      {"alpha is 0xE0", "\xce\xb1", {key(0xE0, 0)}},
      {"identity sign is 0xF0", "\xe2\x89\xa1", {key(0xF0, 0)}},
      {"euro sign is dropped", "\xe2\x82\xac", {}},
      {"emoji is dropped", "\xf0\x9f\x98\x80", {}},
      {"note glyph of 13 is not Enter", "\xe2\x99\xaa", {}},
      {"between letters",
       "a\xc3\xa9"
       "b",
       {typed('a', 30), key(130, 0), typed('b', 48)}},
      {"overlong slash",
       "\xc0\xaf"
       "a",
       {typed('a', 30)}},
      {"surrogate",
       "\xed\xa0\x80"
       "a",
       {typed('a', 30)}},
      {"stray continuation",
       "\x80\xbf"
       "a",
       {typed('a', 30)}},
      {"cut-off character",
       "\xe2\x82"
       "a",
       {typed('a', 30)}},
  });
}

// The trailing x shows where each sequence ended: a second key means it ended too early, no key
// that it ran on too long. In the mode report the $ must not end the sequence as rxvt's Shift
// does, or the y would be typed. A new Esc or an Enter inside a sequence drops what was begun and
// is itself decoded.
TEST(KeyDecoderTest, UnknownAndBrokenSequencesLeaveNothing) {
  checkCases({
      {"unknown number", "\x1b[99~x", {typed('x', 45)}},
      {"device attributes reply", "\x1b[?62;22cx", {typed('x', 45)}},
      {"too many parameters", "\x1b[1;5;7;9Ax", {typed('x', 45)}},
      {"unknown SS3", "\x1bOzx", {typed('x', 45)}},
      {"stray cursor report", "\x1b[12;40Rx", {typed('x', 45)}},
      {"focus in", "\x1b[Ix", {typed('x', 45)}},
      {"mode report", "\x1b[?2026;2$yx", {typed('x', 45)}},
      {"broken, then Up", "\x1b[1;\x1b[A", {ext(72)}},
      {"broken by Enter", "\x1b[1;5\r", {kEnter}},
      {"cut off at the end", "x\x1b[1;5", {typed('x', 45)}},
  });
}

// Late answers to another program's queries, as common terminals send them:
// each is dropped whole and the key after it arrives alone.
TEST(KeyDecoderTest, TerminalStringRepliesAreNoKeys) {
  // The letter follows every reply in the table below, so both a leaked byte of the reply and a
  // swallowed x change the result.
  const std::string kX = "x";
  const std::vector<std::pair<const char*, std::string>> replies = {
      {"OSC 11 background colour, ST", "\x1b]11;rgb:0000/0000/0000\x1b\\"},
      {"OSC 10 foreground colour, BEL", "\x1b]10;rgb:ffff/ffff/ffff\a"},
      {"OSC 4 palette entry", "\x1b]4;1;rgb:cdcd/0000/0000\x1b\\"},
      {"OSC 52 clipboard", "\x1b]52;c;SGVsbG8=\a"},
      {"OSC l window title", "\x1b]lkeldrane \xe2\x80\x94 shell\x1b\\"},
      {"DCS XTVERSION of xterm", "\x1bP>|XTerm(379)\x1b\\"},
      {"DCS XTVERSION of kitty", "\x1bP>|kitty(0.26.5)\x1b\\"},
      {"DCS XTVERSION of tmux", "\x1bP>|tmux 3.3a\x1b\\"},
      {"DCS XTGETTCAP", "\x1bP1+r524742=38\x1b\\"},
      {"DCS DECRQSS of the cursor style", "\x1bP1$r2 q\x1b\\"},
      {"DCS DECRQSS refused", "\x1bP0$r\x1b\\"},
      {"APC kitty graphics", "\x1b_Gi=31;OK\x1b\\"},
      {"SOS", "\x1bXanything\x1b\\"},
      {"PM", "\x1b^anything\x1b\\"},
      {"BEL inside a DCS is content", "\x1bPab\acd\x1b\\"},
  };
  std::vector<Case> cases;
  for (const auto& [name, reply] : replies) {
    cases.push_back({name, reply + kX, {typed('x', 45)}});
  }
  checkCases(cases);
  // The bytes 90, 9B, 9C, 9D and 9F are the one-byte forms of DCS, CSI, ST, OSC and APC, yet they
  // also occur as UTF-8 continuation bytes. The decoder therefore follows characters inside a
  // string: 9C in E2 80 9C belongs to the title's quotation mark, while 9C after the complete C3
  // A9 is the terminator.
  checkCases({
      {"two replies back to back", replies[0].second + replies[5].second + "\r", {kEnter}},
      {"CAN cancels a string", "\x1b]11;rgb\x18x", {typed('x', 45)}},
      {"SUB cancels a string", "\x1bP>|x\x1ax", {typed('x', 45)}},
      {"a key sequence ends an open string", "\x1b]11;rgb\x1b[A", {ext(72)}},
      // Esc with an introducer, then a byte no reply holds, is Alt with that key.
      {"Alt+], then Enter", "\x1b]\r", {ext(27), kEnter}},
      {"Alt+Shift+P, then Backspace", "\x1bP\x7f", {ext(25), key(8, 14)}},
      {"Enter ends an open string", "\x1b]11;rgb\r", {kEnter}},
      {"8-bit DCS", "\x90>|XTerm(379)\x9cx", {typed('x', 45)}},
      {"8-bit OSC, BEL",
       "\x9d"
       "11;rgb:0000/0000/0000\ax",
       {typed('x', 45)}},
      {"8-bit APC, 7-bit ST", "\x9fGi=1;OK\x1b\\x", {typed('x', 45)}},
      {"0x9C inside a UTF-8 character of a title",
       "\x1b]l\xe2\x80\x9cquoted\xe2\x80\x9d\x1b\\x",
       {typed('x', 45)}},
      {"8-bit ST right after a UTF-8 character",
       "\x90"
       "caf\xc3\xa9\x9cx",
       {typed('x', 45)}},
      {"8-bit CSI reply", "\x9b?62;22cx", {typed('x', 45)}},
      {"8-bit CSI key",
       "\x9b"
       "A",
       {ext(72)}},
  });
}

// Whatever bytes came before, once the timeout has passed nothing waits for
// it, and the next key decodes alone: no state is left stuck.
TEST(KeyDecoderTest, AnyGarbageLeavesTheDecoderReadyForTheNextKey) {
  // Bytes are drawn by position, so those listed more than once, Esc above all, come up more
  // often, and the garbage holds many started sequences instead of mostly plain text.
  const std::string alphabet = "\x1b\x1b\x1b[[O;;:?$^@~u01234579ARPa\r\x7f\xc3\xa9\xe2\x82\xf0\x80";
  // The fixed seed makes a run repeat with the same standard library, and the trace prints the
  // garbage of a failing round.
  std::mt19937 random(20261221);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> length(1, 120);
  for (int round = 0; round < 3000; ++round) {
    KeyDecoder decoder;
    std::string garbage;
    for (int n = length(random); n > 0; --n) garbage.push_back(alphabet[pick(random)]);
    SCOPED_TRACE(testing::PrintToString(garbage));
    // Reads of 7 bytes cut sequences at changing places. The last read is shorter where the length
    // is no multiple of 7: 120 bytes make 17 full reads and one of a single byte.
    for (std::size_t at = 0; at < garbage.size(); at += 7) decoder.feed(garbage.substr(at, 7));
    decoder.advance(KeyDecoder::kEscapeTimeout);
    ASSERT_EQ(decoder.timeUntilFlush(), milliseconds::max());
    // What the garbage itself decoded to does not matter; it is taken out so that the next
    // comparison sees the Up key alone.
    takeAll(decoder);
    decoder.feed("\x1b[A");
    // A sequence or string may still be open at this point, as those do not end with the timeout.
    // The Esc of the Up key has to end it.
    ASSERT_EQ(takeAll(decoder), std::vector<DecodedInput>{ext(72)});
  }
}

// Feeds the pieces with a gap longer than the escape timeout before each, as
// a slow link splits a reply, and once more after the last.
std::vector<DecodedInput> decodeWithGaps(const std::vector<std::string>& pieces, milliseconds gap) {
  // A gap equal to the timeout already counts as passed, so the pieces Esc and 0 come out as two
  // keys, not as Alt+0. The gap before the first piece meets an empty decoder and changes nothing.
  KeyDecoder decoder;
  for (const std::string& piece : pieces) {
    decoder.advance(gap);
    decoder.feed(piece);
  }
  decoder.advance(gap);
  return takeAll(decoder);
}

// A started reply stays one across any gap until a byte comes that cannot
// belong to it; at the menu, its digits would be the choices and "0" the end.
TEST(KeyDecoderTest, AReplySplitByGapsIsNeverTyped) {
  // The prefix has 7 bytes, so the reply has 20,007, and the cut at 9,000 below falls inside its
  // long run of A. Either half would be thousands of typed letters if the string were given up at
  // the gap.
  const std::string kOsc52 = "\x1b]52;c;" + std::string(20'000, 'A');
  struct GapCase {
    const char* name;
    std::vector<std::string> pieces;
    std::vector<DecodedInput> expected;
  };
  // Many second pieces begin with digits or letters, because those would be typed if the timeout
  // ended the reply. The last two rows are the contrast: a lone Esc and Esc O are settled by the
  // timeout, so the 0 after them is a key of its own.
  const std::vector<GapCase> cases = {
      {"colour reply split in its text",
       {"\x1b]11;rgb:00", "00/0000/0000\x1b\\", "x"},
       {typed('x', 45)}},
      {"colour reply split after its introducer",
       {"\x1b]", "11;rgb:0000/0000/0000\a", "x"},
       {typed('x', 45)}},
      {"colour reply split in its ST", {"\x1b]11;rgb:0000/0000/0000\x1b", "\\x"}, {typed('x', 45)}},
      {"version reply", {"\x1bP>|XTerm(", "379)\x1b\\", "x"}, {typed('x', 45)}},
      {"8-bit DCS", {"\x90>|XTerm(", "379)\x9c", "x"}, {typed('x', 45)}},
      {"a clipboard reply of 20,000 bytes",
       {kOsc52.substr(0, 9000), kOsc52.substr(9000), "\a0"},
       {typed('0', 11)}},
      {"cursor report, not asked for", {"\x1b[12;", "40R", "x"}, {typed('x', 45)}},
      {"device attributes", {"\x1b[?62;", "22c", "x"}, {typed('x', 45)}},
      {"kitty flags after Esc [", {"\x1b[", "?0u"}, {kittyFlags(0)}},
      {"kitty flags after Esc [ ?", {"\x1b[?", "0u"}, {kittyFlags(0)}},
      {"a key sequence", {"\x1b[1;", "5D"}, {ext(115)}},
      {"an overlong sequence to its final byte",
       {"\x1b[" + std::string(500, '7'), "7;1R", "12"},
       {typed('1', 2), typed('2', 3)}},
      {"a string without end, then Enter",
       {"\x1bP" + std::string(100'000, 'q'), "q", "\r"},
       {kEnter}},
      {"a sequence broken by Enter", {"\x1b[1;5", "\r"}, {kEnter}},
      {"Alt+], then Enter", {"\x1b]", "\r"}, {ext(27), kEnter}},
      // What does not start a reply still counts at the timeout.
      {"Esc alone", {"\x1b", "0"}, {kEsc, typed('0', 11)}},
      {"Alt+O alone", {"\x1bO", "0"}, {ext(24), typed('0', 11)}},
  };
  for (const GapCase& row : cases) {
    SCOPED_TRACE(row.name);
    // The timeout itself is the shortest time that counts as passed, so it tests the edge; the
    // longest gap shows that no second, longer limit ends a reply either.
    for (milliseconds gap : {KeyDecoder::kEscapeTimeout, milliseconds{50}, milliseconds{5000}}) {
      EXPECT_EQ(decodeWithGaps(row.pieces, gap), row.expected) << gap.count() << " ms gaps";
    }
  }
}

TEST(KeyDecoderTest, AStartedReplyWaitsForBytesNotForTheTimeout) {
  // These stop at different points of a reply: after the introducer, among the parameters, in the
  // text, at the first byte of the terminator, and in a sequence already too long to keep.
  const std::vector<std::string> started = {"\x1b]11;rgb:00",
                                            "\x1b]",
                                            "\x1b[12;",
                                            "\x1b[",
                                            "\x9b"
                                            "1",
                                            "\x1b]11;rgb\x1b",
                                            "\x1b[" + std::string(100, '1')};
  for (const std::string& bytes : started) {
    SCOPED_TRACE(testing::PrintToString(bytes));
    KeyDecoder decoder;
    decoder.feed(bytes);
    decoder.advance(KeyDecoder::kEscapeTimeout);
    // A caller must not take partial input as a reason for a short wait. Here bytes are held but
    // no time limit applies, so only timeUntilFlush tells how long to wait.
    EXPECT_TRUE(decoder.hasPartial());
    EXPECT_EQ(decoder.timeUntilFlush(), milliseconds::max()) << "a wait would end at once";
    EXPECT_FALSE(decoder.hasInput());
  }
}

TEST(KeyDecoderTest, LoneEscCountsAfterTheTimeout) {
  KeyDecoder decoder;
  decoder.feed("\x1b");
  EXPECT_FALSE(decoder.hasInput());
  EXPECT_TRUE(decoder.hasPartial());
  EXPECT_EQ(decoder.timeUntilFlush(), KeyDecoder::kEscapeTimeout);
  // One millisecond short of the timeout nothing may come out yet, and the time left must be
  // exactly that millisecond. A decoder that ends the Esc one step early or late fails on one side
  // of this edge.
  decoder.advance(KeyDecoder::kEscapeTimeout - milliseconds{1});
  EXPECT_FALSE(decoder.hasInput());
  EXPECT_EQ(decoder.timeUntilFlush(), milliseconds{1});
  decoder.advance(milliseconds{1});
  EXPECT_EQ(takeAll(decoder), std::vector<DecodedInput>{kEsc});
  EXPECT_FALSE(decoder.hasPartial());
  EXPECT_EQ(decoder.timeUntilFlush(), milliseconds::max());

  // A letter after the timeout is a letter, not Alt with it.
  decoder.feed("a");
  EXPECT_EQ(takeAll(decoder), std::vector<DecodedInput>{typed('a', 30)});
}

TEST(KeyDecoderTest, SequenceArrivingSlowlyWithinTheTimeout) {
  KeyDecoder decoder;
  // Only the gap between Esc and [ could turn the Esc into a key. From Esc [ on, the sequence
  // waits for bytes whatever the time. The first gap of all passes before anything is fed.
  const milliseconds gap = KeyDecoder::kEscapeTimeout - milliseconds{5};
  for (std::string_view piece : {"\x1b", "[", "1;", "5", "D"}) {
    decoder.advance(gap);  // each gap is shorter than the timeout
    decoder.feed(piece);
  }
  EXPECT_EQ(takeAll(decoder), std::vector<DecodedInput>{ext(115)});
  EXPECT_FALSE(decoder.hasPartial());
}

// Unlike Esc [, a sequence begun with Esc O does not outlast the timeout. Once parameters have
// followed the O it is no longer Alt+O either, so it leaves no key, and the D that comes late is a
// typed letter.
TEST(KeyDecoderTest, CutOffSs3SequenceIsDroppedWholeAtTheTimeout) {
  KeyDecoder decoder;
  decoder.feed("\x1bO1;5");
  decoder.advance(KeyDecoder::kEscapeTimeout);
  EXPECT_FALSE(decoder.hasInput());
  EXPECT_FALSE(decoder.hasPartial());
  decoder.feed("D");
  EXPECT_EQ(takeAll(decoder), std::vector<DecodedInput>{typed('D', 32)});
}

TEST(KeyDecoderTest, OverlongSequenceIsDroppedUpToItsFinalByte) {
  KeyDecoder decoder;
  decoder.feed("\x1b[");
  // This feeds 10,000 bytes with no final byte among them. The decoder has to stay in the sequence
  // and keep skipping, or the digits would come out as keys.
  for (int i = 0; i < 1000; ++i) decoder.feed("1;2;3;4;5;");
  EXPECT_FALSE(decoder.hasInput());
  EXPECT_TRUE(decoder.hasPartial());
  // The A ends the sequence and is dropped with it. It gives no Up key, although a short sequence
  // with this final byte would; the b is the first key again.
  decoder.feed("Ab");
  EXPECT_EQ(takeAll(decoder), std::vector<DecodedInput>{typed('b', 48)});
  EXPECT_FALSE(decoder.hasPartial());

  // The timeout does not end the skipping: the tail of a slow one is no keys.
  decoder.feed("\x1b[" + std::string(500, '7'));
  decoder.advance(KeyDecoder::kEscapeTimeout);
  decoder.feed("77R12");
  EXPECT_EQ(takeAll(decoder), (std::vector<DecodedInput>{typed('1', 2), typed('2', 3)}));
}

TEST(KeyDecoderTest, CursorReportOnlyWhileExpected) {
  KeyDecoder decoder;
  // The same bytes mean two things: Ctrl+F3 with modifier 5, or the cursor in row 1, column 5.
  // Nothing in them tells which, so the decoder reads them as the key unless a report was asked
  // for.
  decoder.feed("\x1b[1;5R");
  EXPECT_EQ(takeAll(decoder), std::vector<DecodedInput>{ext(96)});

  // The request holds across reads and typed keys, and the first report uses it up. The a keeps
  // its place before the report, and the second sequence is Ctrl+F3 again.
  decoder.expectCursorReport();
  decoder.feed("a\x1b[12;");
  decoder.feed("40R\x1b[1;5R");
  EXPECT_EQ(takeAll(decoder),
            (std::vector<DecodedInput>{typed('a', 30), cursorReport(12, 40), ext(96)}));

  decoder.expectCursorReport();
  decoder.feed("\x1b[1;5R");  // while expected, this one is the report
  EXPECT_EQ(takeAll(decoder), std::vector<DecodedInput>{cursorReport(1, 5)});
}

// Inside the markers Enter, line feed and Esc give no keys. The Esc before the Tab is dropped by
// itself, so the Tab does not become Alt+Tab. The Enter after the end marker counts as usual. As
// the cases are cut at every byte, both markers are also recognised when split between reads.
TEST(KeyDecoderTest, BracketedPasteIsTypedText) {
  checkCases({
      {"digits and letters",
       "\x1b[200~12ab\x1b[201~",
       {typed('1', 2), typed('2', 3), typed('a', 30), typed('b', 48)}},
      {"line ends and Esc are dropped, Tab stays",
       "\x1b[200~1\r\n2\x1b\t3\x1b[201~\r",
       {typed('1', 2), typed('2', 3), key(9, 15), typed('3', 4), kEnter}},
      {"UTF-8 inside", "\x1b[200~\xc3\xa9\xe2\x82\xac\x1b[201~", {key(130, 0)}},
      {"sequences after the paste are keys again",
       "\x1b[200~x\x1b[201~\x1b[A",
       {typed('x', 45), ext(72)}},
      {"empty paste", "\x1b[200~\x1b[201~", {}},
  });
}

TEST(KeyDecoderTest, APasteWhoseEndNeverComesEndsAfterAQuietSpell) {
  KeyDecoder decoder;
  decoder.feed("\x1b[200~7");
  // Two halves make a full paste timeout since the start of the paste. The Enter after them is
  // still dropped, which shows that the 8 restarted the count.
  decoder.advance(KeyDecoder::kPasteTimeout / 2);
  decoder.feed("8");  // still the paste: the quiet starts again
  decoder.advance(KeyDecoder::kPasteTimeout / 2);
  decoder.feed("\r");
  EXPECT_EQ(takeAll(decoder), (std::vector<DecodedInput>{typed('7', 8), typed('8', 9)}));
  // A full quiet spell ends the paste without its end marker, so Enter and Up are keys again.
  decoder.advance(KeyDecoder::kPasteTimeout);
  decoder.feed("1\r\x1b[A");
  EXPECT_EQ(takeAll(decoder), (std::vector<DecodedInput>{typed('1', 2), kEnter, ext(72)}));
}

// The first and last entry of each family's table, and the codes just
// outside them: a lookup that runs one entry short or one past the end shows
// here. Every row ends in a letter, so a neighbour that decodes as a key, or
// a byte consumed too many, shows too.
TEST(KeyDecoderBoundsTest, EachTableFromItsFirstToItsLastEntry) {
  // The row for 27 shows that this number needs more parameters: it introduces modifyOtherKeys,
  // and alone it names no key. The kitty keypad block covers 57427 - 57399 + 1 = 29 codes. The
  // no-break space, code 160, goes through the code page and comes out as 255 with scan code 0,
  // unlike 128, which gives nothing.
  const DecodedInput x = typed('x', 45);
  checkCases({
      // CSI with a final byte: A (Up) to d (rxvt's Shift+Left)
      {"CSI before A", "\x1b[@x", {x}},
      {"CSI A", "\x1b[Ax", {ext(72), x}},
      {"CSI d", "\x1b[dx", {ext(75), x}},
      {"CSI after d", "\x1b[ex", {x}},
      // CSI n ~: 1 (Home) to 34 (rxvt's Shift+F10), and the gaps between
      {"CSI 0 ~", "\x1b[0~x", {x}},
      {"CSI 1 ~", "\x1b[1~x", {ext(71), x}},
      {"CSI 9 ~", "\x1b[9~x", {x}},
      {"CSI 10 ~", "\x1b[10~x", {x}},
      {"CSI 16 ~", "\x1b[16~x", {x}},
      {"CSI 22 ~", "\x1b[22~x", {x}},
      {"CSI 27 ~ without a key", "\x1b[27~x", {x}},
      {"CSI 30 ~", "\x1b[30~x", {x}},
      {"CSI 34 ~", "\x1b[34~x", {ext(93), x}},
      {"CSI 35 ~", "\x1b[35~x", {x}},
      // SS3: A (Up) to y (keypad 9)
      {"SS3 before A", "\x1bO@x", {x}},
      {"SS3 A", "\x1bOAx", {ext(72), x}},
      {"SS3 y", "\x1bOyx", {typed('9', 73), x}},
      {"SS3 after y", "\x1bOzx", {x}},
      // the Linux console's CSI [: A (F1) to E (F5)
      {"Linux before A", "\x1b[[@x", {x}},
      {"Linux A", "\x1b[[Ax", {ext(59), x}},
      {"Linux E", "\x1b[[Ex", {ext(63), x}},
      {"Linux after E", "\x1b[[Fx", {x}},
      // kitty's keypad block: 57399 (keypad 0) to 57427 (keypad 5, Num Lock off)
      {"kitty before the keypad", "\x1b[57398ux", {x}},
      {"kitty keypad 0", "\x1b[57399ux", {typed('0', 82), x}},
      {"kitty keypad separator", "\x1b[57416ux", {typed(',', 51), x}},
      {"kitty keypad 5 without Num Lock", "\x1b[57427ux", {ext(76), x}},
      {"kitty after the keypad", "\x1b[57428ux", {x}},
      {"Ctrl with kitty after the keypad", "\x1b[57428;5ux", {x}},
      // kitty's host keys: 57359 (Scroll Lock) to 57362 (Pause)
      {"kitty before Scroll Lock", "\x1b[57358;5ux", {x}},
      {"kitty after Pause", "\x1b[57363;5ux", {x}},
      // characters: space (0x20) to tilde (0x7E), and the codes around them
      {"kitty code 31", "\x1b[31ux", {x}},
      {"kitty space", "\x1b[32ux", {typed(' ', 57), x}},
      {"kitty tilde", "\x1b[126ux", {typed('~', 41), x}},
      {"kitty code 128", "\x1b[128ux", {x}},
      {"kitty no-break space", "\x1b[160ux", {key(255, 0), x}},
      // the US layout's rows, each from its first to its last key
      {"1 and !", "1!", {typed('1', 2), typed('!', 2)}},
      {"= and +", "=+", {typed('=', 13), typed('+', 13)}},
      {"q and Q", "qQ", {typed('q', 16), typed('Q', 16)}},
      {"] and }", "]}", {typed(']', 27), typed('}', 27)}},
      {"a and A", "aA", {typed('a', 30), typed('A', 30)}},
      {"` and ~", "`~", {typed('`', 41), typed('~', 41)}},
      {"backslash and |", "\\|", {typed('\\', 43), typed('|', 43)}},
      {"/ and ?", "/?", {typed('/', 53), typed('?', 53)}},
      // Alt with the digit row has codes of its own (1 to =), other keys their scan code
      {"Alt+1",
       "\x1b"
       "1x",
       {ext(120), x}},
      {"Alt+=", "\x1b=x", {ext(131), x}},
      {"Alt+q", "\x1bqx", {ext(16), x}},
      {"Alt+`", "\x1b`x", {ext(41), x}},
      {"Alt+backslash", "\x1b\\x", {ext(43), x}},
      {"Alt+/", "\x1b/x", {ext(53), x}},
  });
}

// Alt-prefixed sequences, and other sequences, with the next key in the same
// read: the key after them must not be lost or swallowed.
TEST(KeyDecoderBoundsTest, TheKeyAfterASequenceInTheSameRead) {
  // An Esc after an Esc is open until the next byte: with [ or O it starts a sequence that the
  // first Esc turns into Alt, and with a letter only the second Esc is Alt. So Esc, Esc, Esc, a
  // gives two Esc keys and Alt+a. With both modifiers Alt wins over Ctrl for Up: 152, not 141.
  const DecodedInput a = typed('a', 30);
  checkCases({
      {"rxvt Alt+Up, then a", "\x1b\x1b[Aa", {ext(152), a}},
      {"rxvt Alt+F1, then a", "\x1b\x1bOPa", {ext(104), a}},
      {"Alt+Ctrl+Up, then a", "\x1b\x1b[1;5Aa", {ext(152), a}},
      {"rxvt Alt+Delete, then a", "\x1b\x1b[3~a", {ext(163), a}},
      {"Alt+Up, then Up", "\x1b\x1b[A\x1b[A", {ext(152), ext(72)}},
      {"Alt+Up, then Alt+a",
       "\x1b\x1b[A\x1b"
       "a",
       {ext(152), ext(30)}},
      {"Alt+a, then a",
       "\x1b"
       "aa",
       {ext(30), a}},
      {"Alt+Enter, then a", "\x1b\ra", {ext(28), a}},
      {"Esc, Esc, then a",
       "\x1b\x1b\x1b"
       "a",
       {kEsc, kEsc, ext(30)}},
      {"Linux F1, then a", "\x1b[[Aa", {ext(59), a}},
      {"kitty Ctrl+A, then a", "\x1b[97;5ua", {key(1, 30), a}},
      {"modifyOtherKeys Ctrl+A, then a", "\x1b[27;5;97~a", {key(1, 30), a}},
      {"kitty flags, then a", "\x1b[?1ua", {kittyFlags(1), a}},
      {"8-bit meta Ctrl+Alt+B, then a",
       "\xc2\x82"
       "a",
       {kCtrlBreak, a}},
      {"old xterm Shift+F1, then a", "\x1bO2Pa", {ext(84), a}},
  });
}

// A printable key with no modifier, Shift, Ctrl and Alt, in each form a
// terminal reports it: legacy bytes (Ctrl as a control byte, Alt as Esc and
// the character), kitty's CSI code;m u, and xterm's modifyOtherKeys
// CSI 27;m;code ~. Shift sends the shifted character's code.
TEST(KeyDecoderBoundsTest, PrintableKeysInEveryReportingForm) {
  // An empty list of inputs is an expectation too: the combination must give nothing, as Ctrl+4
  // does.
  struct Key {
    char plain, shifted;
    // Left empty where no control byte is tested, so that the case for it is left out further
    // down.
    std::optional<char> control;  // the legacy control byte of Ctrl with the key
    std::vector<DecodedInput> none, shift, ctrl, alt;
  };
  // Alt+4 is the fourth key of the digit row, 120 + 3 = 123. Ctrl+[ has character 27 like Esc and
  // differs from it by scan code 26 instead of 1. Its legacy byte is Esc itself, so no control
  // byte is listed for it. Space gives the same key with each of these modifiers.
  const std::vector<Key> keys = {
      {'a', 'A', '\x01', {typed('a', 30)}, {typed('A', 30)}, {key(1, 30)}, {ext(30)}},
      {'z', 'Z', '\x1a', {typed('z', 44)}, {typed('Z', 44)}, {key(26, 44)}, {ext(44)}},
      {'4', '$', std::nullopt, {typed('4', 5)}, {typed('$', 5)}, {}, {ext(123)}},
      {'[', '{', std::nullopt, {typed('[', 26)}, {typed('{', 26)}, {key(27, 26)}, {ext(26)}},
      {'/', '?', std::nullopt, {typed('/', 53)}, {typed('?', 53)}, {}, {ext(53)}},
      {' ',
       ' ',
       std::nullopt,
       {typed(' ', 57)},
       {typed(' ', 57)},
       {typed(' ', 57)},
       {typed(' ', 57)}},
  };
  // For a with Ctrl this gives Esc [97;5u. A modifier of 1 stands for no modifier and must decode
  // like the form without one.
  auto kitty = [](char c, int m) {
    return "\x1b[" + std::to_string(int{c}) + ";" + std::to_string(m) + "u";
  };
  // The order is turned round here, modifier before code: A with Shift is Esc [27;2;65~.
  auto other = [](char c, int m) {
    return "\x1b[27;" + std::to_string(m) + ";" + std::to_string(int{c}) + "~";
  };
  for (const Key& k : keys) {
    SCOPED_TRACE(std::string("the key ") + k.plain);
    const std::string plain(1, k.plain), shifted(1, k.shifted);
    // The row for Esc first must stay at index 2, where it is replaced below for the [ key.
    std::vector<Case> cases = {
        {"plain byte", plain, k.none},
        {"shifted byte", shifted, k.shift},
        {"Esc first", "\x1b" + plain, k.alt},
        {"kitty, no modifier", "\x1b[" + std::to_string(int{k.plain}) + "u", k.none},
        {"kitty, modifier 1", kitty(k.plain, 1), k.none},
        {"kitty, Shift", kitty(k.shifted, 2), k.shift},
        {"kitty, Ctrl", kitty(k.plain, 5), k.ctrl},
        {"kitty, Alt", kitty(k.plain, 3), k.alt},
        {"modifyOtherKeys, no modifier", other(k.plain, 1), k.none},
        {"modifyOtherKeys, Shift", other(k.shifted, 2), k.shift},
        {"modifyOtherKeys, Ctrl", other(k.plain, 5), k.ctrl},
        {"modifyOtherKeys, Alt", other(k.plain, 3), k.alt},
    };
    // The control byte must give the same key as the two longer forms of Ctrl above.
    if (k.control) cases.push_back({"control byte", std::string(1, *k.control), k.ctrl});
    if (k.plain == '[') {
      // Esc [ starts a sequence, which waits for the next byte however long
      // that takes: Alt+[ counts once a byte comes that cannot continue it.
      cases[2] = {"Esc first, then Enter", "\x1b[\r", {ext(26), kEnter}};
    }
    checkCases(cases);
  }
  // kitty names a letter by its unshifted key, whatever Shift does to it.
  checkCases({
      {"kitty, Shift+a by its key", "\x1b[97;2u", {typed('A', 30)}},
      {"modifyOtherKeys, Shift+a by its key", "\x1b[27;2;97~", {typed('A', 30)}},
  });
}

}  // namespace
}  // namespace keldrane
