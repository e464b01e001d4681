// bookshop-stock's command line in its users' words: the help, and a message for every command
// line it refuses, both made from the commands and options registered on the parser.
#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

namespace bookshop::stock_tool {

// Gives `app` (before any command is added, so that every command inherits it) its help
// (usage, commands, arguments and options with their values in plain text), the --help and
// --version flags, options that may also follow the command, and arguments it does not know
// kept for command_line_refusal() rather than refused by the parser.
void set_up_command_line(CLI::App& app, const std::string& version_line);

// Checks that an option's value is one of `words` ("'xml' is not csv or json"). An option's
// value is named in the help by its type_name(): "csv|json" for a choice of words, a name in
// capitals ("FILE") for a file; completion reads it there.
CLI::Validator one_of(const std::vector<std::string>& words);

// What is wrong with a command line that the parser took: no command, an unknown command, an
// option or argument that nothing takes. Empty when nothing is.
std::string command_line_refusal(const CLI::App& app);

// The message for a command line that the parser refused (a missing or bad value).
std::string parse_error_message(const CLI::App& app, const CLI::ParseError& error);

}  // namespace bookshop::stock_tool
