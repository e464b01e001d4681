// A terminal's keys as the PC's: every extended key through the sequences xterm and the Linux
// console send for it (as their terminfo entries say, and in both cursor key modes), Alt as an
// ESC before the key, control keys, text, and sequences that come in pieces.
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

std::uint8_t scan_code_named(std::string_view name) {
    for (const ExtendedKeyCode& key : kExtendedKeyCodes) {
        if (key.name == name) {
            return key.scan_code;
        }
    }
    ADD_FAILURE() << "no key " << name;
    return 0;
}

TEST(TerminalKeys, EveryExtendedKeyOfXtermAndTheLinuxConsoleIsThePcsCodes) {
    static_assert(std::size(kKeys) == kExtendedKeyCodes.size());
    const TerminalKeys xterm = keys_of("xterm");
    const TerminalKeys linux_console = keys_of("linux");
    for (const KeyCase& key : kKeys) {
        const Codes expected{kExtendedKey, scan_code_named(key.name)};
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
    const Case cases[] = {
        {"Ctrl+C is a key", "\x03", {3}},
        {"Enter", "\r", {kEnter}},
        {"Backspace as DEL", "\x7f", {kBackspace}},
        {"Backspace as Ctrl+H", "\x08", {kBackspace}},
        {"Tab", "\t", {kTab}},
        {"Alt+x", "\x1bx", {kExtendedKey, 45}},
        {"Alt+Shift+X is Alt+X", "\x1bX", {kExtendedKey, 45}},
        {"Alt+1",
         "\x1b"
         "1",
         {kExtendedKey, 120}},
        {"Alt+0",
         "\x1b"
         "0",
         {kExtendedKey, 129}},
        {"Alt+O alone", "\x1bO", {kExtendedKey, 24}},
        {"Alt with a sign types the sign", "\x1b.", {'.'}},
        {"Esc alone", "\x1b", {kEscape}},
        {"Esc twice", "\x1b\x1b", {kEscape, kEscape}},
        {"Esc, then Enter", "\x1b\r", {kEscape, kEnter}},
        {"Ctrl+Up is Up", "\x1b[1;5A", {kExtendedKey, 72}},
        {"Shift+F5 is F5", "\x1b[15;2~", {kExtendedKey, 63}},
        {"Shift+F1 is F1", "\x1b[1;2P", {kExtendedKey, 59}},
        {"a key the PC has not", "\x1b[25~a", {'a'}},
        {"a pasted text's marks", "\x1b[200~ab\x1b[201~", {'a', 'b'}},
        {"UTF-8 text", "\xc3\xa9t\xc3\xa9", {130, 't', 130}},
        {"a character the code page has not",
         "\xe2\x82\xac"
         "a",
         {'a'}},
        {"bytes that are no UTF-8",
         "\xff\xfe"
         "a",
         {'a'}},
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
