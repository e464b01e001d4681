// Console output and formatted input: scrolling a full window and reading typed numbers.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "screen/console/keyboard.h"
#include "screen/display/display.h"
#include "screen/picture/image.h"
#include "screen/picture/presenter.h"
#include "screen/picture/screen_capture.h"
#include "screen/surface/console_text.h"
#include "screen/surface/drawn_texts.h"
#include "screen/surface/frame.h"
#include "screen/trace/trace.h"

namespace bookshop {
namespace {

// Keys from a repeating line; the display shows nothing, as the headless one does.
class RepeatingKeys : public Display {
  public:
    explicit RepeatingKeys(std::string line) : line_(std::move(line)) {}
    [[nodiscard]] bool open() override { return true; }
    void close() override {}
    bool visible() const override { return false; }
    void present(const Image&) override {}
    std::uint8_t next_key() override {
        const auto key = static_cast<std::uint8_t>(line_[next_]);
        next_ = (next_ + 1) % line_.size();
        return key;
    }
    void sleep_ms(int) override {}

  private:
    std::string line_;
    std::size_t next_ = 0;
};

// Show all's output: every line at the bottom row scrolls the whole window.
void ScrollingRecordLines(benchmark::State& state) {
    ConsoleText text;
    const std::string record = "BOOK      :abcdefghijklmnopqrs\nAUTHOR  :abcdefghijklmnopqrs\n";
    for (auto _ : state) {
        text.write(record);
        benchmark::DoNotOptimize(text.cell(1, 1));
    }
    state.SetItemsProcessed(state.iterations() * 2);  // lines
}
BENCHMARK(ScrollingRecordLines);

void ReadIntegersFromTypedLines(benchmark::State& state) {
    RepeatingKeys keys("  0x7fff -32768 017 abc 99999999999999999999\r");
    Frame frame;
    ConsoleText text;
    ScreenCapture capture;
    const DrawnTexts drawn;
    const DrawnBorders borders;
    Presenter presenter(frame, text, drawn, borders, keys, capture);
    Trace trace;
    Keyboard keyboard(text, keys, presenter, trace);
    std::int16_t value = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(keyboard.read_integer(value));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ReadIntegersFromTypedLines);

}  // namespace
}  // namespace bookshop

BENCHMARK_MAIN();
