// How long composing a screen and showing it in the window take.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "app/door_files.h"
#include "screen/display/display.h"
#include "screen/display/window_display.h"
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
