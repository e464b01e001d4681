// bookshop-stock's help: the usage, the commands, the arguments and the options with their
// values, from the table, wrapped within 80 columns.
#include "stock_tool/help_text.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "stock_tool/tool_spec.h"

namespace bookshop::stock_tool {

namespace {

// Help is assembled as one string from the specs of the tool and its commands. help_text() picks
// between the tool's page and a command's page. Labels come from option_label(), bracketed usage
// from usage_words(), and section() sets labels and descriptions in two columns, using wrapped()
// to fold the longer texts. Nothing is kept between calls, and the caller gets the text back to
// print.
constexpr std::size_t kHelpWidth = 80;

using Rows = std::vector<std::pair<std::string, std::string>>;

// `text` broken into lines of at most `width` columns at blanks, each line after the first
// begun with `indent` blanks; every line ends with a line end.
std::string wrapped(const std::string& text, std::size_t first_column, std::size_t indent,
                    std::size_t width = kHelpWidth) {
    std::string result;
    std::size_t column = first_column;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        end = end == std::string::npos ? text.size() : end;
        const std::string word = text.substr(start, end - start);
        const bool first_on_line = column == first_column || column == indent;
        // The 1 counts the blank before the word: at column 70 a word of 9 characters ends at 80
        // and stays, while one of 10 starts a new line. A word wider than the line is put out
        // whole, never split.
        if (!first_on_line && column + 1 + word.size() > width) {
            result += "\n" + std::string(indent, ' ');
            column = indent;
        } else if (!first_on_line) {
            result += " ";
            ++column;
        }
        result += word;
        column += word.size();
        start = end + 1;
    }
    // Empty text skips the loop and yields just the line end, so a row without a description still
    // ends its line.
    return result + "\n";
}

std::string section(const std::string& title, const Rows& rows) {
    if (rows.empty()) {
        return {};
    }
    std::size_t width = 0;
    for (const auto& [label, description] : rows) {
        width = std::max(width, label.size());
    }
    std::string text = "\n" + title + ":\n";
    // Two blanks before the label and three after the longest one. With a longest label of 10 the
    // descriptions start at column 15; a label of 4 gets 9 blanks after it and ends at 15 too.
    const std::size_t column = 2 + width + 3;
    for (const auto& [label, description] : rows) {
        text.append("  ").append(label).append(width - label.size() + 3, ' ');
        text += wrapped(description, column, column);
    }
    return text;
}

// "-f, --format csv|json".
std::string option_label(const OptionSpec& option) {
    std::string label = option.letter != 0 ? std::string("-") + option.letter + ", " : "";
    label += "--" + option.name;
    return option.value.empty() ? label : label + " " + option.value;
}

// " [--format csv|json] [--output FILE]".
std::string usage_words(const std::vector<OptionSpec>& options) {
    // Each option brings its own leading blank, so the result joins straight onto a name, and no
    // options add nothing.
    std::string words;
    for (const OptionSpec& option : options) {
        words += " [--" + option.name + (option.value.empty() ? "" : " " + option.value) + "]";
    }
    return words;
}

Rows option_rows(const std::vector<OptionSpec>& options, bool with_version) {
    Rows rows;
    for (const OptionSpec& option : options) {
        rows.emplace_back(option_label(option), option.description);
    }
    // Help is added here for every page, so the Options section is never empty; version is listed
    // for the tool alone.
    rows.emplace_back(option_label(kHelpOption), kHelpOption.description);
    if (with_version) {
        rows.emplace_back(option_label(kVersionOption), kVersionOption.description);
    }
    return rows;
}

}  // namespace

std::string help_text(const ToolSpec& tool, const CommandSpec* command) {
    const std::string tool_usage = tool.name + usage_words(tool.options);
    if (command == nullptr) {
        Rows commands;
        for (const CommandSpec* each : all_commands(tool)) {
            commands.emplace_back(each->name, each->description);
        }
        return "Usage: " + tool_usage + " COMMAND [OPTIONS]\n\n" +
               wrapped(tool.description + ".", 0, 0) + section("Commands", commands) +
               section("Options", option_rows(tool.options, true)) + "\n" +
               wrapped("Each command has its own help: " + tool.name + " help COMMAND, or " +
                           tool.name + " COMMAND --help.",
                       0, 0);
    }
    std::string usage;
    Rows arguments;
    // Compared by address, so the caller must pass kHelpCommand itself, not a copy. Its usage
    // leaves out the tool's options, which other commands show before their name.
    if (command == &kHelpCommand) {
        usage = tool.name + " help [" + command->operand + "]";
    } else {
        usage = tool_usage + " " + command->name + usage_words(command->options) +
                (command->operand.empty() ? "" : " " + command->operand);
    }
    if (!command->operand.empty()) {
        arguments.emplace_back(command->operand, command->operand_description);
    }
    // "Usage: " already fills 7 columns, hence the first column of 7; continued lines are indented
    // by 4. A command without an operand leaves `arguments` empty, and section() then drops the
    // heading as well.
    return "Usage: " + wrapped(usage, 7, 4) + "\n" + wrapped(command->description + ".", 0, 0) +
           section("Arguments", arguments) +
           section("Options", option_rows(command->options, false));
}

}  // namespace bookshop::stock_tool
