// How long composing a screen and showing it take: in the window (the picture), and on a
// terminal (the cells, and the bytes painted for them), side by side.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "app/door_files.h"
#include "screen/display/display.h"
#include "screen/display/terminal_painter.h"
#include "screen/display/window_display.h"
#include "screen/picture/cell_grid.h"
#include "screen/picture/compose.h"
#include "screen/picture/image.h"
#include "screen/surface/console_text.h"
#include "screen/surface/frame.h"

namespace {

using namespace bookshop;

DoorFiles files;

// A menu-like frame: background, a border, some figures, and a dialog's worth of text.
struct SampleScreen {
    Frame frame;
    ConsoleText text;

    SampleScreen() {
        frame.background = 2;
        for (int y = 0; y < kScreenHeight; ++y) {
            for (int x = 0; x < kScreenWidth; ++x) {
                const bool border = x < 12 || x > 627 || y < 12 || y > 467;
                frame.at(x, y) =
                    border ? 15 : static_cast<std::uint8_t>((x / 40 + y / 30) % 3 == 0 ? 0 : 4);
            }
        }
        for (int line = 0; line < 10; ++line) {
            text.write("\n\t\tEnter Name Of Book  :\tA-book-title-here\n");
        }
        text.go_to(55, 25);
        text.write("6");
    }
};

void BM_ComposeFullScreenWithText(benchmark::State& state) {
    const SampleScreen screen;
    for (auto _ : state) {
        Image image = compose(screen.frame, screen.text);
        benchmark::DoNotOptimize(image.data());
    }
}
BENCHMARK(BM_ComposeFullScreenWithText)->Unit(benchmark::kMicrosecond);

void BM_ComposeEveryCellWritten(benchmark::State& state) {
    SampleScreen screen;
    screen.text.set_window(1, 1, ConsoleText::kColumns, ConsoleText::kRows);
    for (int cell = 0; cell < ConsoleText::kColumns * ConsoleText::kRows - 1; ++cell) {
        screen.text.write("#");
    }
    for (auto _ : state) {
        Image image = compose(screen.frame, screen.text);
        benchmark::DoNotOptimize(image.data());
    }
}
BENCHMARK(BM_ComposeEveryCellWritten)->Unit(benchmark::kMicrosecond);

// The terminal's side of a change: the screen composed as cells.
void BM_ComposeCells(benchmark::State& state) {
    const SampleScreen screen;
    const DrawnTexts texts;
    const DrawnBorders borders;
    for (auto _ : state) {
        CellGrid grid = compose_cells(DrawnScreen{screen.frame, screen.text, texts, borders},
                                      CellPicture::half_blocks);
        benchmark::DoNotOptimize(grid.cells.data());
    }
}
BENCHMARK(BM_ComposeCells)->Unit(benchmark::kMicrosecond);

// A 16-colour UTF-8 terminal as xterm describes itself.
TerminalLook ansi_look() {
    TerminalLook look;
    look.colours = 16;
    look.utf8 = true;
    look.reset = "\x1b[m";
    look.clear = "\x1b[H\x1b[2J";
    look.hide_cursor = "\x1b[?25l";
    look.show_cursor = "\x1b[?25h";
    for (int colour = 0; colour < 16; ++colour) {
        const int base = colour < 8 ? 30 : 90;
        look.foreground[static_cast<std::size_t>(colour)] =
            "\x1b[" + std::to_string(base + colour % 8) + "m";
        look.background[static_cast<std::size_t>(colour)] =
            "\x1b[" + std::to_string(base + 10 + colour % 8) + "m";
    }
    look.cursor_to = [](int row, int column) {
        return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
    };
    return look;
}

// The bytes of one typed key's echo, and of a whole new screen, each made from the last.
void BM_PaintChangedCells(benchmark::State& state) {
    const bool whole_screen = state.range(0) != 0;
    const SampleScreen screen;
    const DrawnTexts texts;
    const DrawnBorders borders;
    const CellGrid first = compose_cells(DrawnScreen{screen.frame, screen.text, texts, borders},
                                         CellPicture::half_blocks);
    CellGrid second = first;
    if (whole_screen) {
        for (GridCell& cell : second.cells) {
            cell.background = 4;
        }
    } else {
        second.at(55, 24).character = U'7';
    }
    TerminalPainter painter(ansi_look());
    std::size_t bytes = painter.paint(first, 0, 0).size();
    bool which = false;
    for (auto _ : state) {
        const std::string painted = painter.paint(which ? first : second, 0, 0);
        bytes = painted.size();
        benchmark::DoNotOptimize(painted.data());
        which = !which;
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PaintChangedCells)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Opens the window, or marks the benchmark skipped with why it cannot be measured here.
bool open_window(Display& display, benchmark::State& state) {
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
        state.SkipWithError("no display server (DISPLAY unset): run under Xvfb to measure this");
        return false;
    }
    if (!display.open()) {
        state.SkipWithError("the window could not be opened");
        return false;
    }
    return true;
}

// Alternates two images so that every present really changes the window.
void BM_PresentInWindow(benchmark::State& state) {
    const std::unique_ptr<Display> window = make_window_display(files, "");
    Display& display = *window;
    if (!open_window(display, state)) {
        return;
    }
    const SampleScreen screen;
    const Image first = compose(screen.frame, screen.text);
    const Image second(first.size(), 0x0000AA);
    bool which = false;
    for (auto _ : state) {
        display.present(which ? first : second);
        which = !which;
    }
    display.close();
}
BENCHMARK(BM_PresentInWindow)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The common case: the screen shown again at a wait with nothing changed.
void BM_PresentUnchangedInWindow(benchmark::State& state) {
    const std::unique_ptr<Display> window = make_window_display(files, "");
    Display& display = *window;
    if (!open_window(display, state)) {
        return;
    }
    const SampleScreen screen;
    const Image image = compose(screen.frame, screen.text);
    display.present(image);
    for (auto _ : state) {
        display.present(image);
    }
    display.close();
}
BENCHMARK(BM_PresentUnchangedInWindow)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
