// The opening animation, read back from its trace: frames, positions, fill order, the wait, the
// state left.
#include "app/opening_animation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "screen/drawing/graphics.h"
#include "screen/picture/image.h"
#include "screen/picture/screen_capture.h"
#include "screen/screen.h"
#include "screen/surface/frame.h"
#include "screen/surface/program_end.h"
#include "tests/support/program_run.h"
#include "tests/support/screen_files.h"
#include "tests/support/scripted_display.h"
#include "tests/support/trace_reading.h"

namespace bookshop {
namespace {

using testing::ScratchDir;
using testing::ScriptedDisplay;

// One run of the animation, from initgraph to graph's return, with `keys` typed before it.
struct AnimationRun {
    explicit AnimationRun(const std::string& keys) : display(keys) {
        EXPECT_TRUE(trace.open(testing::door_files(), (scratch / "trace").string()));
        screen.graphics.initgraph(nullptr, nullptr, "\\tc\\bgi");
        graph(screen);
        lines = testing::read_trace(scratch / "trace");
    }

    int count(const std::string& line) const {
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }
    // The indices of the lines that start with `prefix`.
    std::vector<std::size_t> find(const std::string& prefix) const {
        std::vector<std::size_t> found;
        for (std::size_t index = 0; index < lines.size(); ++index) {
            if (lines[index].rfind(prefix, 0) == 0) {
                found.push_back(index);
            }
        }
        return found;
    }
    // The last line before `index` that starts with `prefix`, or "" when none.
    std::string last_before(std::size_t index, const std::string& prefix) const {
        for (std::size_t at = index; at-- > 0;) {
            if (lines[at].rfind(prefix, 0) == 0) {
                return lines[at];
            }
        }
        return "";
    }

    ScratchDir scratch;
    ScriptedDisplay display;
    Trace trace;
    ScreenCapture capture;
    Screen screen{display, trace, capture, std::nullopt};
    std::vector<std::string> lines;
};

class OpeningAnimation : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { run_ = new AnimationRun("k"); }
    static void TearDownTestSuite() { delete run_; }
    static AnimationRun* run_;
};
AnimationRun* OpeningAnimation::run_ = nullptr;

TEST_F(OpeningAnimation, Plays44And22FramesThen150DiscSteps) {
    const AnimationRun& run = *run_;
    EXPECT_EQ(run.count("clearviewport"), 44 + 22 + 1);  // and the clear after the title
    EXPECT_EQ(run.count("delay 20"), 44 + 22);
    EXPECT_EQ(run.count("delay 10"), 150);
    EXPECT_EQ(run.find("fillellipse").size(), (44u + 22u) * 6u + 150u);
    EXPECT_EQ(run.find("line ").size(), (44u + 22u) * 80u);
    EXPECT_EQ(run.find("setlinestyle 0 1 3").size(), (44u + 22u) * 40u);
}

TEST_F(OpeningAnimation, EachPhaseEndsWhereItShould) {
    const AnimationRun& run = *run_;
    // The falling balls' first ball, in its last frame (y = 430), and the next phase's first.
    EXPECT_EQ(run.count("fillellipse 50 430 50 50"), 1);
    EXPECT_EQ(run.count("fillellipse 50 440 50 50"), 0);
    EXPECT_EQ(run.count("fillellipse 50 450 20 20"), 1);
    // The rising balls' last frame, y = 240: the first ball at 50 + 21 * 13, the sixth at
    // 500 - 21 * 9, 20 px lower.
    EXPECT_EQ(run.count("fillellipse 323 240 20 20"), 1);
    EXPECT_EQ(run.count("fillellipse 311 260 20 20"), 1);
    EXPECT_EQ(run.count("fillellipse 300 225 20 20"), 1);
    EXPECT_EQ(run.find("fillellipse 300 215 20 20").size(), 0u);  // no frame at y = 230
    // The disc: first a point, last radii 223 (from 223.5) and 149.
    EXPECT_EQ(run.count("fillellipse 325 240 0 0"), 1);
    EXPECT_EQ(run.count("fillellipse 325 240 223 149"), 1);
    EXPECT_EQ(run.count("fillellipse 325 240 1 1"), 1);
    EXPECT_EQ(run.count("fillellipse 325 240 4 3"), 1);
    EXPECT_EQ(run.find("fillellipse 325 240 ").size(), 150u);
}

TEST_F(OpeningAnimation, FirstBallOfEachKindOfFrameInheritsTheFillAndColourBeforeIt) {
    const AnimationRun& run = *run_;
    struct FrameCase {
        const char* frame;
        std::string first_ball;
        std::string fill;    // "" when still the initial state
        std::string colour;  // "" when still the initial state
    };
    const FrameCase cases[] = {
        {"first falling frame", "fillellipse 50 0 50 50", "", ""},
        {"second falling frame", "fillellipse 50 10 50 50", "setfillstyle 3 3", "setcolor 15"},
        {"last falling frame", "fillellipse 50 430 50 50", "setfillstyle 3 3", "setcolor 15"},
        {"first rising frame", "fillellipse 50 450 20 20", "setfillstyle 3 3", "setcolor 15"},
        {"second rising frame", "fillellipse 63 440 20 20", "setfillstyle 1 3", "setcolor 0"},
        {"last rising frame", "fillellipse 323 240 20 20", "setfillstyle 1 3", "setcolor 0"},
        {"last disc", "fillellipse 325 240 223 149", "setfillstyle 1 3", "setcolor 0"},
    };
    for (const FrameCase& test : cases) {
        SCOPED_TRACE(test.frame);
        const std::vector<std::size_t> at = run.find(test.first_ball);
        ASSERT_EQ(at.size(), 1u);
        EXPECT_EQ(run.last_before(at[0], "setfillstyle"), test.fill);
        EXPECT_EQ(run.last_before(at[0], "setcolor"), test.colour);
    }
    // Within a falling frame, each ball takes the fill set after the one before.
    const std::vector<std::size_t> frame = run.find("fillellipse 50 200 50 50");
    ASSERT_EQ(frame.size(), 1u);
    const std::vector<std::string> expected = {
        "fillellipse 50 200 50 50",
        "setfillstyle 2 2",
        "fillellipse 100 200 50 50",
        "setfillstyle 3 14",
        "fillellipse 200 210 50 50",
        "setfillstyle 2 15",
        "fillellipse 300 185 50 50",
        "setfillstyle 3 6",
        "fillellipse 400 195 50 50",
        "setfillstyle 2 1",
        "fillellipse 500 220 50 50",
        "setfillstyle 3 3",
        "clearviewport",
        "setlinestyle 0 1 3",
        "setcolor 15",
        "line 0 440 325 480",
        "line 680 440 325 480",
    };
    EXPECT_EQ(std::vector<std::string>(run.lines.begin() + frame[0],
                                       run.lines.begin() + frame[0] + expected.size()),
              expected);
}

TEST_F(OpeningAnimation, ShowsTheTitleOverTheDiscThenWaitsForAKeyAndClears) {
    const AnimationRun& run = *run_;
    const std::vector<std::string> expected_end = {
        "fillellipse 325 240 223 149",
        "delay 10",
        "setcolor 0",
        "settextstyle 7 0 5",
        "outtextxy 115 200 \"B O O K - S H O P\"",
        "getch 107",
        "clearviewport",
    };
    ASSERT_GE(run.lines.size(), expected_end.size());
    EXPECT_EQ(std::vector<std::string>(run.lines.end() - expected_end.size(), run.lines.end()),
              expected_end);
    EXPECT_EQ(run.count("getch 107"), 1);  // the phases never read the keyboard
}

TEST_F(OpeningAnimation, LeavesTheStateThatStartUpContinuesFrom) {
    const AnimationRun& run = *run_;
    const DrawingState& state = run.screen.graphics.state();
    EXPECT_EQ(state.colour, 0);
    EXPECT_EQ(state.fill_pattern, 1);
    EXPECT_EQ(state.fill_colour, 3);
    EXPECT_EQ(state.line_style, 0);
    EXPECT_EQ(state.line_thickness, 3);
    EXPECT_EQ(state.font, 7);
    EXPECT_EQ(state.text_size, 5);
    EXPECT_EQ(std::count(run.screen.frame.pixels.begin(), run.screen.frame.pixels.end(), 0),
              kScreenWidth * kScreenHeight);
}

TEST(OpeningAnimationKeys, AKeyTypedBeforehandSatisfiesTheTitlesWaitAndNoneIsLeft) {
    AnimationRun run("\r");
    EXPECT_EQ(run.display.keys_left(), 0u);
    EXPECT_EQ(run.count("getch 13"), 1);
}

TEST(OpeningAnimationKeys, WithoutAKeyTheWaitOnTheTitleEndsTheProgram) {
    ScriptedDisplay display("");
    Trace trace;
    ScreenCapture capture;
    Screen screen(display, trace, capture, std::nullopt);
    screen.graphics.initgraph(nullptr, nullptr, "\\tc\\bgi");
    int status = -1;
    try {
        graph(screen);
    } catch (const ProgramEnd& end) {
        status = end.status;
    }
    EXPECT_EQ(status, 3);
    // The disc and the title are on screen while the program waits.
    EXPECT_EQ(screen.frame.at(325, 240 - 140), 3);
    // The disc's edge is black and 3 px across (the line thickness the wedges left).
    EXPECT_EQ(screen.frame.at(325 + 221, 240), 3);
    EXPECT_EQ(screen.frame.at(325 + 222, 240), 0);
    EXPECT_EQ(screen.frame.at(20, 20), 0);
    // The title is cut out of the disc in colour 0.
    int title_pixels = 0;
    for (int y = 200; y < 240; ++y) {
        for (int x = 115; x < 500; ++x) {
            title_pixels += screen.frame.at(x, y) == 0 ? 1 : 0;
        }
    }
    EXPECT_GT(title_pixels, 300);
}

// A display that notes, at each delay, which of the balls' colours (green, yellow, brown,
// blue) the picture it shows holds: one bit each.
class WatchingDisplay : public ScriptedDisplay {
  public:
    using ScriptedDisplay::ScriptedDisplay;
    void present(const Image& image) override {
        ScriptedDisplay::present(image);
        constexpr std::uint32_t kBallColours[] = {kVgaPalette[2], kVgaPalette[14], kVgaPalette[6],
                                                  kVgaPalette[1]};
        shown_ball_colours_ = 0;
        for (const std::uint32_t pixel : image) {
            for (int bit = 0; bit < 4; ++bit) {
                if (pixel == kBallColours[bit]) {
                    shown_ball_colours_ |= 1 << bit;
                }
            }
        }
    }
    void sleep_ms(int milliseconds) override {
        ScriptedDisplay::sleep_ms(milliseconds);
        delays_.push_back({milliseconds, shown_ball_colours_});
    }

    struct Delay {
        int milliseconds;
        int shown_ball_colours;
    };
    std::vector<Delay> delays_;

  private:
    int shown_ball_colours_ = 0;
};

TEST(OpeningAnimationShown, EveryBallFrameIsSeenThroughItsDelayAndTheDiscWithoutBalls) {
    WatchingDisplay display("k");
    Trace trace;
    ScreenCapture capture;
    Screen screen(display, trace, capture, std::nullopt);
    screen.graphics.initgraph(nullptr, nullptr, "\\tc\\bgi");
    graph(screen);

    ASSERT_EQ(display.delays_.size(), 66u + 150u);
    // Each ball frame shows balls (never the bare wedges or a black screen); each phase shows
    // every colour, though late rising balls overlap and may hide one another.
    int falling_colours = 0;
    int rising_colours = 0;
    for (std::size_t frame = 0; frame < 66; ++frame) {
        EXPECT_EQ(display.delays_[frame].milliseconds, 20);
        EXPECT_NE(display.delays_[frame].shown_ball_colours, 0) << "ball frame " << frame;
        (frame < 44 ? falling_colours : rising_colours) |=
            display.delays_[frame].shown_ball_colours;
    }
    EXPECT_EQ(falling_colours, 0b1111);
    EXPECT_EQ(rising_colours, 0b1111);
    for (std::size_t step = 66; step < display.delays_.size(); ++step) {
        EXPECT_EQ(display.delays_[step].shown_ball_colours, 0) << "disc step " << step - 66;
    }
}

}  // namespace
}  // namespace bookshop
