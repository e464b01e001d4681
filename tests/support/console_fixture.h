// A console and keyboard over a scripted display, with the trace kept in a scratch file.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <ios>

#include "screen/console/console.h"
#include "screen/console/keyboard.h"
#include "screen/picture/presenter.h"
#include "screen/picture/screen_capture.h"
#include "screen/surface/console_text.h"
#include "screen/surface/drawn_texts.h"
#include "screen/surface/frame.h"
#include "screen/trace/trace.h"
#include "tests/support/screen_files.h"
#include "tests/support/scripted_display.h"
#include "tests/support/trace_reading.h"

namespace bookshop::testing {

// Wires a console and a keyboard to one shared text grid, scripted display, presenter and trace,
// so that a test can drive them and read back cells or trace lines. The constructor opens the
// trace before the test body runs, and the readers reopen its file by path on each call. The
// destructor deletes that file.
class ConsoleFixture : public ::testing::Test {
  protected:
    ConsoleFixture() {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps test programs running at once apart: test Foo in process 812 gets
        // bookshop-console-Foo-812.trace.
        trace_path_ = std::filesystem::temp_directory_path() /
                      (std::string("bookshop-console-") + test->name() + "-" +
                       std::to_string(::getpid()) + ".trace");
        EXPECT_TRUE(trace.open(door_files(), trace_path_.string()));
    }
    ~ConsoleFixture() override { std::filesystem::remove(trace_path_); }

    // The trace written so far.
    std::string trace_text() const {
        std::ifstream file(trace_path_, std::ios::binary);
        std::ostringstream text;
        // An empty file sets failbit on `text` here, but str() still returns an empty string.
        text << file.rdbuf();
        return text.str();
    }

    // The trace written so far, a line each.
    std::vector<std::string> trace_lines() const { return lines_of(trace_text()); }

    // The characters of the written cells of one screen row, '.' for unwritten ones.
    std::string row_text(int row, int first_column = 1,
                         int last_column = ConsoleText::kColumns) const {
        std::string shown;
        // Both ends are included: 5 to 7 gives three characters, and a first column past the last
        // gives none.
        for (int column = first_column; column <= last_column; ++column) {
            const TextCell& cell = text.cell(column, row);
            shown += cell.written ? static_cast<char>(cell.character) : '.';
        }
        return shown;
    }

    ScriptedDisplay display;
    Frame frame;
    ConsoleText text;
    ScreenCapture capture;
    DrawnTexts drawn;
    DrawnBorders borders;
    // Members are initialised in declaration order, so those passed here must stay declared above.
    Presenter presenter{frame, text, drawn, borders, display, capture};
    Trace trace;
    Console console{text, display, presenter, trace};
    Keyboard keyboard{text, display, presenter, trace};

  private:
    std::filesystem::path trace_path_;
};

}  // namespace bookshop::testing
