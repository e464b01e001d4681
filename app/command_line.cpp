// bookshop's command line and the texts it prints about it.
#include "app/command_line.h"

#include <cstddef>
#include <string_view>

#include "screen/text/terminal_text.h"

namespace bookshop {

namespace {

// The option `argument` names: "--help", "--he" and "--h" are --help (a unique abbreviation,
// as getopt_long takes it), with anything after a "=" as its value. Neither for any other.
CommandLineAction named_option(std::string_view argument, std::string_view& value,
                               bool& has_value) {
    // An option needs two dashes and at least one more character, so "-h", "help" and a bare "--"
    // all come back as run, which the caller treats as no option.
    if (argument.substr(0, 2) != "--" || argument.size() == 2) {
        return CommandLineAction::run;
    }
    const std::size_t equals = argument.find('=');
    // The name lies between the dashes and the first "=". For "--help=x" the "=" is at 6, so 6 - 2
    // = 4 characters, "help", are taken. The subtraction can't go below zero, because positions 0
    // and 1 are known to be dashes.
    const std::string_view name =
        argument.substr(2, equals == std::string_view::npos ? std::string_view::npos : equals - 2);
    // Kept apart from the value itself, since "--help=" has a value that is empty and must still
    // be told from plain "--help".
    has_value = equals != std::string_view::npos;
    value = has_value ? argument.substr(equals + 1) : std::string_view();
    // An empty name is a prefix of every word, so without this test "--=x" would be taken for
    // --help.
    if (name.empty()) {
        return CommandLineAction::run;
    }
    // The option's word is cut to the length of the name and compared: "he" meets "he". A longer
    // name such as "helpme" meets the whole "help" and fails. The two words differ in their first
    // letter, so even one letter is unique; a new option sharing a first letter would need a check
    // for ambiguity.
    if (std::string_view("help").substr(0, name.size()) == name) {
        return CommandLineAction::help;
    }
    if (std::string_view("version").substr(0, name.size()) == name) {
        return CommandLineAction::version;
    }
    return CommandLineAction::run;
}

}  // namespace

CommandLine read_command_line(int argc, const char* const* argv) {
    CommandLine command_line;
    bool options_ended = false;
    for (int index = 1; index < argc; ++index) {
        const std::string_view argument = argv[index];
        // Only the first "--" is dropped. A later one finds the options ended and is listed as
        // ignored, as is a "--help" after it.
        if (!options_ended && argument == "--") {
            options_ended = true;
            continue;
        }
        std::string_view value;
        bool has_value = false;
        const CommandLineAction named =
            options_ended ? CommandLineAction::run : named_option(argument, value, has_value);
        if (named == CommandLineAction::run) {
            command_line.ignored.emplace_back(argument);
        } else if (has_value) {
            // The first refusal is kept, and a refused option leaves the action alone. Both can be
            // set, as by "--help --version=1", so the caller has to look at the refusal before the
            // action.
            if (command_line.refusal.empty()) {
                command_line.refusal = std::string("bookshop: ") +
                                       (named == CommandLineAction::help ? "--help" : "--version") +
                                       " takes no value, not '" + escape_for_terminal(value) +
                                       "' (see bookshop --help)";
            }
        } else if (command_line.action == CommandLineAction::run) {
            command_line.action = named;
        }
    }
    return command_line;
}

std::string ignored_argument_message(const std::string& argument) {
    return "bookshop: ignoring argument '" + escape_for_terminal(argument) +
           "' (see bookshop --help)";
}

std::string version_text() {
    // Adjacent literals are joined at compile time, so both macros must expand to string literals.
    return "bookshop " BOOKSHOP_VERSION "\n" BOOKSHOP_VERSION_NOTICE;
}

std::string usage_text() {
    // This text is written by hand: keep it in step with the names named_option accepts, the
    // values parse_display_kind accepts and the variables main reads.
    return "Usage: bookshop [--help | --version]\n"
           "\n"
           "Keeps a book shop's stock on a 640 x 480, 16-colour screen: buy books, show\n"
           "them all, check availability, modify and delete records. The stock is the file\n"
           "\"book\" in the current directory. Other arguments are ignored.\n"
           "\n"
           "Options:\n"
           "  --help      show this help and exit\n"
           "  --version   show the version and exit\n"
           "\n"
           "Settings (environment variables, none needed):\n"
           "  BOOKSHOP_DISPLAY=window|headless|terminal\n"
           "                                    headless: no window, keys on standard input;\n"
           "                                    terminal: the screen in this terminal\n"
           "  BOOKSHOP_SCREENSHOT=FILE          the last screen as PNG when the program ends\n"
           "  BOOKSHOP_SCREENS=DIR              a PNG of the screen at every wait for a key\n"
           "  BOOKSHOP_SCREEN_TEXTS=DIR         the screen's text at every wait for a key\n"
           "  BOOKSHOP_TRACE=FILE               every graphics and console call, a line each\n"
           "  BOOKSHOP_FONT_DIR=DIR             more places to find the stroked fonts\n"
           "  BOOKSHOP_PICTURES_DIR=DIR         where Ctrl+F5 saves the screen\n"
           "\n"
           "In the window: Alt+Enter full screen, Ctrl+F5 saves the screen as a PNG.\n"
           "The stock without the screen: bookshop-stock --help. More: man bookshop.\n";
}

std::string no_display_message() {
    return "bookshop: no display found: the window needs a graphical desktop (X11 or "
           "Wayland); in a terminal, set BOOKSHOP_DISPLAY=terminal; to run without one, set "
           "BOOKSHOP_DISPLAY=headless and give the keys on standard input";
}

}  // namespace bookshop
