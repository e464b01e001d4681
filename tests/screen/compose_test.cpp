// Composing the shown image: the background trick, console cells over the graphics, the presenter.
#include "screen/picture/compose.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "screen/drawing/psf_font.h"
#include "screen/picture/image.h"
#include "screen/picture/presenter.h"
#include "screen/picture/screen_capture.h"
#include "screen/surface/drawn_texts.h"
#include "screen/surface/frame.h"
#include "screen/surface/presentation.h"
#include "tests/support/program_run.h"
#include "tests/support/screen_files.h"
#include "tests/support/scripted_display.h"

namespace bookshop {
namespace {

std::uint32_t pixel(const Image& image, int x, int y) {
    return image[y * kScreenWidth + x];
}

// Whether the cell at (column, row) shows exactly `character`: a white glyph on `background`.
void expect_cell_shows(const Image& image, int column, int row, std::uint8_t character,
                       std::uint32_t background) {
    const PsfFont& font = console_font_8x16();
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 8; ++x) {
            const std::uint32_t expected = font.pixel(character, x, y) ? 0xFFFFFF : background;
            ASSERT_EQ(pixel(image, (column - 1) * 8 + x, (row - 1) * 16 + y), expected)
                << "cell " << column << "," << row << " pixel " << x << "," << y;
        }
    }
}

TEST(Compose, ColourZeroShowsAsTheBackgroundAndOtherIndicesAsThePalette) {
    Frame frame;
    for (int colour = 0; colour < 16; ++colour) {
        frame.at(colour * 10, 5) = static_cast<std::uint8_t>(colour);
    }
    for (const int background : {0, 2, 4, 9, 15}) {
        frame.background = background;
        const Image image = compose(frame, ConsoleText{});
        ASSERT_EQ(image.size(), static_cast<std::size_t>(kScreenWidth * kScreenHeight));
        EXPECT_EQ(pixel(image, 0, 0), kVgaPalette[background]);
        EXPECT_EQ(pixel(image, 639, 479), kVgaPalette[background]);
        EXPECT_EQ(pixel(image, 0, 5), kVgaPalette[background]);
        for (int colour = 1; colour < 16; ++colour) {
            EXPECT_EQ(pixel(image, colour * 10, 5), kVgaPalette[colour])
                << "colour " << colour << " on background " << background;
        }
    }
}

TEST(Compose, WrittenCellsShowTheirGlyphOverTheGraphicsInTheCorners) {
    Frame frame;
    frame.background = 4;
    for (auto& index : frame.pixels) {
        index = 14;  // yellow everywhere, so a missed pixel of a cell would show
    }
    ConsoleText text;
    text.set_window(1, 1, ConsoleText::kColumns, ConsoleText::kRows);
    text.write("A");
    // The last column and the last row; the very last cell would scroll the window.
    text.go_to(80, 29);
    text.write("\xdb");  // the full block: every pixel of the cell white
    text.go_to(79, 30);
    text.write("\xdb");
    text.go_to(55, 25);
    text.write("6");

    const Image image = compose(frame, text);
    expect_cell_shows(image, 1, 1, 'A', kVgaPalette[4]);
    expect_cell_shows(image, 55, 25, '6', kVgaPalette[4]);
    expect_cell_shows(image, 80, 29, 0xdb, kVgaPalette[4]);
    expect_cell_shows(image, 79, 30, 0xdb, kVgaPalette[4]);
    EXPECT_EQ(pixel(image, 639, 463), 0xFFFFFFu);
    EXPECT_EQ(pixel(image, 631, 479), 0xFFFFFFu);
    EXPECT_EQ(pixel(image, 639, 479), kVgaPalette[14]);
    // Just outside the cells the graphics show unchanged.
    EXPECT_EQ(pixel(image, 8, 0), kVgaPalette[14]);
    EXPECT_EQ(pixel(image, 0, 16), kVgaPalette[14]);
    EXPECT_EQ(pixel(image, 431, 390), kVgaPalette[14]);
    EXPECT_EQ(pixel(image, 440, 390), kVgaPalette[14]);
    EXPECT_EQ(pixel(image, 631, 463), kVgaPalette[14]);
    EXPECT_EQ(pixel(image, 623, 479), kVgaPalette[14]);
}

TEST(Compose, WrittenSpaceHidesTheGraphicsAndClearedCellsAreTransparent) {
    Frame frame;
    frame.background = 9;
    frame.at(3, 3) = 15;
    frame.at(12, 3) = 15;
    ConsoleText text;
    text.write("  ");
    Image image = compose(frame, text);
    EXPECT_EQ(pixel(image, 3, 3), kVgaPalette[9]);
    EXPECT_EQ(pixel(image, 12, 3), kVgaPalette[9]);
    EXPECT_EQ(pixel(image, 20, 3), kVgaPalette[9]);
    // A written cell is colour 0, so a later background colour recolours it too.
    frame.background = 6;
    image = compose(frame, text);
    EXPECT_EQ(pixel(image, 3, 3), kVgaPalette[6]);
    frame.background = 9;

    text.clear_window();
    image = compose(frame, text);
    EXPECT_EQ(pixel(image, 3, 3), 0xFFFFFFu);
    EXPECT_EQ(pixel(image, 12, 3), 0xFFFFFFu);
    EXPECT_EQ(pixel(image, 5, 5), kVgaPalette[9]);
}

TEST(Presenter, ShowsOnlyAVisibleDisplayAndSavesNumberedScreensOnlyForInput) {
    testing::ScratchDir dir;
    Frame frame;
    frame.background = 2;
    ConsoleText text;
    testing::ScriptedDisplay display;
    ScreenCapture capture(CaptureSettings{std::nullopt, dir.path().string(), std::nullopt},
                          testing::door_files());
    const DrawnTexts drawn;
    const DrawnBorders borders;
    Presenter presenter(frame, text, drawn, borders, display, capture);

    presenter.show_for_delay(20);
    EXPECT_EQ(display.presented_, 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "0001.png"));

    presenter.show_for_input(InputAsk::line);
    frame.background = 4;
    presenter.show_for_input(InputAsk::line);
    EXPECT_EQ(display.presented_, 3);
    EXPECT_EQ(display.last_image_, presenter.image());
    EXPECT_EQ(testing::read_png(dir / "0001.png").at(0, 0), kVgaPalette[2]);
    EXPECT_EQ(testing::read_png(dir / "0002.png").at(0, 0), kVgaPalette[4]);
    EXPECT_FALSE(std::filesystem::exists(dir / "0003.png"));
}

// A frame is drawn, shown just before it is cleared, the screen cleared, then the waits come:
// which picture the display is left showing, and how many were sent.
// A display that shows cells, as a terminal does.
class CellDisplay : public testing::ScriptedDisplay {
  public:
    std::optional<CellPicture> cell_picture() const override { return CellPicture::braille; }
    void present_cells(const CellGrid& grid) override { shown.push_back(grid); }
    std::vector<CellGrid> shown;
};

TEST(Presenter, GivesADisplayOfCellsItsCellsWithTheCursorOnlyWhileInputIsAwaited) {
    testing::ScratchDir dir;
    Frame frame;
    ConsoleText text;
    CellDisplay display;
    ScreenCapture capture(CaptureSettings{std::nullopt, dir.path().string(), std::nullopt},
                          testing::door_files());
    const DrawnTexts drawn;
    const DrawnBorders borders;
    Presenter presenter(frame, text, drawn, borders, display, capture);
    EXPECT_TRUE(presenter.reads_cells());

    text.write("ask:");
    presenter.show_for_delay(500);
    presenter.show_for_input(InputAsk::line);
    text.write("x");
    presenter.show();  // the typed key's echo
    presenter.show_for_delay(20);
    ASSERT_EQ(display.shown.size(), 4u);
    EXPECT_EQ(display.presented_, 0) << "no picture for a display of cells";
    EXPECT_FALSE(display.shown[0].cursor_shown);
    EXPECT_TRUE(display.shown[1].cursor_shown);
    EXPECT_EQ(display.shown[1].cursor_column, 5);
    EXPECT_TRUE(display.shown[2].cursor_shown);
    EXPECT_EQ(display.shown[2].at(4, 0).character, U'x');
    EXPECT_FALSE(display.shown[3].cursor_shown);
    // The numbered screenshots are the picture's all the same.
    EXPECT_TRUE(std::filesystem::exists(dir / "0001.png"));
}

TEST(Presenter, KeepsTheFrameFromBeforeAClearUpThroughAnAnimationFramesDelayOnly) {
    enum class Wait { kFrameDelay, kPause, kInput, kEcho };
    struct Case {
        const char* name;
        std::vector<Wait> waits;
        int presented;        // the picture before the clear included
        bool drawn_frame_up;  // the drawn frame still shows, not the cleared screen
    };
    const Case cases[] = {
        {"a frame's delay keeps it up", {Wait::kFrameDelay}, 1, true},
        {"the next delay shows the screen as it is",
         {Wait::kFrameDelay, Wait::kFrameDelay},
         2,
         false},
        {"a pause shows the cleared screen", {Wait::kPause}, 2, false},
        {"a key wait shows the cleared screen", {Wait::kInput}, 2, false},
        {"an echo shows the cleared screen", {Wait::kEcho, Wait::kFrameDelay}, 3, false},
    };
    for (const Case& row : cases) {
        Frame frame;
        ConsoleText text;
        testing::ScriptedDisplay display;
        ScreenCapture capture;
        const DrawnTexts drawn;
        const DrawnBorders borders;
        Presenter presenter(frame, text, drawn, borders, display, capture);
        frame.at(0, 0) = 14;
        presenter.show_before_clear();
        frame.at(0, 0) = 0;
        for (const Wait wait : row.waits) {
            switch (wait) {
                case Wait::kFrameDelay:
                    presenter.show_for_delay(20);
                    break;
                case Wait::kPause:
                    presenter.show_for_delay(Presenter::kLongestFrameMs);
                    break;
                case Wait::kInput:
                    presenter.show_for_input(InputAsk::line);
                    break;
                case Wait::kEcho:
                    presenter.show();
                    break;
            }
        }
        EXPECT_EQ(display.presented_, row.presented) << row.name;
        EXPECT_EQ(pixel(display.last_image_, 0, 0) == kVgaPalette[14], row.drawn_frame_up)
            << row.name;
    }
}

}  // namespace
}  // namespace bookshop
