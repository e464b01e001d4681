// bookshop-stock's command line, read as coreutils and git read theirs (getopt_long): the
// tool's options, then a command with its own options and operands, options and operands in
// any order after it; "--opt=" gives the empty value; the last of a repeated option wins; "--"
// ends the options wherever it stands. The help and every refusal are made from the table of
// commands and options, so a new one shows in the help, in "unknown command" and in the bash
// completion (which reads the help) without more code.
#pragma once

#include <cstdint>
#include <map>
#include <set>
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
// version line, and its commands (the help command is the parser's own).
struct ToolSpec {
    std::string name;
    std::string description;
    std::vector<OptionSpec> options;
    std::string version_text;
    std::vector<CommandSpec> commands;
};

enum class Asked : std::uint8_t { run, help, version };

struct CommandLine {
    Asked asked = Asked::run;
    // The command to run, or whose help is asked (null: the tool's own help).
    const CommandSpec* command = nullptr;
    // The last value given to each option that takes one, by its long name.
    std::map<std::string, std::string> values;
    std::set<std::string> flags;
    std::vector<std::string> operands;
    // Not empty when the command line is refused: the one line to say (status 2).
    std::string refusal;

    std::string value_or(const std::string& option, const std::string& otherwise) const;
    bool has_flag(const std::string& option) const { return flags.count(option) != 0; }
};

CommandLine read_command_line(const ToolSpec& tool, int argc, char** argv);

// The help of the tool (`command` null) or of one command: usage, commands, arguments and
// options with their values in plain words, every line within 80 columns.
std::string help_text(const ToolSpec& tool, const CommandSpec* command);

}  // namespace bookshop::stock_tool
