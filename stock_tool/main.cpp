// bookshop-stock: the stock file outside the program; the command line and the exit status.
#include <sys/stat.h>
#include <CLI/CLI.hpp>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "records/file_system.h"
#include "screen/text/terminal_text.h"
#include "stock_tool/check.h"
#include "stock_tool/command_line.h"
#include "stock_tool/edit.h"
#include "stock_tool/export.h"
#include "stock_tool/file_error.h"
#include "stock_tool/import.h"
#include "stock_tool/list.h"
#include "stock_tool/repair.h"
#include "stock_tool/stock_reading.h"

namespace {

using namespace bookshop::stock_tool;
using bookshop::escape_for_terminal;
using bookshop::file_status;

int run(int argc, char** argv) {
    CLI::App app{"Works on the book shop's stock file without the screen"};
    app.name("bookshop-stock");
    set_up_command_line(app, "bookshop-stock " BOOKSHOP_VERSION);
    std::string stock_path = "book";
    app.add_option("--file", stock_path, "The stock file (default: book in this directory)")
        ->type_name("PATH");

    CLI::App* list = app.add_subcommand("list", "Show the records as a table");

    CLI::App* export_command = app.add_subcommand("export", "Write every record as CSV or JSON");
    std::string format_name = "csv";
    std::string output_path;
    export_command->add_option("-f,--format", format_name, "csv (the default) or json")
        ->type_name("csv|json")
        ->check(one_of({"csv", "json"}));
    export_command->add_option("-o,--output", output_path, "Write to FILE, not standard output")
        ->type_name("FILE");

    CLI::App* import = app.add_subcommand("import", "Add the rows of a CSV file to the stock");
    bool replace = false;
    std::string csv_path;
    import->add_flag("--replace", replace, "Make the stock exactly the rows of the file");
    import->add_option("CSV-FILE", csv_path, "The CSV file; - for standard input")->required();

    CLI::App* edit = app.add_subcommand(
        "edit",
        "Edit the records as CSV in $VISUAL or $EDITOR, kept only if no program changed "
        "the stock meanwhile");

    CLI::App* check = app.add_subcommand("check", "Report what is wrong with the stock file");

    CLI::App* repair =
        app.add_subcommand("repair", "Mend what check reports, where that needs no guessing");
    bool dry_run = false;
    repair->add_flag("--dry-run", dry_run, "Print the changes without writing");

    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& asked) {
        return app.exit(asked) == 0 ? kSuccess : kCannotWork;
    } catch (const CLI::ParseError& error) {
        std::fprintf(stderr, "%s\n", escape_for_terminal(parse_error_message(app, error)).c_str());
        return kCannotWork;
    }
    if (const std::string refusal = command_line_refusal(app); !refusal.empty()) {
        std::fprintf(stderr, "%s\n", escape_for_terminal(refusal).c_str());
        return kCannotWork;
    }
    const ExportFormat format = format_name == "json" ? ExportFormat::json : ExportFormat::csv;
    // `bookshop-stock export >>book` would append the output to the stock it reads.
    if (struct stat output{}; !file_status(1, output)) {
        if (const MaybeError refusal = refuse_the_stock(stock_path, output, "standard output",
                                                        "write the output to another file")) {
            report(*refusal);
            return kCannotWork;
        }
    }

    int status = kCannotWork;
    if (*list) {
        status = list_stock(stock_path);
    } else if (*export_command) {
        status = export_stock(stock_path, format, output_path);
    } else if (*import) {
        status = import_csv(stock_path, csv_path, replace);
    } else if (*edit) {
        status = edit_stock(stock_path);
    } else if (*check) {
        status = check_stock(stock_path);
    } else if (*repair) {
        status = repair_stock(stock_path, dry_run);
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        report({"standard output", std::strerror(errno)});
        return kCannotWork;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // A file-size limit must fail the write (and be reported), not kill the command.
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        return run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bookshop-stock: %s\n", escape_for_terminal(error.what()).c_str());
        return kCannotWork;
    }
}
