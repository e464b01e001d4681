// One operation of the program run in this process, on a scripted screen in a scratch
// directory, so that the file system's seam reaches its every call.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/operations.h"
#include "records/book.h"
#include "screen/picture/screen_capture.h"
#include "screen/screen.h"
#include "screen/surface/program_end.h"
#include "tests/support/program_run.h"
#include "tests/support/screen_files.h"
#include "tests/support/scripted_display.h"
#include "tests/support/trace_reading.h"

namespace bookshop::testing {

// A scripted display that also writes each key it hands over to `events`, beside what the
// test's seam writes there: the order of what the operation did.
class LoggingDisplay : public ScriptedDisplay {
  public:
    explicit LoggingDisplay(std::vector<std::string>& events) : events_(events) {}
    std::uint8_t next_key() override {
        events_.push_back("key");
        return ScriptedDisplay::next_key();
    }

  private:
    std::vector<std::string>& events_;
};

class OperationFixture : public ::testing::Test {
  protected:
    OperationFixture() : display(events), screen(display, trace, capture, std::nullopt) {
        old_directory_ = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
        EXPECT_TRUE(trace.open(unseamed_files, (dir / "trace.txt").string()));
        std::int16_t driver = 0;
        std::int16_t mode = 0;
        screen.graphics.initgraph(&driver, &mode, "\\tc\\bgi");
    }
    ~OperationFixture() override { std::filesystem::current_path(old_directory_); }

    // Whether a run may leave keys unread: only one given enough keys for every way it may go
    // (a scan that a failure stops early) says so.
    enum class UnreadKeys { fail, allowed };

    // Runs `operation` with `keys` and no others: what an earlier run left unread is dropped, so
    // a run that ends early fails alone instead of shifting every run after it. Input running
    // out ends it as the program would; a key it leaves unread fails the test, named, unless
    // `unread` allows it.
    template <typename Operation>
    void run(const std::string& keys, Operation operation, UnreadKeys unread = UnreadKeys::fail) {
        display.set_keys(keys);
        try {
            operation(screen);
        } catch (const ProgramEnd&) {
        }
        if (unread == UnreadKeys::fail) {
            EXPECT_EQ(display.unread_keys(), "")
                << "unread keys of the run with " << ::testing::PrintToString(keys);
        }
    }

    // What the operation printed on the console.
    std::string printed() const {
        const TraceLines lines = read_trace(dir / "trace.txt");
        return printed_text(lines, 0, lines.size());
    }

    ScratchDir dir;
    std::vector<std::string> events;
    LoggingDisplay display;
    // The trace, read back by printed(), is written past the door's table: no test's fault
    // falls on it.
    UnseamedFiles unseamed_files;
    Trace trace;
    ScreenCapture capture;
    Screen screen;
    book b1;

  private:
    std::filesystem::path old_directory_;
};

}  // namespace bookshop::testing
