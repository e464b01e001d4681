// bookshop's command line: --help and --version, read as GNU tools read long options (a unique
// abbreviation is taken; "--" ends the options); every other argument is ignored, and said so.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bookshop {

enum class CommandLineAction : std::uint8_t { run, help, version };

struct CommandLine {
    CommandLineAction action = CommandLineAction::run;
    // The other arguments, in the order given: the program runs as without them.
    std::vector<std::string> ignored;
    // Not empty when the command line is refused (--help or --version given a value): the
    // one line to say, and the program ends with status 2.
    std::string refusal;
};

// The first --help or --version decides what is done; any other argument is ignored, so that
// a caller that passes something (a desktop's file or URL, a habit) still gets the program.
CommandLine read_command_line(int argc, const char* const* argv);

// "bookshop: ignoring argument 'ARG' (see bookshop --help)", without a line end.
std::string ignored_argument_message(const std::string& argument);

// The text of bookshop --help, ending with a line end.
std::string usage_text();

// The text of bookshop --version: the version, the copyright line and the licence.
std::string version_text();

// One line for standard error when no screen could be opened: what is missing, and how to
// run without a display.
std::string no_display_message();

}  // namespace bookshop
