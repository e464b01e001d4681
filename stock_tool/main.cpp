// bookshop-stock: the stock file outside the program; the command line and the exit status.
#include <CLI/CLI.hpp>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <string>

#include "stock_tool/check.h"
#include "stock_tool/edit.h"
#include "stock_tool/export.h"
#include "stock_tool/file_error.h"
#include "stock_tool/import.h"
#include "stock_tool/list.h"
#include "stock_tool/repair.h"

namespace {

using namespace bookshop::stock_tool;

int run(int argc, char** argv) {
    CLI::App app{"Works on the book shop's stock file without the screen."};
    app.name("bookshop-stock");
    app.set_version_flag("--version", "bookshop-stock " BOOKSHOP_VERSION);
    app.require_subcommand(1);
    app.failure_message([](const CLI::App*, const CLI::Error& error) {
        return "bookshop-stock: " + std::string(error.what()) + " (see bookshop-stock --help)\n";
    });
    std::string stock_path = "book";
    app.add_option("--file", stock_path, "The stock file (default: book in this directory)")
        ->type_name("PATH");

    CLI::App* list = app.add_subcommand("list", "Show the records as a table");

    CLI::App* export_command = app.add_subcommand("export", "Write every record as CSV or JSON");
    ExportFormat format = ExportFormat::csv;
    std::string output_path;
    export_command->add_option("-f,--format", format, "csv (the default) or json")
        ->transform(CLI::CheckedTransformer(std::map<std::string, ExportFormat>{
            {"csv", ExportFormat::csv}, {"json", ExportFormat::json}}))
        ->type_name("csv|json");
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
    } catch (const CLI::ParseError& error) {
        const int status = app.exit(error);
        return status == 0 ? kSuccess : kCannotWork;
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
        std::fprintf(stderr, "bookshop-stock: %s\n", error.what());
        return kCannotWork;
    }
}
