// bookshop-stock: the stock file outside the program; the command line and the exit status.
#include <sys/stat.h>

#include <csignal>
#include <exception>
#include <string>

#include "records/file_system.h"
#include "screen/text/terminal_text.h"
#include "stock_tool/check.h"
#include "stock_tool/command_line.h"
#include "stock_tool/command_result.h"
#include "stock_tool/edit.h"
#include "stock_tool/export.h"
#include "stock_tool/file_error.h"
#include "stock_tool/help_text.h"
#include "stock_tool/import.h"
#include "stock_tool/list.h"
#include "stock_tool/output_file.h"
#include "stock_tool/repair.h"
#include "stock_tool/stock_reading.h"
#include "stock_tool/tool_exit_status.h"
#include "stock_tool/tool_spec.h"

namespace {

using namespace bookshop::stock_tool;
using bookshop::escape_for_terminal;
using bookshop::file_status;

// The commands and options, in the order the help lists them.
const ToolSpec kTool{
    "bookshop-stock",
    "Works on the book shop's stock file without the screen",
    {{"file", 0, "PATH", "The stock file (default: book in this directory)"}},
    "bookshop-stock " BOOKSHOP_VERSION "\n" BOOKSHOP_VERSION_NOTICE,
    {
        {"list", "Show the records as a table", {}, "", ""},
        {"export",
         "Write every record as CSV or JSON",
         {{"format", 'f', "csv|json", "csv (the default) or json"},
          {"output", 'o', "FILE", "Write to FILE, not standard output"}},
         "",
         ""},
        {"import",
         "Add the rows of a CSV file to the stock",
         {{"replace", 0, "", "Make the stock exactly the rows of the file"}},
         "CSV-FILE",
         "The CSV file; - for standard input"},
        {"edit",
         "Edit the records as CSV in $VISUAL or $EDITOR, kept only if no program changed the "
         "stock meanwhile",
         {},
         "",
         ""},
        {"check", "Report what is wrong with the stock file", {}, "", ""},
        {"repair",
         "Mend what check reports, where that needs no guessing",
         {{"dry-run", 0, "", "Print the changes without writing"}},
         "",
         ""},
    }};

int run(int argc, char** argv) {
    const CommandLine line = read_command_line(kTool, argc, argv);
    if (!line.refusal.empty()) {
        say_error_line(line.refusal);
        return kCannotWork;
    }
    if (line.asked != Asked::run) {
        OutputFile out;
        out.write(line.asked == Asked::help ? help_text(kTool, line.command) : kTool.version_text);
        return end_output(out, "", StockChanged::no, kSuccess);
    }
    const std::string command = line.command->name;
    const std::string stock_path = line.value_or("file", "book");
    const ExportFormat format =
        line.value_or("format", "csv") == "json" ? ExportFormat::json : ExportFormat::csv;
    // `bookshop-stock export >>book` would append the output to the stock it reads.
    if (struct stat output{}; !file_status(1, output)) {
        if (const MaybeError refusal = refuse_the_stock(stock_path, output, "standard output",
                                                        "write the output to another file")) {
            report(*refusal);
            return kCannotWork;
        }
    }

    // A change of the stock must not be ended by a pipe that nobody reads any more, which
    // may come after the change: its status must then say that the change is made. The
    // commands that only read end as other tools do there, at the signal.
    if (command == "import" || command == "edit" || command == "repair") {
        std::signal(SIGPIPE, SIG_IGN);
    }
    // Each command ends its own output, and its status says whether all of it came out.
    if (command == "list") {
        return list_stock(stock_path);
    }
    if (command == "export") {
        return export_stock(stock_path, format, line.value_or("output", ""));
    }
    if (command == "import") {
        return import_csv(stock_path, line.operands.front(), line.has_flag("replace"));
    }
    if (command == "edit") {
        return edit_stock(stock_path);
    }
    if (command == "check") {
        return check_stock(stock_path);
    }
    if (command == "repair") {
        return repair_stock(stock_path, line.has_flag("dry-run"));
    }
    return kCannotWork;
}

}  // namespace

int main(int argc, char** argv) {
    // A file-size limit must fail the write (and be reported), not kill the command.
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        return run(argc, argv);
    } catch (const std::exception& error) {
        say_error_line("bookshop-stock: " + escape_for_terminal(error.what()));
        return kCannotWork;
    }
}
