// bookshop-stock's command line through getopt_long, in two scans: the tool's options up to
// the command (as git reads its own), then the command's and the tool's options among its
// operands (as coreutils read theirs); and the help, made from the same table.
#include "stock_tool/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "screen/text/terminal_text.h"

namespace bookshop::stock_tool {

namespace {

constexpr std::size_t kHelpWidth = 80;
// getopt_long's codes for long options: above every letter.
constexpr int kFirstCode = 256;

const OptionSpec kHelpOption{"help", 'h', "", "Show this help and exit"};
const OptionSpec kVersionOption{"version", 0, "", "Show the version and exit"};
// `bookshop-stock help [COMMAND]`, as git has it.
const CommandSpec kHelpCommand{"help",
                               "Show this help, or the help of COMMAND",
                               {},
                               "COMMAND",
                               "The command whose help to show"};

using Rows = std::vector<std::pair<std::string, std::string>>;

std::vector<const CommandSpec*> all_commands(const ToolSpec& tool) {
    std::vector<const CommandSpec*> commands;
    commands.reserve(tool.commands.size() + 1);
    for (const CommandSpec& command : tool.commands) {
        commands.push_back(&command);
    }
    commands.push_back(&kHelpCommand);
    return commands;
}

const CommandSpec* find_command(const ToolSpec& tool, const std::string& name) {
    for (const CommandSpec* command : all_commands(tool)) {
        if (command->name == name) {
            return command;
        }
    }
    return nullptr;
}

// "list, export, import, edit, check, repair, help".
std::string command_names(const ToolSpec& tool) {
    std::string names;
    for (const CommandSpec* command : all_commands(tool)) {
        names += (names.empty() ? "" : ", ") + command->name;
    }
    return names;
}

// A word from the command line as a message repeats it: between single quotes, with what a
// terminal would act on escaped.
std::string quoted(const std::string& word) {
    return "'" + escape_for_terminal(word) + "'";
}

bool is_choice(const OptionSpec& option) {
    return option.value.find('|') != std::string::npos;
}

// "csv or json"; "a, b or c".
std::string choice_words(const OptionSpec& option) {
    std::vector<std::string> words;
    std::size_t start = 0;
    for (std::size_t bar = option.value.find('|'); bar != std::string::npos;
         start = bar + 1, bar = option.value.find('|', start)) {
        words.push_back(option.value.substr(start, bar - start));
    }
    words.push_back(option.value.substr(start));
    std::string text;
    for (std::size_t index = 0; index < words.size(); ++index) {
        text += index == 0 ? "" : index + 1 == words.size() ? " or " : ", ";
        text += words[index];
    }
    return text;
}

bool is_choice_word(const OptionSpec& option, const std::string& value) {
    const std::string bars = "|" + option.value + "|";
    return value.find('|') == std::string::npos &&
           bars.find("|" + value + "|") != std::string::npos;
}

// The options one scan reads, in getopt_long's form.
class OptionTable {
  public:
    OptionTable(std::vector<const OptionSpec*> specs, bool stop_at_operand)
        : specs_(std::move(specs)), short_options_(stop_at_operand ? "+:" : ":") {
        for (std::size_t index = 0; index < specs_.size(); ++index) {
            const OptionSpec& entry = *specs_[index];
            const bool takes_value = !entry.value.empty();
            long_options_.push_back({entry.name.c_str(),
                                     takes_value ? required_argument : no_argument, nullptr,
                                     kFirstCode + static_cast<int>(index)});
            if (entry.letter != 0) {
                short_options_ += entry.letter;
                short_options_ += takes_value ? ":" : "";
            }
        }
        long_options_.push_back({nullptr, 0, nullptr, 0});
    }

    const char* short_options() const { return short_options_.c_str(); }
    const option* long_options() const { return long_options_.data(); }

    // The option getopt_long returned as `code` (its letter, or its long option's code).
    const OptionSpec* find(int code) const {
        if (code >= kFirstCode && code - kFirstCode < static_cast<int>(specs_.size())) {
            return specs_[static_cast<std::size_t>(code - kFirstCode)];
        }
        for (const OptionSpec* entry : specs_) {
            if (code != 0 && entry->letter == code) {
                return entry;
            }
        }
        return nullptr;
    }

    // The long names that begin with `prefix` (getopt_long takes a unique abbreviation).
    std::vector<std::string> names_beginning(const std::string& prefix) const {
        std::vector<std::string> names;
        for (const OptionSpec* entry : specs_) {
            if (entry->name.compare(0, prefix.size(), prefix) == 0) {
                names.push_back("--" + entry->name);
            }
        }
        return names;
    }

  private:
    std::vector<const OptionSpec*> specs_;
    std::string short_options_;
    std::vector<option> long_options_;
};

// What getopt_long refused, in the tool's words: `word` is the word it was reading.
std::string scan_refusal(const OptionTable& table, int code, const std::string& word) {
    const OptionSpec* option = table.find(optopt);
    if (code == ':' && option != nullptr) {
        const std::string value = is_choice(*option) ? " (" + option->value + ")" : "";
        return "--" + option->name + " needs a value" + value;
    }
    if (option != nullptr && option->value.empty()) {
        return "--" + option->name + " takes no value, not " +
               quoted(word.substr(word.find('=') + 1));
    }
    if (optopt != 0) {
        return "unknown option " + quoted(std::string("-") + static_cast<char>(optopt));
    }
    const std::string name = word.substr(0, word.find('='));
    const std::vector<std::string> candidates = table.names_beginning(name.substr(2));
    if (candidates.size() > 1) {
        std::string names;
        for (const std::string& candidate : candidates) {
            names += (names.empty() ? "" : ", ") + candidate;
        }
        return "option " + quoted(name) + " is ambiguous (" + names + ")";
    }
    return "unknown option " + quoted(name);
}

// Reads the options among `words` (words[0] is the program's name) into `line`, in order, and
// returns the refusal, or nothing. `next` is then the first word not read: with
// `stop_at_operand`, the first operand; else the operands have been moved after the options.
// `options_ended` says whether a "--" was read.
std::string scan_options(const OptionTable& table, std::vector<char*>& words, CommandLine& line,
                         int& next, bool& options_ended) {
    const int count = static_cast<int>(words.size());
    words.push_back(nullptr);
    optind = 0;  // starts getopt_long afresh
    opterr = 0;  // its messages are ours
    int read_up_to = 1;
    for (;;) {
        const int code =
            getopt_long(count, words.data(), table.short_options(), table.long_options(), nullptr);
        if (code == -1) {
            next = optind;
            options_ended = optind == read_up_to + 1 && std::strcmp(words[read_up_to], "--") == 0;
            words.pop_back();
            return {};
        }
        if (code == '?' || code == ':') {
            const std::string word = words[std::max(optind - 1, 1)];
            words.pop_back();
            return scan_refusal(table, code, word);
        }
        read_up_to = optind;
        const OptionSpec* option = table.find(code);
        if (option == &kHelpOption || option == &kVersionOption) {
            if (line.asked == Asked::run) {
                line.asked = option == &kHelpOption ? Asked::help : Asked::version;
            }
        } else if (option->value.empty()) {
            line.flags.insert(option->name);
        } else {
            line.values[option->name] = optarg;
        }
    }
}

// What is wrong with the values given: a word not among the choices, an empty file name.
std::string value_refusal(const std::vector<const OptionSpec*>& options, const CommandLine& line) {
    for (const OptionSpec* option : options) {
        const auto given = line.values.find(option->name);
        if (given == line.values.end()) {
            continue;
        }
        if (is_choice(*option) && !is_choice_word(*option, given->second)) {
            return "--" + option->name + ": " + quoted(given->second) + " is not " +
                   choice_words(*option);
        }
        if (!is_choice(*option) && given->second.empty()) {
            return "--" + option->name + " needs a file name";
        }
    }
    return {};
}

std::string operand_refusal(const CommandSpec& command, const CommandLine& line) {
    const std::size_t wanted = command.operand.empty() ? 0 : 1;
    if (line.operands.size() > wanted) {
        return "unexpected argument " + quoted(line.operands[wanted]);
    }
    if (line.operands.size() < wanted) {
        return command.name + " needs " + command.operand;
    }
    if (wanted == 1 && line.operands.front().empty()) {
        return command.operand + " needs a file name";
    }
    return {};
}

std::vector<const OptionSpec*> pointers(const std::vector<OptionSpec>& options) {
    std::vector<const OptionSpec*> result;
    result.reserve(options.size());
    for (const OptionSpec& option : options) {
        result.push_back(&option);
    }
    return result;
}

// The command's operands and options after the command word, whose index is `at`.
void read_command(const ToolSpec& tool, std::vector<char*> words, int at, bool options_ended,
                  CommandLine& line) {
    const std::string see = " (see " + tool.name + " " + line.command->name + " --help)";
    std::vector<char*> rest{words.front()};
    rest.insert(rest.end(), words.begin() + at + 1, words.end());
    int next = 1;
    if (!options_ended) {
        std::vector<const OptionSpec*> options = pointers(line.command->options);
        const std::vector<const OptionSpec*> tool_options = pointers(tool.options);
        options.insert(options.end(), tool_options.begin(), tool_options.end());
        options.push_back(&kHelpOption);
        options.push_back(&kVersionOption);
        const OptionTable table(options, false);
        bool ended = false;
        if (std::string refusal = scan_options(table, rest, line, next, ended); !refusal.empty()) {
            line.refusal = tool.name + ": " + refusal + see;
            return;
        }
    }
    line.operands.assign(rest.begin() + next, rest.end());
    if (line.asked != Asked::run) {
        return;
    }
    if (line.command == &kHelpCommand) {
        line.asked = Asked::help;
        line.command = nullptr;
        if (line.operands.size() > 1) {
            line.refusal = tool.name + ": unexpected argument " + quoted(line.operands[1]) + see;
        } else if (line.operands.size() == 1) {
            line.command = find_command(tool, line.operands.front());
            if (line.command == nullptr) {
                line.refusal = tool.name + ": unknown command " + quoted(line.operands.front()) +
                               " (commands: " + command_names(tool) + ")";
            }
        }
        return;
    }
    std::vector<const OptionSpec*> options = pointers(line.command->options);
    const std::vector<const OptionSpec*> tool_options = pointers(tool.options);
    options.insert(options.end(), tool_options.begin(), tool_options.end());
    if (std::string refusal = value_refusal(options, line); !refusal.empty()) {
        line.refusal = tool.name + ": " + refusal;
    } else if (refusal = operand_refusal(*line.command, line); !refusal.empty()) {
        line.refusal = tool.name + ": " + refusal + see;
    }
}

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
    rows.emplace_back(option_label(kHelpOption), kHelpOption.description);
    if (with_version) {
        rows.emplace_back(option_label(kVersionOption), kVersionOption.description);
    }
    return rows;
}

}  // namespace

std::string CommandLine::value_or(const std::string& option, const std::string& otherwise) const {
    const auto given = values.find(option);
    return given == values.end() ? otherwise : given->second;
}

CommandLine read_command_line(const ToolSpec& tool, int argc, char** argv) {
    CommandLine line;
    std::vector<char*> words(argv, argv + argc);
    std::vector<const OptionSpec*> options = pointers(tool.options);
    options.push_back(&kHelpOption);
    options.push_back(&kVersionOption);
    const OptionTable table(options, true);
    int next = 1;
    bool options_ended = false;
    std::vector<char*> scanned = words;
    if (std::string refusal = scan_options(table, scanned, line, next, options_ended);
        !refusal.empty()) {
        line.refusal = tool.name + ": " + refusal + " (see " + tool.name + " --help)";
        return line;
    }
    if (line.asked != Asked::run) {
        return line;
    }
    const std::string commands = " (commands: " + command_names(tool) + ")";
    if (next >= argc) {
        line.refusal = tool.name + ": no command given" + commands;
        return line;
    }
    line.command = find_command(tool, words[static_cast<std::size_t>(next)]);
    if (line.command == nullptr) {
        line.refusal = tool.name + ": unknown command " +
                       quoted(words[static_cast<std::size_t>(next)]) + commands;
        return line;
    }
    read_command(tool, words, next, options_ended, line);
    return line;
}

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
    if (command == &kHelpCommand) {
        usage = tool.name + " help [" + command->operand + "]";
    } else {
        usage = tool_usage + " " + command->name + usage_words(command->options) +
                (command->operand.empty() ? "" : " " + command->operand);
    }
    if (!command->operand.empty()) {
        arguments.emplace_back(command->operand, command->operand_description);
    }
    return "Usage: " + wrapped(usage, 7, 4) + "\n" + wrapped(command->description + ".", 0, 0) +
           section("Arguments", arguments) +
           section("Options", option_rows(command->options, false));
}

}  // namespace bookshop::stock_tool
