// bookshop-stock: the stock file outside the program; the command line and the exit status.
#include <sys/stat.h>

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

// Each path returns an exit status. The order matters: a refused command line, help and version
// end the run before the stock path is used, and standard output is compared with the stock before
// a command can write anything.
int run(int argc, char** argv) {
    const CommandLine line = read_command_line(kTool, argc, argv);
    if (!line.refusal.empty()) {
        std::fprintf(stderr, "%s\n", line.refusal.c_str());
        return kCannotWork;
    }
    // Help and version must return here, because line.command is dereferenced further down only
    // for a real run.
    if (line.asked != Asked::run) {
        const std::string text =
            line.asked == Asked::help ? help_text(kTool, line.command) : kTool.version_text;
        std::fputs(text.c_str(), stdout);
        // stdio may hold the text in its buffer, so a full disk or closed descriptor can show only
        // at this flush; without it the command would report success for lost output.
        return std::fflush(stdout) == 0 ? kSuccess : kCannotWork;
    }
    const std::string command = line.command->name;
    const std::string stock_path = line.value_or("file", "book");
    // Exactly "json" selects JSON; an absent option, as with the commands that have no format,
    // falls to CSV.
    const ExportFormat format =
        line.value_or("format", "csv") == "json" ? ExportFormat::json : ExportFormat::csv;
    // `bookshop-stock export >>book` would append the output to the stock it reads.
    if (struct stat output{}; !file_status(1, output)) {
        // Done for every command, not just export. When descriptor 1 cannot be examined, for
        // example because it is closed, the comparison is skipped and the command still runs.
        if (const MaybeError refusal = refuse_the_stock(stock_path, output, "standard output",
                                                        "write the output to another file")) {
            report(*refusal);
            return kCannotWork;
        }
    }

    // A command added to kTool but given no branch below keeps this value, so it fails instead of
    // passing for success.
    int status = kCannotWork;
    if (command == "list") {
        status = list_stock(stock_path);
    } else if (command == "export") {
        status = export_stock(stock_path, format, line.value_or("output", ""));
    } else if (command == "import") {
        // front() needs at least one operand, which is why kTool declares CSV-FILE for import; "-"
        // is passed on unchanged.
        status = import_csv(stock_path, line.operands.front(), line.has_flag("replace"));
    } else if (command == "edit") {
        status = edit_stock(stock_path);
    } else if (command == "check") {
        status = check_stock(stock_path);
    } else if (command == "repair") {
        status = repair_stock(stock_path, line.has_flag("dry-run"));
    }
    // ferror() also catches an earlier failed write that this last flush would not repeat. A
    // failure overrides even a successful status. Output sent through OutputFile bypasses stdio
    // and reports its own failures at commit().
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
    // An exception such as std::bad_alloc unwinds run(), so destructors still release what they
    // hold, and it becomes a message and a status instead of std::terminate().
    try {
        return run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bookshop-stock: %s\n", escape_for_terminal(error.what()).c_str());
        return kCannotWork;
    }
}
