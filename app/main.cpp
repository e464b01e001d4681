// Start of the program: reads the settings, builds the screen, runs, ends.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

#include "app/command_line.h"
#include "app/display_choice.h"
#include "app/door_files.h"
#include "app/program.h"
#include "screen/picture/screen_capture.h"
#include "screen/screen.h"
#include "screen/surface/program_end.h"
#include "screen/text/terminal_text.h"
#include "screen/trace/trace.h"

namespace {

std::optional<std::string> setting(const char* name) {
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
    if (command_line.action == CommandLineAction::help) {
        std::fputs(usage_text().c_str(), stdout);
        return std::fflush(stdout) == 0 ? kExitDone : kExitCannotWork;
    }
    if (command_line.action == CommandLineAction::version) {
        std::fputs(version_text().c_str(), stdout);
        return std::fflush(stdout) == 0 ? kExitDone : kExitCannotWork;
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
    auto display = make_display(kind, setting("BOOKSHOP_PICTURES_DIR").value_or(""), files);
    Screen screen(*display, trace, capture, setting("BOOKSHOP_FONT_DIR"));

    ExitStatus status = kExitDone;
    try {
        run_program(screen);
    } catch (const ProgramEnd& end) {
        status = end.status;
        if (status == kExitNoScreen) {
            std::fprintf(stderr, "%s\n", no_display_message().c_str());
        }
    } catch (const std::exception& failure) {
        // A broken installation (a packaged font missing): say what, instead of a crash.
        std::fprintf(stderr, "bookshop: %s\n", escape_for_terminal(failure.what()).c_str());
        status = kExitCannotWork;
    }
    if (capture.wants_final()) {
        capture.save_final(screen.presenter.image());
    }
    display->close();
    std::fflush(stdout);
    return status;
}
