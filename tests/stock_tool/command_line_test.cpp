// Both programs' command lines as a person types them: help, version, ignored and mistaken
// arguments, with the exact status and what goes to which stream.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "tests/stock_tool/stock_command.h"
#include "tests/support/named_row.h"
#include "tests/support/program_run.h"

namespace bookshop::testing {
namespace {

namespace fs = std::filesystem;
using testing::PrintTo;

// Runs the two programs with given arguments in a fresh, empty folder and compares the exit
// status, standard output and standard error. One parameterised test takes its rows from a table;
// two more tests look at the wording and width of the help texts, and at help that cannot be
// written. The empty folder is part of the method: a tool command line that parses well goes on to
// a file that is not there, and the file named in "No such file or directory" shows which value
// the parser took. A row for such a command therefore expects status 2, as a refused one does, and
// only the message tells them apart.
const std::string kCommands = "(commands: list, export, import, edit, check, repair, help)";
// What both programs' --version say after the version line, as GNU tools do.
const std::string kVersionNotice =
    "Copyright (C) 2026 the bookshop developers\n"
    "License MIT: <https://spdx.org/licenses/MIT.html>.\n";

// One command line and what its run has to give back. The rows fill the fields by position, so a
// field added or moved here means changing the rows too.
struct CommandLineCase {
    const char* name;
    const char* binary;
    // Each element is one word of the command line, so a row can hold an empty word or an escape
    // byte without any quoting.
    std::vector<std::string> arguments;
    // Empty in the tool's rows and where the shop ends before its menu. A row in which the shop
    // does run needs the keys for the whole way to Exit.
    std::string keys;  // standard input: the program's keys, headless
    // 0 for help and version, 2 for a refused command line or a missing file, and 1 in the rows
    // where the shop runs and is left by Exit.
    int status;
    std::string out_start;  // standard output starts with this (the whole of it when `exact`)
    // Has to be true in a row that expects no output: an empty `out_start` is the start of any
    // text, so with false the comparison would hold whatever the program printed.
    bool exact;
    // There is no looser comparison for this stream: an empty string means that nothing at all may
    // be written to it.
    std::string err;  // the whole of standard error
};

class CommandLine : public ::testing::TestWithParam<CommandLineCase> {};

// The three results are checked with EXPECT, not ASSERT, so a wrong status still shows the
// messages that explain it. Help goes to standard output with status 0, and a mistake to standard
// error with nothing on standard output; comparing both streams in each row catches text that went
// to the wrong one.
TEST_P(CommandLine, GivesItsStatusAndWritesToItsStream) {
    const CommandLineCase& row = GetParam();
    ScratchDir dir;
    const RunResult run = run_program(row.binary, row.arguments, dir.path(), row.keys);
    EXPECT_EQ(run.status, row.status);
    if (row.exact) {
        EXPECT_EQ(run.out, row.out_start);
    } else {
        // Cuts the output to the length of the expected start, 15 characters for "Usage:
        // bookshop", and compares those. Output shorter than that is compared whole and fails. The
        // full output is added to the message, since the comparison itself shows only the cut
        // piece.
        EXPECT_EQ(run.out.substr(0, row.out_start.size()), row.out_start) << run.out;
    }
    EXPECT_EQ(run.err, row.err);
}

// The build defines these paths. Their last part has to be the name that the program puts before
// its messages, because the test of unwritable help takes the expected prefix from the path.
const char* const kShop = BOOKSHOP_BINARY;
const char* const kTool = BOOKSHOP_STOCK_BINARY;

// Many rows come in pairs that rule out a wrong reading. With `--file a list --file b` the error
// names b, so the last value won. `-f xml --format=csv` gets as far as the missing stock, so the
// overridden xml was not judged, while `-f csv -f xml` is refused for its xml. In `--file= list`,
// a parser that took the next word as the value would complain of a missing command instead. In
// the escape rows the input holds the byte 033 itself, and the message has to show it as a
// backslash and three digits.
INSTANTIATE_TEST_SUITE_P(
    BothPrograms, CommandLine,
    ::testing::Values(
        CommandLineCase{"shop_help",
                        kShop,
                        {"--help"},
                        "",
                        0,
                        "Usage: bookshop [--help | --version]\n",
                        false,
                        ""},
        CommandLineCase{"shop_version",
                        kShop,
                        {"--version"},
                        "",
                        0,
                        "bookshop " BOOKSHOP_VERSION "\n" + kVersionNotice,
                        false,
                        ""},
        // A unique abbreviation, as getopt_long takes one.
        CommandLineCase{
            "shop_help_abbreviated", kShop, {"--he"}, "", 0, "Usage: bookshop", false, ""},
        CommandLineCase{"shop_flag_given_a_value",
                        kShop,
                        {"--help=yes"},
                        "",
                        2,
                        "",
                        true,
                        "bookshop: --help takes no value, not 'yes' (see bookshop --help)\n"},
        // After "--" nothing is an option: the program runs, and says what it ignores.
        CommandLineCase{"shop_options_ended",
                        kShop,
                        {"--", "--help"},
                        kToMenu + "6\n  ",
                        1,
                        "",
                        true,
                        "bookshop: ignoring argument '--help' (see bookshop --help)\n"},
        CommandLineCase{"shop_help_wins_over_what_follows",
                        kShop,
                        {"--help", "--frob"},
                        "",
                        0,
                        "Usage: bookshop",
                        false,
                        ""},
        // Ignored, and said so; the program runs as without it (to the menu, then Exit).
        CommandLineCase{"shop_ignored_arguments",
                        kShop,
                        {"--frobnicate", "book.csv"},
                        kToMenu + "6\n  ",
                        1,
                        "",
                        true,
                        "bookshop: ignoring argument '--frobnicate' (see bookshop --help)\n"
                        "bookshop: ignoring argument 'book.csv' (see bookshop --help)\n"},
        CommandLineCase{"tool_help",
                        kTool,
                        {"--help"},
                        "",
                        0,
                        "Usage: bookshop-stock [--file PATH] COMMAND [OPTIONS]\n",
                        false,
                        ""},
        CommandLineCase{"tool_command_help",
                        kTool,
                        {"export", "--help"},
                        "",
                        0,
                        "Usage: bookshop-stock [--file PATH] export [--format csv|json] "
                        "[--output FILE]\n",
                        false,
                        ""},
        CommandLineCase{"tool_version",
                        kTool,
                        {"--version"},
                        "",
                        0,
                        "bookshop-stock " BOOKSHOP_VERSION "\n" + kVersionNotice,
                        false,
                        ""},
        CommandLineCase{"tool_help_command",
                        kTool,
                        {"help"},
                        "",
                        0,
                        "Usage: bookshop-stock [--file PATH] COMMAND [OPTIONS]\n",
                        false,
                        ""},
        CommandLineCase{"tool_help_command_of_a_command",
                        kTool,
                        {"help", "export"},
                        "",
                        0,
                        "Usage: bookshop-stock [--file PATH] export [--format csv|json] "
                        "[--output FILE]\n",
                        false,
                        ""},
        CommandLineCase{"tool_help_command_of_no_command",
                        kTool,
                        {"help", "frob"},
                        "",
                        2,
                        "",
                        true,
                        "bookshop-stock: unknown command 'frob' " + kCommands + "\n"},
        // An empty value after "=" is that value: not the next word.
        CommandLineCase{"tool_empty_value_after_equals",
                        kTool,
                        {"--file=", "list"},
                        "",
                        2,
                        "",
                        true,
                        "bookshop-stock: --file needs a file name\n"},
        CommandLineCase{"tool_empty_file_name",
                        kTool,
                        {"--file", "", "list"},
                        "",
                        2,
                        "",
                        true,
                        "bookshop-stock: --file needs a file name\n"},
        CommandLineCase{"tool_empty_output_before_an_option",
                        kTool,
                        {"export", "--output=", "--format", "json"},
                        "",
                        2,
                        "",
                        true,
                        "bookshop-stock: --output needs a file name\n"},
        CommandLineCase{"tool_empty_format",
                        kTool,
                        {"export", "--format="},
                        "",
                        2,
                        "",
                        true,
                        "bookshop-stock: --format: '' is not csv or json\n"},
        CommandLineCase{"tool_empty_csv_file",
                        kTool,
                        {"import", ""},
                        "",
                        2,
                        "",
                        true,
                        "bookshop-stock: CSV-FILE needs a file name (see bookshop-stock import "
                        "--help)\n"},
        // The last of a repeated option wins, before or after the command alike.
        CommandLineCase{"tool_last_file_wins",
                        kTool,
                        {"--file", "a", "list", "--file", "b"},
                        "",
                        2,
                        "",
                        true,
                        "bookshop-stock: b: No such file or directory\n"},
        CommandLineCase{"tool_last_format_wins",
                        kTool,
                        {"export", "-f", "xml", "--format=csv"},
                        "",
                        2,
                        "",
                        true,
                        "bookshop-stock: book: No such file or directory\n"},
        CommandLineCase{"tool_last_format_wins_when_bad",
                        kTool,
                        {"export", "-f", "csv", "-f", "xml"},
                        "",
                        2,
                        "",
                        true,
                        "bookshop-stock: --format: 'xml' is not csv or json\n"},
        CommandLineCase{"tool_repeated_flag",
                        kTool,
                        {"import", "--replace", "add.csv", "--replace"},
                        "",
                        2,
                        "",
                        true,
                        "bookshop-stock: add.csv: No such file or directory\n"},
        // "--" ends the options wherever it stands; what follows is operands.
        CommandLineCase{"tool_options_ended_before_the_operand",
                        kTool,
                        {"import", "--", "add.csv"},
                        "",
                        2,
                        "",
                        true,
                        "bookshop-stock: add.csv: No such file or directory\n"},
        CommandLineCase{"tool_options_ended_before_an_option",
                        kTool,
                        {"import", "add.csv", "--", "--replace"},
                        "",
                        2,
                        "",
                        true,
                        "bookshop-stock: unexpected argument '--replace' (see bookshop-stock "
                        "import --help)\n"},
        CommandLineCase{"tool_options_ended_before_the_command",
                        kTool,
                        {"--", "list"},
                        "",
                        2,
                        "",
                        true,
                        "bookshop-stock: book: No such file or directory\n"},
        CommandLineCase{"tool_flag_given_a_value",
                        kTool,
                        {"import", "--replace=no", "add.csv"},
                        "",
                        2,
                        "",
                        true,
                        "bookshop-stock: --replace takes no value, not 'no' (see bookshop-stock "
                        "import --help)\n"},
        CommandLineCase{"tool_abbreviated_option",
                        kTool,
                        {"export", "--form=xml"},
                        "",
                        2,
                        "",
                        true,
                        "bookshop-stock: --format: 'xml' is not csv or json\n"},
        CommandLineCase{"tool_ambiguous_option",
                        kTool,
                        {"export", "--f", "json"},
                        "",
                        2,
                        "",
                        true,
                        "bookshop-stock: option '--f' is ambiguous (--format, --file) (see "
                        "bookshop-stock export --help)\n"},
        CommandLineCase{"tool_no_command",
                        kTool,
                        {},
                        "",
                        2,
                        "",
                        true,
                        "bookshop-stock: no command given " + kCommands + "\n"},
        CommandLineCase{"tool_unknown_command",
                        kTool,
                        {"frob"},
                        "",
                        2,
                        "",
                        true,
                        "bookshop-stock: unknown command 'frob' " + kCommands + "\n"},
        CommandLineCase{"tool_unknown_option",
                        kTool,
                        {"--frob", "list"},
                        "",
                        2,
                        "",
                        true,
                        "bookshop-stock: unknown option '--frob' (see bookshop-stock --help)\n"},
        CommandLineCase{"tool_unexpected_argument",
                        kTool,
                        {"list", "big"},
                        "",
                        2,
                        "",
                        true,
                        "bookshop-stock: unexpected argument 'big' (see bookshop-stock list "
                        "--help)\n"},
        CommandLineCase{"tool_bad_format",
                        kTool,
                        {"export", "--format", "xml"},
                        "",
                        2,
                        "",
                        true,
                        "bookshop-stock: --format: 'xml' is not csv or json\n"},
        // Only the documented words: not the parser's own numbers for them.
        CommandLineCase{"tool_format_by_number",
                        kTool,
                        {"export", "-f", "0"},
                        "",
                        2,
                        "",
                        true,
                        "bookshop-stock: --format: '0' is not csv or json\n"},
        CommandLineCase{"tool_format_without_value",
                        kTool,
                        {"export", "--format"},
                        "",
                        2,
                        "",
                        true,
                        "bookshop-stock: --format needs a value (csv|json) (see bookshop-stock "
                        "export --help)\n"},
        CommandLineCase{"tool_missing_csv_file",
                        kTool,
                        {"import"},
                        "",
                        2,
                        "",
                        true,
                        "bookshop-stock: import needs CSV-FILE (see bookshop-stock import "
                        "--help)\n"},
        // What a message repeats of the command line never reaches the terminal raw.
        CommandLineCase{"shop_escaped_ignored_argument",
                        kShop,
                        {"--x\033[2J"},
                        kToMenu + "6\n  ",
                        1,
                        "",
                        true,
                        "bookshop: ignoring argument '--x\\033[2J' (see bookshop --help)\n"},
        CommandLineCase{"tool_escaped_command",
                        kTool,
                        {"li\033]0;x\007st"},
                        "",
                        2,
                        "",
                        true,
                        "bookshop-stock: unknown command 'li\\033]0;x\\007st' " + kCommands + "\n"},
        CommandLineCase{"tool_escaped_option",
                        kTool,
                        {"list", "--x\033[2J"},
                        "",
                        2,
                        "",
                        true,
                        "bookshop-stock: unknown option '--x\\033[2J' (see bookshop-stock list "
                        "--help)\n"},
        CommandLineCase{"tool_escaped_format",
                        kTool,
                        {"export", "--format", "c\x1b[31msv"},
                        "",
                        2,
                        "",
                        true,
                        "bookshop-stock: --format: 'c\\033[31msv' is not csv or json\n"},
        // `bookshop-stock list *` in a folder with such a file name.
        CommandLineCase{"tool_escaped_argument",
                        kTool,
                        {"list", "a\033[2Jb"},
                        "",
                        2,
                        "",
                        true,
                        "bookshop-stock: unexpected argument 'a\\033[2Jb' (see bookshop-stock "
                        "list --help)\n"},
        // The stock's option after the command names the stock as it does before it.
        CommandLineCase{"tool_file_after_the_command",
                        kTool,
                        {"list", "--file", "big"},
                        "",
                        2,
                        "",
                        true,
                        "bookshop-stock: big: No such file or directory\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Joins the help texts into one string and searches that, so a phrase may come from any of them.
// The order of the steps matters: the texts added further down are only measured for width, and
// adding them earlier would put them under the search for the parser's notation as well.
TEST(CommandLineHelp, NamesValuesInPlainWordsAndTouchesNothing) {
    ScratchDir dir;
    // Edit's help is not among these; it joins later, for the width alone.
    const std::vector<std::vector<std::string>> asks = {{"--help"},           {"list", "--help"},
                                                        {"export", "--help"}, {"import", "--help"},
                                                        {"check", "--help"},  {"repair", "--help"}};
    std::string all_help;
    for (const std::vector<std::string>& ask : asks) {
        // Only standard output is kept. A help text sent to standard error would be missing from
        // the string and fail the search for its phrases.
        all_help += run_stock(dir.path(), ask).out;
    }
    // The leading blanks and the line ends are part of what is searched for, so a changed column
    // layout fails here as a changed word does. The phrases without a line end leave the rest of
    // their line free.
    for (const char* shown : {"  export   Write every record as CSV or JSON\n",
                              "  -f, --format csv|json   csv (the default) or json\n",
                              "  CSV-FILE   The CSV file; - for standard input\n",
                              "  --file PATH   The stock file", "  --replace ", "  --dry-run "}) {
        EXPECT_NE(all_help.find(shown), std::string::npos) << shown;
    }
    // Nothing of the parser's own notation.
    for (const char* inside : {"TEXT", "REQUIRED", "->", "{", "SUBCOMMAND"}) {
        EXPECT_EQ(all_help.find(inside), std::string::npos) << inside << " in:\n" << all_help;
    }

    // Every line within 80 columns, the program's help too.
    all_help += run_program(BOOKSHOP_BINARY, {"--help"}, dir.path(), "").out;
    // The version notice is held to the same width as the help. `help help` asks for the help of
    // the help command itself.
    for (const std::vector<std::string>& ask : std::vector<std::vector<std::string>>{
             {"edit", "--help"}, {"help", "help"}, {"--version"}}) {
        all_help += run_stock(dir.path(), ask).out;
    }
    std::size_t start = 0;
    // Walks the text line by line: `start` is the first character of a line and `end` its line
    // end. For "ab\ncd\n" the pairs are 0 and 2, then 3 and 5. The step has to move `start` past
    // the old `end` before it looks for the next one. Text after the last line end is not
    // measured.
    for (std::size_t end = all_help.find('\n'); end != std::string::npos;
         start = end + 1, end = all_help.find('\n', start)) {
        // The difference leaves out the line end itself, so a line of exactly 80 characters
        // passes. It counts bytes, which are columns as long as the help is plain ASCII.
        EXPECT_LE(end - start, 80U) << all_help.substr(start, end - start);
    }

    // The shop's help is run once more because the run above kept only its output, and the trace
    // is needed here.
    const RunResult help = run_program(BOOKSHOP_BINARY, {"--help"}, dir.path(), "");
    EXPECT_EQ(help.trace, "") << "no screen is opened for the help";
    // All the runs of this test share the one folder, so this single look at the end covers each
    // of them, the tool's as well as the shop's.
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{}) << "no stock is made";
}

// A help or a version that cannot be written is said, with the reason, and status 2.
TEST(CommandLineHelp, AHelpThatCannotBeWrittenSaysWhy) {
    ScratchDir dir;
    // Starts from the tool's usual options and changes only where standard output goes; the shop's
    // runs below use the same set.
    RunOptions full = stock_options();
    // On Linux this device opens like any file, but a write to it fails with "No space left on
    // device". Buffered output may meet that error only when it is flushed, so a program that did
    // not look at the result of its last flush would end with 0 here and say nothing.
    full.output_path = "/dev/full";
    // Help has several ways in: the option alone, the help command and the option after a command.
    // Each is listed, since a check for failed output on one of them would not show that the
    // others have it.
    for (const auto& [binary, arguments] :
         std::vector<std::pair<std::string, std::vector<std::string>>>{
             {kShop, {"--help"}},
             {kShop, {"--version"}},
             {kTool, {"--help"}},
             {kTool, {"--version"}},
             {kTool, {"help", "import"}},
             {kTool, {"import", "--help"}}}) {
        // Names the run in a failure's message, as the loop's checks look alike. It takes the
        // first argument, so a row added here needs at least one.
        SCOPED_TRACE(binary + " " + arguments.front());
        const RunResult run = run_program(binary, arguments, dir.path(), "", full);
        // The same status as for a mistaken command line: a script that saves the help to a file
        // can tell that it did not get it.
        EXPECT_EQ(run.status, 2);
        // The message starts with the program's own name, not its path: for a binary at
        // build/bookshop-stock the expected prefix is "bookshop-stock". The reason is the system's
        // text for the error, so both programs have to pass it on unchanged.
        EXPECT_EQ(run.err, fs::path(binary).filename().string() +
                               ": standard output: No space left on device\n");
        // Looked at after each run, inside the loop, so that the trace above names the run that
        // made a file.
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{}) << "nothing is made";
    }
}

}  // namespace
}  // namespace bookshop::testing
