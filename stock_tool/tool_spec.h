// The table bookshop-stock's command line is read from and its help is made from: the tool,
// its commands and their options, and the entries every tool has (--help, --version, help).
#pragma once

#include <string>
#include <vector>

namespace bookshop::stock_tool {

// One option: its long name ("format"), its one-letter name (0 for none), the name of its
// value in the help, and what it does. The value's name says what it takes: words between
// bars ("csv|json") are the only values taken; a name in capitals ("FILE", "PATH") is a file
// name, which must not be empty; none makes a flag, which takes no value.
struct OptionSpec {
    std::string name;
    char letter = 0;
    std::string value;
    std::string description;
};

// A command, its options and the one operand it needs ("CSV-FILE"; empty when it takes none).
struct CommandSpec {
    std::string name;
    std::string description;
    std::vector<OptionSpec> options;
    std::string operand;
    std::string operand_description;
};

// The tool: its name, what it does, its own options (which may also follow the command), its
// version line, and its commands (the help command is every tool's, below).
struct ToolSpec {
    std::string name;
    std::string description;
    std::vector<OptionSpec> options;
    std::string version_text;
    std::vector<CommandSpec> commands;
};

// What every tool takes besides its own: --help (also after a command), --version, and
// `help [COMMAND]`, as git has it.
extern const OptionSpec kHelpOption;
extern const OptionSpec kVersionOption;
extern const CommandSpec kHelpCommand;

// The tool's commands, then the help command: in the order the help lists them.
std::vector<const CommandSpec*> all_commands(const ToolSpec& tool);

}  // namespace bookshop::stock_tool
