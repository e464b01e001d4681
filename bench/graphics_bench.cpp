// The cost of drawing: one opening-animation frame, and its parts.
#include <benchmark/benchmark.h>

#include <optional>

#include "screen/picture/screen_capture.h"
#include "screen/screen.h"
#include "screen/trace/trace.h"
#include "tests/support/scripted_display.h"

namespace bookshop {
namespace {

// Members are built in declaration order, so display, trace and capture exist before `screen` is
// made from them, and initgraph runs last, in the constructor body. Moving `screen` up would hand
// it objects not yet built.
struct BenchScreen {
    BenchScreen() { screen.graphics.initgraph(nullptr, nullptr, "\\tc\\bgi"); }
    testing::ScriptedDisplay display;
    Trace trace;
    ScreenCapture capture;
    Screen screen{display, trace, capture, std::nullopt};
};

// A falling-balls frame: six patterned balls of radius 50, the clear, eighty 3-px lines.
void animation_frame(Graphics& graphics, int y) {
    const int centres[6][2] = {{50, y},       {100, y},     {200, y + 10},
                               {300, y - 15}, {400, y - 5}, {500, y + 20}};
    const int fills[6][2] = {{2, 2}, {3, 14}, {2, 15}, {3, 6}, {2, 1}, {3, 3}};
    for (int ball = 0; ball < 6; ++ball) {
        // Each ball is drawn before its own fill is set, so it takes the one set before: ball 1
        // gets {2, 2}, and ball 0 gets the {3, 3} left by the previous frame.
        graphics.fillellipse(centres[ball][0], centres[ball][1], 50, 50);
        graphics.setfillstyle(fills[ball][0], fills[ball][1]);
    }
    graphics.clearviewport();
    // The 40 values of c, with two lines each, make the eighty; all of them meet at (325, 480).
    for (int c = 440; c <= 479; ++c) {
        graphics.setlinestyle(0, 1, 3);
        graphics.setcolor(15);
        graphics.line(0, c, 325, 480);
        graphics.line(680, c, 325, 480);
    }
}

void BM_AnimationFrame(benchmark::State& state) {
    BenchScreen bench;
    int y = 0;
    for (auto _ : state) {
        animation_frame(bench.screen.graphics, y);
        // y runs 0, 10, ... 430 and then returns to 0, so 44 frames make one cycle.
        y = (y + 10) % 440;
        benchmark::DoNotOptimize(bench.screen.frame.pixels.data());
    }
}
BENCHMARK(BM_AnimationFrame)->Unit(benchmark::kMicrosecond);

void BM_SixPatternedBalls(benchmark::State& state) {
    BenchScreen bench;
    Graphics& graphics = bench.screen.graphics;
    for (auto _ : state) {
        for (int ball = 0; ball < 6; ++ball) {
            // Patterns go 1, 2, 3, 1, 2, 3 and colours 2 to 7; here the fill is set before its
            // ball.
            graphics.setfillstyle(1 + ball % 3, 2 + ball);
            graphics.fillellipse(50 + ball * 100, 200, 50, 50);
        }
        benchmark::DoNotOptimize(bench.screen.frame.pixels.data());
    }
}
BENCHMARK(BM_SixPatternedBalls)->Unit(benchmark::kMicrosecond);

void BM_EightyThickLines(benchmark::State& state) {
    BenchScreen bench;
    Graphics& graphics = bench.screen.graphics;
    // Set once before the timed loop, unlike in animation_frame, so only the line drawing is
    // measured.
    graphics.setlinestyle(0, 1, 3);
    for (auto _ : state) {
        for (int c = 440; c <= 479; ++c) {
            graphics.line(0, c, 325, 480);
            graphics.line(680, c, 325, 480);
        }
        benchmark::DoNotOptimize(bench.screen.frame.pixels.data());
    }
}
BENCHMARK(BM_EightyThickLines)->Unit(benchmark::kMicrosecond);

void BM_TitleText(benchmark::State& state) {
    BenchScreen bench;
    Graphics& graphics = bench.screen.graphics;
    // Chosen before the loop, so the timing covers outtextxy, which draws over the same spot each
    // pass.
    graphics.settextstyle(7, 0, 5);
    for (auto _ : state) {
        graphics.outtextxy(115, 200, "B O O K - S H O P");
        benchmark::DoNotOptimize(bench.screen.frame.pixels.data());
    }
}
BENCHMARK(BM_TitleText)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bookshop

BENCHMARK_MAIN();
