// bookshop-stock's command line, read as coreutils and git read theirs (getopt_long): the
// tool's options, then a command with its own options and operands, options and operands in
// any order after it; "--opt=" gives the empty value; the last of a repeated option wins; "--"
// ends the options wherever it stands. Every refusal is made from the table of commands and
// options (stock_tool/tool_spec.h), as the help is (stock_tool/help_text.h), so a new one
// shows in both and in "unknown command" without more code.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "stock_tool/tool_spec.h"

namespace bookshop::stock_tool {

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

}  // namespace bookshop::stock_tool
