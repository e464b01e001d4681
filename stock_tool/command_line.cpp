// bookshop-stock's help and command-line messages, made from what the parser has registered.
#include "stock_tool/command_line.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace bookshop::stock_tool {

namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

// The command the parser took, or null.
const CLI::App* chosen_command(const CLI::App& app) {
    const std::vector<CLI::App*> parsed = app.get_subcommands();
    return parsed.empty() ? nullptr : parsed.front();
}

// "bookshop-stock" or "bookshop-stock export": how the help of `app` is asked for.
std::string command_path(const CLI::App& app) {
    const CLI::App* parent = app.get_parent();
    return parent == nullptr ? app.get_name() : command_path(*parent) + " " + app.get_name();
}

std::string help_hint(const CLI::App& app, const CLI::App* command) {
    return " (see " + command_path(command == nullptr ? app : *command) + " --help)";
}

bool is_help_or_version(const CLI::App& app, const CLI::Option* option) {
    return option == app.get_help_ptr() || option == app.get_version_ptr();
}

// "csv|json" or "FILE": the name the command gives to an option's value, without what the
// parser adds to it; empty for a flag.
std::string value_text(const CLI::Option& option) {
    if (option.get_type_size() == 0) {
        return {};
    }
    const std::string name = option.get_type_name();
    return name.substr(0, name.find(':'));
}

// "-f, --format csv|json".
std::string option_label(const CLI::Option& option) {
    std::string names;
    for (const std::string& name : option.get_snames()) {
        names += (names.empty() ? "-" : ", -") + name;
    }
    for (const std::string& name : option.get_lnames()) {
        names += (names.empty() ? "--" : ", --") + name;
    }
    if (const std::string value = value_text(option); !value.empty()) {
        names += " " + value;
    }
    return names;
}

// "[--format csv|json]", or "CSV-FILE" for a required argument.
std::string usage_word(const CLI::Option& option) {
    std::string word;
    if (option.get_positional()) {
        word = option.get_name();
    } else {
        word = option.get_lnames().empty() ? "-" + option.get_snames().front()
                                           : "--" + option.get_lnames().front();
        if (const std::string value = value_text(option); !value.empty()) {
            word += " " + value;
        }
    }
    return option.get_required() ? word : "[" + word + "]";
}

std::string usage_words(const CLI::App& app) {
    std::string words;
    const auto options = app.get_options([&app](const CLI::Option* option) {
        return !is_help_or_version(app, option) && option->nonpositional();
    });
    const auto arguments =
        app.get_options([](const CLI::Option* option) { return option->get_positional(); });
    for (const CLI::Option* option : options) {
        words += " " + usage_word(*option);
    }
    for (const CLI::Option* option : arguments) {
        words += " " + usage_word(*option);
    }
    return words;
}

std::string usage_line(const CLI::App& app) {
    const CLI::App* parent = app.get_parent();
    if (parent == nullptr) {
        return app.get_name() + usage_words(app) + " COMMAND [OPTIONS]";
    }
    return parent->get_name() + usage_words(*parent) + " " + app.get_name() + usage_words(app);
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
    for (const auto& [label, description] : rows) {
        text.append("  ").append(label).append(width - label.size() + 3, ' ');
        text.append(description).append("\n");
    }
    return text;
}

Rows argument_rows(const CLI::App& app) {
    Rows rows;
    for (const CLI::Option* option : app.get_options()) {
        if (option->get_positional()) {
            rows.emplace_back(option->get_name(), option->get_description());
        }
    }
    return rows;
}

// The command's own options first, then --help and --version.
Rows option_rows(const CLI::App& app) {
    Rows own;
    Rows general;
    for (const CLI::Option* option : app.get_options()) {
        if (!option->get_positional()) {
            Rows& rows = is_help_or_version(app, option) ? general : own;
            rows.emplace_back(option_label(*option), option->get_description());
        }
    }
    own.insert(own.end(), general.begin(), general.end());
    return own;
}

Rows command_rows(const CLI::App& app) {
    Rows rows;
    for (const CLI::App* command : app.get_subcommands({})) {
        rows.emplace_back(command->get_name(), command->get_description());
    }
    return rows;
}

bool looks_like_option(const std::string& argument) {
    return argument.size() > 1 && argument.front() == '-';
}

// The option named at the start of a parser's message ("--format: 1 required ... missing").
const CLI::Option* option_in_message(const CLI::App& app, const CLI::App* command,
                                     const std::string& message) {
    const std::string name = message.substr(0, message.find(':'));
    if (command != nullptr) {
        if (const CLI::Option* option = command->get_option_no_throw(name)) {
            return option;
        }
    }
    return app.get_option_no_throw(name);
}

const CLI::Option* first_missing(const CLI::App& command) {
    for (const CLI::Option* option : command.get_options()) {
        if (option->get_required() && option->count() == 0) {
            return option;
        }
    }
    return nullptr;
}

// The help of the tool or of one of its commands: usage, commands, arguments and options with
// their values in plain text.
class HelpFormatter : public CLI::FormatterBase {
  public:
    std::string make_help(const CLI::App* app, std::string, CLI::AppFormatMode) const override {
        std::string text = "Usage: " + usage_line(*app) + "\n\n" + app->get_description() + ".\n";
        text += section("Commands", command_rows(*app));
        text += section("Arguments", argument_rows(*app));
        text += section("Options", option_rows(*app));
        if (app->get_parent() == nullptr) {
            text += "\nEach command has its own help: " + app->get_name() + " COMMAND --help.\n";
        }
        return text;
    }
};

// "list, export, import, edit, check, repair": the registered commands in their order.
std::string command_names(const CLI::App& app) {
    std::string names;
    for (const CLI::App* command : app.get_subcommands({})) {
        names += (names.empty() ? "" : ", ") + command->get_name();
    }
    return names;
}

}  // namespace

void set_up_command_line(CLI::App& app, const std::string& version_line) {
    app.formatter(std::make_shared<HelpFormatter>());
    app.set_help_flag("-h,--help", "Show this help and exit");
    app.set_version_flag("--version", version_line, "Show the version and exit");
    // `bookshop-stock list --file big` names the stock as well as `--file big list` does.
    app.fallthrough();
    // Words nothing takes are kept, so that command_line_refusal() can name them.
    app.allow_extras();
}

CLI::Validator one_of(const std::vector<std::string>& words) {
    std::string choices;
    for (std::size_t index = 0; index < words.size(); ++index) {
        choices += index == 0 ? "" : index + 1 == words.size() ? " or " : ", ";
        choices += words[index];
    }
    return CLI::Validator(
        [words, choices](std::string& value) -> std::string {
            if (std::find(words.begin(), words.end(), value) != words.end()) {
                return {};
            }
            return "'" + value + "' is not " + choices;
        },
        std::string());
}

std::string command_line_refusal(const CLI::App& app) {
    const std::string program = app.get_name() + ": ";
    const CLI::App* command = chosen_command(app);
    const std::vector<std::string> left = app.remaining(true);
    if (command == nullptr && (left.empty() || !looks_like_option(left.front()))) {
        const std::string commands = " (commands: " + command_names(app) + ")";
        return left.empty() ? program + "no command given" + commands
                            : program + "unknown command '" + left.front() + "'" + commands;
    }
    if (left.empty()) {
        return {};
    }
    const std::string what =
        looks_like_option(left.front()) ? "unknown option '" : "unexpected argument '";
    return program + what + left.front() + "'" + help_hint(app, command);
}

std::string parse_error_message(const CLI::App& app, const CLI::ParseError& error) {
    const std::string program = app.get_name() + ": ";
    const CLI::App* command = chosen_command(app);
    const std::string message = error.what();
    if (dynamic_cast<const CLI::ValidationError*>(&error) != nullptr) {
        return program + message;
    }
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
        if (const CLI::Option* option = option_in_message(app, command, message)) {
            const std::string value = value_text(*option);
            return program + option->get_name() + " needs a value" +
                   (value.empty() ? "" : " (" + value + ")");
        }
    }
    if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr && command != nullptr) {
        if (const CLI::Option* missing = first_missing(*command)) {
            return program + command->get_name() + " needs " + missing->get_name() +
                   help_hint(app, command);
        }
    }
    return program + message + help_hint(app, command);
}

}  // namespace bookshop::stock_tool
