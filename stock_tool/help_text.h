// bookshop-stock's help, made from the same table as its command line (stock_tool/tool_spec.h),
// so a new command or option shows in the help, and so in the bash completion (which reads
// the help), without more code.
#pragma once

#include <string>

#include "stock_tool/tool_spec.h"

namespace bookshop::stock_tool {

// The help of the tool (`command` null) or of one command: usage, commands, arguments and
// options with their values in plain words, every line within 80 columns.
std::string help_text(const ToolSpec& tool, const CommandSpec* command);

}  // namespace bookshop::stock_tool
