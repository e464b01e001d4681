// bookshop's command line and the texts it prints about it.
#include "app/command_line.h"

#include <string_view>

namespace bookshop {

CommandLine read_command_line(int argc, const char* const* argv) {
    CommandLine command_line;
    for (int index = 1; index < argc; ++index) {
        const std::string_view argument = argv[index];
        const bool help = argument == "--help";
        if (help || argument == "--version") {
            if (command_line.action == CommandLineAction::run) {
                command_line.action = help ? CommandLineAction::help : CommandLineAction::version;
            }
        } else {
            command_line.ignored.emplace_back(argument);
        }
    }
    return command_line;
}

std::string ignored_argument_message(const std::string& argument) {
    return "bookshop: ignoring argument '" + argument + "' (see bookshop --help)";
}

std::string usage_text() {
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
           "  BOOKSHOP_DISPLAY=window|headless  headless: no window, keys from standard input\n"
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
           "Wayland); to run without one, set BOOKSHOP_DISPLAY=headless and give the keys on "
           "standard input";
}

}  // namespace bookshop
