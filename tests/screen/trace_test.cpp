// The trace: how strings are quoted and how each operation becomes one flushed line.
#include "screen/trace/trace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ios>
#include <iterator>
#include <string>

#include "tests/support/program_run.h"
#include "tests/support/screen_files.h"

namespace bookshop {
namespace {

// The stream buffer iterators copy every byte, blanks and line ends included, where formatted
// reading would skip them. A file that cannot be opened reads as empty.
std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Holds the input as std::string and not as a C string, so that a case can contain a zero byte.
struct QuoteCase {
    std::string text;
    std::string quoted;
};

TEST(QuoteC, EscapesAsCWouldReadItBack) {
    // The zero byte case gives its length, 2, because a string built from the pointer alone would
    // end at the zero. Its quoted form is \000 followed by the digit 1. In the high byte case 0xb0
    // is 176, or 2*64 + 6*8 + 0, hence \260.
    const QuoteCase cases[] = {
        {"", R"("")"},
        {"1 . TO BUY", R"("1 . TO BUY")"},
        {"\\tc\\bgi", R"("\\tc\\bgi")"},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"\n\t\tEnter Name Of Book  :\t", R"("\n\t\tEnter Name Of Book  :\t")"},
        {"a\rb", R"("a\rb")"},
        // Octal, always three digits, so a digit after the byte cannot join it.
        {std::string("\0"
                     "1",
                     2),
         R"("\0001")"},
        {"\x1b"
         "7",
         R"("\0337")"},
        {"\x7f", R"("\177")"},
        {"\xb0\xff", R"("\260\377")"},
        {"~ ", R"("~ ")"},
    };
    for (const QuoteCase& row : cases) {
        EXPECT_EQ(quote_c(row.text), row.quoted) << "for " << ::testing::PrintToString(row.text);
    }
}

TEST(Trace, WritesOneLinePerOperationAndFlushesEachAtOnce) {
    testing::ScratchDir dir;
    Trace trace;
    ASSERT_TRUE(trace.open(testing::door_files(), (dir / "trace").string()));
    // Strings are quoted as quote_c does it, so each single backslash in the path is doubled in
    // the file. Numbers are written bare, and an operation without arguments is its name alone.
    trace.record("initgraph", {"\\tc\\bgi"});
    trace.record("fflush");
    trace.record("rectangle", {10, 10, 630, 470});
    trace.record("outtextxy", {250, 100, std::string("1 . TO BUY")});
    trace.record("getch", {0});
    trace.record("delay", {-5});
    trace.record("print", {std::string_view("n=\x01")});
    // The cast comes before the shift because shifting a plain 32-bit int by 40 is undefined. The
    // result, 1099511627776, shows that values beyond 32 bits are written whole.
    trace.record("lseek", {static_cast<long long>(1) << 40});
    // Read while the trace is still open: a killed run must leave these lines behind.
    EXPECT_EQ(read_text(dir / "trace"),
              "initgraph \"\\\\tc\\\\bgi\"\n"
              "fflush\n"
              "rectangle 10 10 630 470\n"
              "outtextxy 250 100 \"1 . TO BUY\"\n"
              "getch 0\n"
              "delay -5\n"
              "print \"n=\\001\"\n"
              "lseek 1099511627776\n");
}

TEST(Trace, OpeningTruncatesAnOldTrace) {
    testing::ScratchDir dir;
    {
        // The inner block ends the first trace's life before the second opens the same path.
        Trace first;
        ASSERT_TRUE(first.open(testing::door_files(), (dir / "trace").string()));
        first.record("setbkcolor", {4});
        first.record("setbkcolor", {5});
    }
    Trace second;
    ASSERT_TRUE(second.open(testing::door_files(), (dir / "trace").string()));
    second.record("setcolor", {1});
    // The old two lines are longer than the new one, so any of them left in place would show after
    // it.
    EXPECT_EQ(read_text(dir / "trace"), "setcolor 1\n");
}

TEST(Trace, UnwritablePathIsRefusedAndClosedTraceRecordsNothing) {
    testing::ScratchDir dir;
    Trace trace;
    // The folder "missing" does not exist and open() does not create it, so it returns false.
    EXPECT_FALSE(trace.open(testing::door_files(), (dir / "missing" / "trace").string()));
    trace.record("setcolor", {1});  // must be harmless

    // A trace that was never opened must take records as quietly as one whose open failed. Nothing
    // is compared here: the test passes if the calls simply return.
    Trace silent;
    silent.record("outtextxy", {1, 2, "x"});
}

}  // namespace
}  // namespace bookshop
