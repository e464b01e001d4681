// Text made safe for a terminal: what acts on it or shows nothing escaped, the rest kept.
#include "screen/text/terminal_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bookshop {
namespace {

struct EscapeCase {
    const char* what;
    std::string text;
    std::string escaped;
    std::string quoted;
};

TEST(TerminalText, EscapesWhatATerminalWouldActOnAndKeepsTheRest) {
    const std::vector<EscapeCase> cases = {
        {"plain", "book", "book", "book"},
        {"UTF-8 letters", "caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC",
         "caf\xC3\xA9 \xE2\x82\xAC"},
        {"a title set and a screen cleared", "\x1B]0;owned\x07\x1B[2J",
         "\\033]0;owned\\007\\033[2J", "\"\\033]0;owned\\007\\033[2J\""},
        {"line ends and tabs", "a\nb\tc\r", "a\\012b\\011c\\015", "\"a\\012b\\011c\\015\""},
        {"DEL", "a\x7F", "a\\177", "\"a\\177\""},
        {"right-to-left override",
         "abc\xE2\x80\xAE"
         "fdp.exe",
         "abc\\342\\200\\256fdp.exe", "\"abc\\342\\200\\256fdp.exe\""},
        {"isolate and zero-width space", "\xE2\x81\xA6x\xE2\x80\x8B",
         "\\342\\201\\246x\\342\\200\\213", "\"\\342\\201\\246x\\342\\200\\213\""},
        {"C1 control",
         "\xC2\x9B"
         "2J",
         "\\302\\2332J", "\"\\302\\2332J\""},
        {"byte that is not UTF-8",
         "a\xFF"
         "b\xC3",
         "a\\377b\\303", "\"a\\377b\\303\""},
        {"overlong form", "\xC0\xAF", "\\300\\257", "\"\\300\\257\""},
        {"four-byte character", "\xF0\x9F\x93\x9A", "\xF0\x9F\x93\x9A", "\xF0\x9F\x93\x9A"},
        {"encoded surrogate", "\xED\xA0\x80", "\\355\\240\\200", "\"\\355\\240\\200\""},
        // As git quotes a name: one with a quote or a backslash is quoted too, so that
        // what is shown unquoted is always the name itself.
        {"quotes and backslashes", "a\"b\\c", "a\"b\\c", "\"a\\\"b\\\\c\""},
        {"with an escape", "\"\x1B\\", "\"\\033\\", "\"\\\"\\033\\\\\""},
    };
    for (const EscapeCase& each : cases) {
        SCOPED_TRACE(each.what);
        EXPECT_EQ(escape_for_terminal(each.text), each.escaped);
        EXPECT_EQ(quoted_name(each.text), each.quoted);
    }
}

}  // namespace
}  // namespace bookshop
