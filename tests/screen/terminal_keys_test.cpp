// A terminal's keys as the PC's, the same codes the window gives for the same keys: every
// extended key through the sequences xterm and the Linux console send for it (as their terminfo
// entries say, and in both cursor key modes), Alt as an ESC before the key, control keys, text,
// and sequences that come in pieces.
#include "screen/display/terminal_keys.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "screen/console/pc_keys.h"
#include "screen/display/terminfo.h"
#include "screen/display/window_keys.h"

namespace bookshop {
namespace {

using Codes = std::vector<std::uint8_t>;

// The keys as the terminal display reads them from the terminal `term`.
TerminalKeys keys_of(const std::string& term, bool utf8 = true) {
    std::string refusal;
    std::optional<TerminalDescription> description =
        describe_terminal(term, 1, TerminalWishes{utf8, true}, refusal);
    EXPECT_TRUE(description) << refusal;
    std::vector<KeySequence> sequences =
        description ? description->keys : std::vector<KeySequence>{};
    for (const KeySequence& common : common_key_sequences()) {
        sequences.push_back(common);
    }
    return TerminalKeys(std::move(sequences), utf8);
}

// All the codes of `bytes`, read as the display reads them (no more may come at the end).
Codes codes_of(const TerminalKeys& keys, std::string_view bytes) {
    Codes codes;
    while (!bytes.empty()) {
        DecodedKeys decoded = keys.decode(bytes, true);
        if (decoded.needs_more) {
            decoded = keys.decode(bytes, false);
        }
        EXPECT_GT(decoded.used, 0u);
        codes.insert(codes.end(), decoded.codes.begin(), decoded.codes.end());
        bytes.remove_prefix(decoded.used);
    }
    return codes;
}

// What each PC key sends, as the terminals' own descriptions and their other mode give it.
struct KeyCase {
    const char* name;  // the key's name in screen/console/pc_keys.h
    const char* xterm;
    const char* xterm_normal_mode;
    const char* linux_console;
};
constexpr KeyCase kKeys[] = {
    {"up", "\x1bOA", "\x1b[A", "\x1b[A"},         {"down", "\x1bOB", "\x1b[B", "\x1b[B"},
    {"right", "\x1bOC", "\x1b[C", "\x1b[C"},      {"left", "\x1bOD", "\x1b[D", "\x1b[D"},
    {"home", "\x1bOH", "\x1b[H", "\x1b[1~"},      {"end", "\x1bOF", "\x1b[F", "\x1b[4~"},
    {"page_up", "\x1b[5~", "\x1b[5~", "\x1b[5~"}, {"page_down", "\x1b[6~", "\x1b[6~", "\x1b[6~"},
    {"insert", "\x1b[2~", "\x1b[2~", "\x1b[2~"},  {"delete", "\x1b[3~", "\x1b[3~", "\x1b[3~"},
    {"f1", "\x1bOP", "\x1bOP", "\x1b[[A"},        {"f2", "\x1bOQ", "\x1bOQ", "\x1b[[B"},
    {"f3", "\x1bOR", "\x1bOR", "\x1b[[C"},        {"f4", "\x1bOS", "\x1bOS", "\x1b[[D"},
    {"f5", "\x1b[15~", "\x1b[15~", "\x1b[[E"},    {"f6", "\x1b[17~", "\x1b[17~", "\x1b[17~"},
    {"f7", "\x1b[18~", "\x1b[18~", "\x1b[18~"},   {"f8", "\x1b[19~", "\x1b[19~", "\x1b[19~"},
    {"f9", "\x1b[20~", "\x1b[20~", "\x1b[20~"},   {"f10", "\x1b[21~", "\x1b[21~", "\x1b[21~"},
    {"f11", "\x1b[23~", "\x1b[23~", "\x1b[23~"},  {"f12", "\x1b[24~", "\x1b[24~", "\x1b[24~"},
};

// What the window gives for the key of that name, pressed alone.
Codes window_codes(std::string_view name) {
    return translate_key_press(WindowKeyPress{name, 0, 0, {}}).codes;
}

// What the window gives for the key at the place of `key` ('a' to 'z', '0' to '9').
Codes window_codes_at(char key, HeldModifiers modifiers) {
    const bool letter = key >= 'a' && key <= 'z';
    const int place = letter ? 4 + (key - 'a') : key == '0' ? 39 : 30 + (key - '1');
    return translate_key_press(WindowKeyPress{{}, letter ? key : '\0', place, modifiers}).codes;
}

TEST(TerminalKeys, EveryExtendedKeyOfXtermAndTheLinuxConsoleIsThePcsCodes) {
    static_assert(std::size(kKeys) == kExtendedKeyCodes.size());
    const TerminalKeys xterm = keys_of("xterm");
    const TerminalKeys linux_console = keys_of("linux");
    for (const KeyCase& key : kKeys) {
        const Codes expected = window_codes(key.name);
        ASSERT_EQ(expected.size(), 2u) << key.name;
        EXPECT_EQ(codes_of(xterm, key.xterm), expected) << key.name;
        EXPECT_EQ(codes_of(xterm, key.xterm_normal_mode), expected) << key.name;
        EXPECT_EQ(codes_of(linux_console, key.linux_console), expected) << key.name;
    }
}

TEST(TerminalKeys, OtherKeysAndTextAreThePcsCodes) {
    const TerminalKeys keys = keys_of("xterm");
    struct Case {
        const char* what;
        std::string bytes;
        Codes expected;
    };
    const HeldModifiers alt{true, false, false, false};
    const HeldModifiers ctrl{false, false, true, false};
    const std::string escape = "\x1b";
    const Case cases[] = {
        {"Ctrl+C is a key", "\x03", window_codes_at('c', ctrl)},
        {"Ctrl+Z", "\x1a", window_codes_at('z', ctrl)},
        {"Enter", "\r", window_codes("enter")},
        {"Backspace as DEL", "\x7f", window_codes("backspace")},
        {"Backspace as Ctrl+H", "\x08", window_codes("backspace")},
        {"Tab", "\t", window_codes("tab")},
        {"Alt+x", escape + "x", window_codes_at('x', alt)},
        {"Alt+Shift+X is Alt+X", escape + "X", window_codes_at('x', alt)},
        {"Alt+1", escape + "1", window_codes_at('1', alt)},
        {"Alt+0", escape + "0", window_codes_at('0', alt)},
        {"Alt+O alone", escape + "O", window_codes_at('o', alt)},
        {"Alt with a sign types the sign", escape + ".", {'.'}},
        {"Esc alone", escape, window_codes("escape")},
        {"Esc twice", escape + escape, {kEscape, kEscape}},
        {"Esc, then Enter", escape + "\r", {kEscape, kEnter}},
        {"Ctrl+Up is Up", "\x1b[1;5A", window_codes("up")},
        {"Shift+F5 is F5", "\x1b[15;2~", window_codes("f5")},
        {"Shift+F1 is F1", "\x1b[1;2P", window_codes("f1")},
        {"a key the PC has not", "\x1b[25~a", {'a'}},
        {"a pasted text's marks", "\x1b[200~ab\x1b[201~", {'a', 'b'}},
        {"UTF-8 text", "\xc3\xa9t\xc3\xa9", typed_text_codes("\xc3\xa9t\xc3\xa9")},
        {"a character the code page has not", "\xe2\x82\xac" + std::string("a"), {'a'}},
        {"bytes that are no UTF-8", "\xff\xfe" + std::string("a"), {'a'}},
        {"keys one after another", "\x1bOA\x1b[6~q", {kExtendedKey, 72, kExtendedKey, 81, 'q'}},
    };
    for (const Case& row : cases) {
        EXPECT_EQ(codes_of(keys, row.bytes), row.expected) << row.what;
    }
    EXPECT_EQ(codes_of(keys_of("xterm", false), "\xe9"), (Codes{130})) << "Latin-1 text";
}

TEST(TerminalKeys, ASequenceInPiecesWaitsForTheRest) {
    const TerminalKeys keys = keys_of("linux");
    for (const char* piece : {"\x1b", "\x1b[", "\x1b[[", "\x1b[1", "\x1b[15;", "\xc3"}) {
        const DecodedKeys decoded = keys.decode(piece, true);
        EXPECT_TRUE(decoded.needs_more) << piece;
        EXPECT_EQ(decoded.used, 0u) << piece;
    }
    const DecodedKeys whole = keys.decode("\x1b[[E", true);
    EXPECT_EQ(whole.used, 4u);
    EXPECT_EQ(whole.codes, (Codes{kExtendedKey, 63}));
}

TEST(TerminalKeys, ATerminalTerminfoDoesNotKnowIsTakenAsAnAnsiOne) {
    std::string refusal;
    EXPECT_TRUE(describe_terminal("no-such-terminal-here", 1, TerminalWishes{true, true}, refusal))
        << refusal;
    EXPECT_FALSE(describe_terminal("dumb", 1, TerminalWishes{true, true}, refusal));
    EXPECT_EQ(refusal,
              "bookshop: the terminal display needs a terminal that can place the cursor, which "
              "TERM=dumb cannot");
}

}  // namespace
}  // namespace bookshop
