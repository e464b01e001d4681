// The screen's text: drawn texts and console rows in reading order, and when it is made.
#include "screen/picture/screen_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ios>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "screen/drawing/graphics.h"
#include "screen/picture/presenter.h"
#include "screen/picture/screen_capture.h"
#include "screen/surface/console_text.h"
#include "screen/surface/drawn_texts.h"
#include "screen/surface/frame.h"
#include "screen/surface/presentation.h"
#include "screen/trace/trace.h"
#include "tests/support/program_run.h"
#include "tests/support/screen_files.h"
#include "tests/support/scripted_display.h"

namespace bookshop {
namespace {

// A display that reads the screen's text, as the browser page does.
class TextReadingDisplay : public testing::ScriptedDisplay {
  public:
    // Switches on text making: with this display the presenter hands over the screen's text even
    // when no folder is set to save it in.
    bool reads_text() const override { return true; }
    // Copies each text into its own string, since the view need not outlive the call, and keeps
    // them in order so that a test can compare the whole history at once.
    void present_text(std::string_view text) override { texts_.emplace_back(text); }
    std::vector<std::string> texts_;
};

// Reads the file in binary, so line ends are compared byte for byte. A file that cannot be opened
// gives an empty string, which fails a comparison with any expected text.
std::string file_text(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

TEST(ScreenText, DrawnTextsAndConsoleRowsComeTopToBottomThenLeftToRight) {
    DrawnTexts drawn;
    drawn.keep();
    drawn.add({250, 100, "1 . TO BUY"});
    drawn.add({100, 15, "WHAT DO U WANT TO DO:"});
    drawn.add({20, 100, "left of the same line"});
    ConsoleText cells;
    cells.go_to(1, 4);  // row 4 is 48 px down: between the heading and the entries
    // The leading newline moves on to row 5, which at 16 px a row is 64 px down and so still falls
    // between the texts at 15 and 100.
    cells.write("\n\t\tEnter Name Of Book  :\tab");
    // The two texts at y 100 were added right one first, so only sorting by x puts 20 before 250.
    // The console row's tabs and double blank shrink to single blanks.
    EXPECT_EQ(screen_text(drawn, cells),
              "WHAT DO U WANT TO DO:\n"
              "Enter Name Of Book : ab\n"
              "left of the same line\n"
              "1 . TO BUY\n");
}

TEST(ScreenText, ReflowsBlanksAndGivesCodePage437AsUtf8) {
    struct Case {
        const char* name;
        std::string drawn;
        std::string expected;
    };
    // The literal with \x9c is split because a hex escape takes in every hex digit after it, so
    // the 5 would become part of the escape.
    const std::vector<Case> cases = {
        {"runs of blanks are one", "  a   b  ", "a b\n"},
        {"control bytes are blanks", "a\tb\nc", "a b c\n"},
        {"high bytes are their characters",
         "caf\x82 \x9c"
         "5",
         "caf\u00e9 \u00a35\n"},
        {"a text of blanks is no line", "   ", ""},
    };
    for (const Case& row : cases) {
        DrawnTexts drawn;
        // Must come before add(): a text added while nothing is kept is dropped.
        drawn.keep();
        drawn.add({0, 0, row.drawn});
        EXPECT_EQ(screen_text(drawn, ConsoleText{}), row.expected) << row.name;
    }
    // With nothing on the screen the text is empty, without even a line end.
    EXPECT_EQ(screen_text(DrawnTexts{}, ConsoleText{}), "");
}

TEST(ScreenText, TextsAreKeptOnlyWhenReadAndAClearEmptiesThem) {
    for (const bool read : {false, true}) {
        Frame frame;
        ConsoleText cells;
        testing::ScriptedDisplay display;
        Trace trace;
        Graphics graphics(frame, cells, display, trace, std::nullopt);
        DrawnTexts drawn;
        if (read) {
            drawn.keep();
        }
        graphics.note_texts_in(drawn);
        std::int16_t driver = 0, mode = 0;
        graphics.initgraph(&driver, &mode, "");
        graphics.outtextxy(10, 10, "gone");
        graphics.clearviewport();
        graphics.outtextxy(10, 20, "kept");
        // Two texts are drawn, but the clear between them removes the first, so one is left when
        // texts are kept and none otherwise.
        ASSERT_EQ(drawn.texts().size(), read ? 1u : 0u);
        // Guards the indexing, as the list is empty in the run without keep().
        if (read) {
            EXPECT_EQ(drawn.texts()[0].text, "kept");
            EXPECT_EQ(drawn.texts()[0].y, 20);
        }
    }
}

TEST(ScreenText, IsGivenAtEveryAskToADisplayThatReadsItAndSavedAsNumberedFiles) {
    testing::ScratchDir dir;
    Frame frame;
    ConsoleText cells;
    DrawnTexts drawn;
    DrawnBorders borders;
    drawn.keep();
    TextReadingDisplay display;
    ScreenCapture capture(CaptureSettings{std::nullopt, std::nullopt, (dir / "texts").string()},
                          testing::door_files());
    Presenter presenter(frame, cells, drawn, borders, display, capture);

    drawn.add({0, 0, "first"});
    presenter.show();  // an echo: no text
    presenter.show_for_delay(20);
    // Neither a plain show nor a delay hands over text; only an ask for input does.
    EXPECT_TRUE(display.texts_.empty());
    presenter.show_for_input(InputAsk::line);
    cells.write("typed");
    presenter.show_for_input(InputAsk::line);

    // Each text is the whole screen and not just what is new since the last ask, so "first" comes
    // again in the second.
    EXPECT_EQ(display.texts_, (std::vector<std::string>{"first\n", "first\ntyped\n"}));
    EXPECT_EQ(file_text(dir / "texts" / "0001.txt"), "first\n");
    EXPECT_EQ(file_text(dir / "texts" / "0002.txt"), "first\ntyped\n");
    // Two asks make exactly two files; a third would mean that the show or the delay had been
    // saved as well.
    EXPECT_FALSE(std::filesystem::exists(dir / "texts" / "0003.txt"));
}

TEST(ScreenText, NobodyReadingItMeansNoTextMade) {
    Frame frame;
    ConsoleText cells;
    DrawnTexts drawn;
    DrawnBorders borders;
    testing::ScriptedDisplay display;
    ScreenCapture capture;
    // Here the display is the plain scripted one and the capture has no settings, so neither of
    // the two possible readers wants text.
    const Presenter presenter(frame, cells, drawn, borders, display, capture);
    EXPECT_FALSE(presenter.reads_text());
}

}  // namespace
}  // namespace bookshop
