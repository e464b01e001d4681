// bookshop-stock's command line through getopt_long, in two scans: the tool's options up to
// the command (as git reads its own), then the command's and the tool's options among its
// operands (as coreutils read theirs).
#include "stock_tool/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "screen/text/terminal_text.h"
#include "stock_tool/tool_spec.h"

namespace bookshop::stock_tool {

namespace {

// getopt_long's codes for long options: above every letter.
constexpr int kFirstCode = 256;

// Only the full name matches: commands cannot be abbreviated as long options can. The null for an
// unknown name is turned into a refusal by the callers.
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

// An option's `value` text also tells its kind: empty for a flag, words parted by bars for a
// choice, anything else for a file name.
bool is_choice(const OptionSpec& option) {
    return option.value.find('|') != std::string::npos;
}

// "csv or json"; "a, b or c".
std::string choice_words(const OptionSpec& option) {
    std::vector<std::string> words;
    std::size_t start = 0;
    // "csv|json" gives "csv" at its one bar and leaves `start` at 4; the last word has no bar
    // after it and is added below the loop.
    for (std::size_t bar = option.value.find('|'); bar != std::string::npos;
         start = bar + 1, bar = option.value.find('|', start)) {
        words.push_back(option.value.substr(start, bar - start));
    }
    words.push_back(option.value.substr(start));
    std::string text;
    for (std::size_t index = 0; index < words.size(); ++index) {
        // For three words the separators are nothing, ", " and " or ", which makes "a, b or c".
        text += index == 0 ? "" : index + 1 == words.size() ? " or " : ", ";
        text += words[index];
    }
    return text;
}

bool is_choice_word(const OptionSpec& option, const std::string& value) {
    // Bars on both sides make only whole words match: "|csv|json|" holds "|csv|" but not "|cs|".
    const std::string bars = "|" + option.value + "|";
    // A value with a bar of its own must be refused first, or "csv|json" would be found as if it
    // were one word.
    return value.find('|') == std::string::npos &&
           bars.find("|" + value + "|") != std::string::npos;
}

// The options one scan reads, in getopt_long's form.
class OptionTable {
  public:
    // A leading "+" makes getopt_long stop at the first operand instead of moving operands to the
    // end. The ":" makes it return ':' for a missing value, which scan_refusal tells from other
    // refusals. The table keeps pointers to the specs and to their names, so the specs must
    // outlive it.
    OptionTable(std::vector<const OptionSpec*> specs, bool stop_at_operand)
        : specs_(std::move(specs)), short_options_(stop_at_operand ? "+:" : ":") {
        for (std::size_t index = 0; index < specs_.size(); ++index) {
            const OptionSpec& entry = *specs_[index];
            const bool takes_value = !entry.value.empty();
            // With a null flag pointer, getopt_long returns the last field: the third option comes
            // back as 258, from which find() gets index 2.
            long_options_.push_back({entry.name.c_str(),
                                     takes_value ? required_argument : no_argument, nullptr,
                                     kFirstCode + static_cast<int>(index)});
            // An option whose letter is 0 has a long name only.
            if (entry.letter != 0) {
                short_options_ += entry.letter;
                short_options_ += takes_value ? ":" : "";
            }
        }
        // getopt_long finds the end of the array by an entry of zeros.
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
            // Code 0 is kept out because it would match an option that has no letter; scan_refusal
            // passes 0 when getopt_long could not settle on a long option.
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
    // `optopt` is the letter or long code of the refused option, or 0 for a long name that is
    // unknown or ambiguous. The tests below go by that and by whether the table knows it.
    const OptionSpec* option = table.find(optopt);
    if (code == ':' && option != nullptr) {
        const std::string value = is_choice(*option) ? " (" + option->value + ")" : "";
        return "--" + option->name + " needs a value" + value;
    }
    // A known flag is refused only when a value is attached to its long name: "--help=x" gives
    // "--help takes no value, not 'x'".
    if (option != nullptr && option->value.empty()) {
        return "--" + option->name + " takes no value, not " +
               quoted(word.substr(word.find('=') + 1));
    }
    // Not in the table, yet not 0: a letter that no option has.
    if (optopt != 0) {
        return "unknown option " + quoted(std::string("-") + static_cast<char>(optopt));
    }
    // Left are long names. "--fo=x" is cut to "--fo" for the message, and "fo" is looked up among
    // the names.
    const std::string name = word.substr(0, word.find('='));
    const std::vector<std::string> candidates = table.names_beginning(name.substr(2));
    // Several names with this beginning mean an abbreviation that fits more than one option; with
    // none, the name is simply unknown.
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
    // Taken before the null is added, so the null is not counted as a word. It ends the array as
    // main's argv ends, and is removed again before each return.
    const int count = static_cast<int>(words.size());
    words.push_back(nullptr);
    // The two scans read different arrays with different tables in one process, and getopt_long
    // keeps its place in globals. 0 rather than 1 makes glibc drop its inner state as well and
    // look again for a leading "+".
    optind = 0;  // starts getopt_long afresh
    opterr = 0;  // its messages are ours
    // Where the last option read ended, its value included; the first word after the program's
    // name to begin with.
    int read_up_to = 1;
    for (;;) {
        const int code =
            getopt_long(count, words.data(), table.short_options(), table.long_options(), nullptr);
        if (code == -1) {
            next = optind;
            // A "--" is skipped without being returned, so it shows only as one word passed since
            // the last option. For "tool -- list" `read_up_to` is 1 and `optind` 2, with "--" at
            // 1; for "tool list" both are 1. A "--" taken as an option's value lies before
            // `read_up_to` and does not count.
            options_ended = optind == read_up_to + 1 && std::strcmp(words[read_up_to], "--") == 0;
            words.pop_back();
            return {};
        }
        if (code == '?' || code == ':') {
            // getopt_long has already moved past a refused long option, so its word is the one
            // before `optind`. For a letter this may be another word, but its messages use
            // `optopt` alone. The lower limit of 1 keeps the program's name out.
            const std::string word = words[std::max(optind - 1, 1)];
            words.pop_back();
            return scan_refusal(table, code, word);
        }
        read_up_to = optind;
        const OptionSpec* option = table.find(code);
        // Told apart by address, so the tables must point to these very objects and not to copies.
        // The first of the two that is given wins, and the scan goes on, so a bad option after it
        // is still refused.
        if (option == &kHelpOption || option == &kVersionOption) {
            if (line.asked == Asked::run) {
                line.asked = option == &kHelpOption ? Asked::help : Asked::version;
            }
        } else if (option->value.empty()) {
            line.flags.insert(option->name);
        } else {
            // Kept under the long name however it was typed. A later value replaces an earlier
            // one, also one from the scan before the command.
            line.values[option->name] = optarg;
        }
    }
}

// What is wrong with the values given: a word not among the choices, an empty file name.
std::string value_refusal(const std::vector<const OptionSpec*>& options, const CommandLine& line) {
    for (const OptionSpec* option : options) {
        // An option that was not given is no fault here; only values present are tested.
        const auto given = line.values.find(option->name);
        if (given == line.values.end()) {
            continue;
        }
        if (is_choice(*option) && !is_choice_word(*option, given->second)) {
            return "--" + option->name + ": " + quoted(given->second) + " is not " +
                   choice_words(*option);
        }
        // Reached with "--name=" or an empty quoted word, which getopt_long accepts as a value.
        if (!is_choice(*option) && given->second.empty()) {
            return "--" + option->name + " needs a file name";
        }
    }
    return {};
}

std::string operand_refusal(const CommandSpec& command, const CommandLine& line) {
    // A command takes one operand or none; an empty `operand` text means none.
    const std::size_t wanted = command.operand.empty() ? 0 : 1;
    if (line.operands.size() > wanted) {
        // `wanted` is also the index of the first operand too many: 0 for a command that takes
        // none, 1 for one that takes a file.
        return "unexpected argument " + quoted(line.operands[wanted]);
    }
    if (line.operands.size() < wanted) {
        return command.name + " needs " + command.operand;
    }
    // An empty quoted word counts as an operand, so the count alone would let it through.
    if (wanted == 1 && line.operands.front().empty()) {
        return command.operand + " needs a file name";
    }
    return {};
}

// The pointers go into the caller's vector, which must neither change nor go away while they are
// used.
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
    // Built now, while `command` is set: the help branch clears it and still uses this text.
    const std::string see = " (see " + tool.name + " " + line.command->name + " --help)";
    // getopt_long takes the first word for the program's name and starts at the second, so the
    // name is put before what follows the command.
    std::vector<char*> rest{words.front()};
    rest.insert(rest.end(), words.begin() + at + 1, words.end());
    int next = 1;
    // After a "--" before the command, each later word is an operand, even one like "-x", and
    // `next` stays at 1, just past the program's name.
    if (!options_ended) {
        std::vector<const OptionSpec*> options = pointers(line.command->options);
        const std::vector<const OptionSpec*> tool_options = pointers(tool.options);
        // The tool's own options are accepted on either side of the command.
        options.insert(options.end(), tool_options.begin(), tool_options.end());
        options.push_back(&kHelpOption);
        options.push_back(&kVersionOption);
        // Without the "+", getopt_long moves operands behind the options, so in "edit FILE --help"
        // the option is still read and the operands start at `next`.
        const OptionTable table(options, false);
        bool ended = false;
        if (std::string refusal = scan_options(table, rest, line, next, ended); !refusal.empty()) {
            line.refusal = tool.name + ": " + refusal + see;
            return;
        }
    }
    line.operands.assign(rest.begin() + next, rest.end());
    // Help or version was asked for, so missing operands or bad values do not matter. `command`
    // stays set and tells which command was meant.
    if (line.asked != Asked::run) {
        return;
    }
    // The help command is turned into the same request as --help: a null `command` stands for the
    // tool as a whole, a found one for that command.
    if (line.command == &kHelpCommand) {
        line.asked = Asked::help;
        line.command = nullptr;
        if (line.operands.size() > 1) {
            line.refusal = tool.name + ": unexpected argument " + quoted(line.operands[1]) + see;
        } else if (line.operands.size() == 1) {
            // An unknown name leaves `command` null along with a refusal, so the refusal must be
            // looked at before `command`.
            line.command = find_command(tool, line.operands.front());
            if (line.command == nullptr) {
                line.refusal = tool.name + ": unknown command " + quoted(line.operands.front()) +
                               " (commands: " + command_names(tool) + ")";
            }
        }
        return;
    }
    // The first scan does not test the values it reads, so the tool's options are tested here
    // together with the command's. Help and version take no value and are left out.
    std::vector<const OptionSpec*> options = pointers(line.command->options);
    const std::vector<const OptionSpec*> tool_options = pointers(tool.options);
    options.insert(options.end(), tool_options.begin(), tool_options.end());
    if (std::string refusal = value_refusal(options, line); !refusal.empty()) {
        line.refusal = tool.name + ": " + refusal;
    } else if (refusal = operand_refusal(*line.command, line); !refusal.empty()) {
        line.refusal = tool.name + ": " + refusal + see;
    }
}

}  // namespace

// An option given with an empty value yields that empty value; `otherwise` is only for one that
// was not given at all.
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
    // Stopping at the command word matters: the options after it may be the command's own, which
    // this table does not know and would refuse.
    const OptionTable table(options, true);
    int next = 1;
    bool options_ended = false;
    // The scan works on a copy. As it stops at the first operand, it moves no words, and `next` is
    // a valid index into `words` too.
    std::vector<char*> scanned = words;
    if (std::string refusal = scan_options(table, scanned, line, next, options_ended);
        !refusal.empty()) {
        line.refusal = tool.name + ": " + refusal + " (see " + tool.name + " --help)";
        return line;
    }
    // "tool --help edit" ends here: the command word is not read and `command` stays null.
    if (line.asked != Asked::run) {
        return line;
    }
    const std::string commands = " (commands: " + command_names(tool) + ")";
    // Also the case for a lone "--", which leaves `next` at 2 with an argc of 2.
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

}  // namespace bookshop::stock_tool
