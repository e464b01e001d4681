// Start of the program: reads the settings, builds the screen, runs, ends.
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <system_error>

#include "app/command_line.h"
#include "app/display_choice.h"
#include "app/door_files.h"
#include "app/program.h"
#include "records/file_system.h"
#include "screen/picture/screen_capture.h"
#include "screen/screen.h"
#include "screen/surface/program_end.h"
#include "screen/text/terminal_text.h"
#include "screen/trace/trace.h"

namespace {

// `--help`'s or `--version`'s text on standard output, through the door so that an
// interrupted write goes on; what keeps it from coming out is said.
bookshop::ProgramExitStatus print_text(const std::string& text) {
    const std::error_code error = bookshop::write_all(
        1, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    if (error) {
        std::fprintf(stderr, "bookshop: standard output: %s\n", error.message().c_str());
        return bookshop::kExitCannotWork;
    }
    return bookshop::kExitDone;
}

std::optional<std::string> setting(const char* name) {
    // A variable set to nothing counts as unset. The text is copied, because getenv's pointer may
    // not outlive a later change to the environment.
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    return std::string(value);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace bookshop;

    const CommandLine command_line = read_command_line(argc, argv);
    if (!command_line.refusal.empty()) {
        std::fprintf(stderr, "%s\n", command_line.refusal.c_str());
        return kExitCannotWork;
    }
    if (command_line.action != CommandLineAction::run) {
        return print_text(command_line.action == CommandLineAction::help ? usage_text()
                                                                         : version_text());
    }
    for (const std::string& argument : command_line.ignored) {
        std::fprintf(stderr, "%s\n", ignored_argument_message(argument).c_str());
    }

    // A file-size limit must fail the write (which is then reported), not kill the program.
    std::signal(SIGXFSZ, SIG_IGN);

    const char* display_setting = std::getenv("BOOKSHOP_DISPLAY");
    DisplayKind kind;
    if (!parse_display_kind(display_setting, kind)) {
        std::fprintf(stderr, "%s\n", unknown_display_message(display_setting).c_str());
        return kExitCannotWork;
    }

    DoorFiles files;
    Trace trace;
    if (auto path = setting("BOOKSHOP_TRACE"); path && !trace.open(files, *path)) {
        std::fprintf(stderr, "bookshop: cannot write the trace file %s\n",
                     quoted_name(*path).c_str());
        return kExitCannotWork;
    }
    ScreenCapture capture(
        CaptureSettings{setting("BOOKSHOP_SCREENSHOT"), setting("BOOKSHOP_SCREENS"),
                        setting("BOOKSHOP_SCREEN_TEXTS")},
        files);
    const DisplaySettings display_settings{
        setting("BOOKSHOP_PICTURES_DIR").value_or(""),
        TerminalSettings{setting("TERM").value_or(""), setting("NO_COLOR").has_value()}};
    std::string refusal;
    const std::unique_ptr<Display> display = make_display(kind, display_settings, files, refusal);
    if (!display) {
        std::fprintf(stderr, "%s\n", refusal.c_str());
        return kExitCannotWork;
    }
    Screen screen(*display, trace, capture, setting("BOOKSHOP_FONT_DIR"));

    // A broken installation (a packaged font missing, met when it is first drawn with): say
    // what, instead of a crash.
    const auto broken_installation = [](const std::exception& failure) {
        return "bookshop: " + escape_for_terminal(failure.what());
    };
    ProgramExitStatus status = kExitDone;
    std::string last_words;
    try {
        run_program(screen);
    } catch (const ProgramEnd& end) {
        status = end.status;
        if (status == kExitNoScreen) {
            last_words = no_display_message();
        }
    } catch (const std::exception& failure) {
        last_words = broken_installation(failure);
        status = kExitCannotWork;
    }
    // Closed first, so that a terminal shows what is said after its screen.
    display->close();
    if (!last_words.empty()) {
        std::fprintf(stderr, "%s\n", last_words.c_str());
    }
    if (capture.wants_final()) {
        // The screen's last drawing may be rasterised only now, with the fonts it needs.
        try {
            capture.save_final(screen.presenter.image());
        } catch (const std::exception& failure) {
            // Said once, when the run has met the same missing font already.
            if (status != kExitCannotWork) {
                std::fprintf(stderr, "%s\n", broken_installation(failure).c_str());
                status = kExitCannotWork;
            }
        }
    }
    std::fflush(stdout);
    return status;
}
