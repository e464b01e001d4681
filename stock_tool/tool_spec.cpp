// The entries every tool has, beside the table its main holds.
#include "stock_tool/tool_spec.h"

#include <vector>

namespace bookshop::stock_tool {

// Defines the entries that tools share and builds the list of a tool's commands, with the help
// command last.
const OptionSpec kHelpOption{"help", 'h', "", "Show this help and exit"};
const OptionSpec kVersionOption{"version", 0, "", "Show the version and exit"};
const CommandSpec kHelpCommand{"help",
                               "Show this help, or the help of COMMAND",
                               {},
                               "COMMAND",
                               "The command whose help to show"};

std::vector<const CommandSpec*> all_commands(const ToolSpec& tool) {
    std::vector<const CommandSpec*> commands;
    commands.reserve(tool.commands.size() + 1);
    for (const CommandSpec& command : tool.commands) {
        // These pointers lead into the tool's own vector, so they hold only while `tool` lives and
        // its commands are not added to or removed.
        commands.push_back(&command);
    }
    commands.push_back(&kHelpCommand);
    return commands;
}

}  // namespace bookshop::stock_tool
