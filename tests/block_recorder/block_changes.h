// The changes of the stock that the block-level power-cut tests record, each run by the real
// programs on the recorded file system: where it starts, what it runs (marking in the log the
// moment each report is made), and the contents the files it changes go through, in order.
// Every stock spans several 4 KiB blocks, with the changed record across a boundary.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/block_recorder/waiting_program.h"
#include "tests/stock_tool/stock_command.h"
#include "tests/support/program_run.h"
#include "tests/support/stock_bytes.h"

namespace bookshop::testing {

// What a change's run has at hand.
struct ChangeRun {
    std::filesystem::path shop;    // the stock's folder, on the recorded file system
    std::filesystem::path inputs;  // a folder elsewhere: CSV files, the editor's scratch
    // Notes in the log that the change's report `step` has been made (1 for the first).
    std::function<std::string(int step)> reported;
};

// A file the change goes through: its contents in order, from the first (as it starts) to
// the last (as it ends); nothing where there is no such file.
struct FileSteps {
    std::string name;
    std::vector<std::optional<Bytes>> steps;
};

struct BlockChange {
    std::string name;
    std::map<std::string, Bytes> start;  // the shop's files
    // Runs the change: the reason it did not go as it should, else empty.
    std::function<std::string(const ChangeRun&)> run;
    std::vector<FileSteps> files;   // "book" first
    bool old_stock_healthy = true;  // false where the change is to mend it
    // What the folder holds once the next change has run.
    std::vector<std::string> names_after_next = {"book"};
    // true where the run marks each report itself; else its end is its one report.
    bool marks_its_reports = false;
};

// Keys and outcomes of the program, and of the tool, as the changes run them.
inline const std::string kBuyKeys = "1\nnew by 3\n";
inline const std::string kLeave = "6\n  ";  // Exit, the question, the farewell

// A headless run of the program whose trace goes to standard output, not beside the stock.
inline RunResult run_program_in(const std::filesystem::path& shop, const std::string& keys) {
    RunOptions options;
    options.trace = false;
    options.env["BOOKSHOP_TRACE"] = "/dev/stdout";
    return run_bookshop(shop, keys, options);
}

// The reason a program's run did not end as `expected`, else empty.
inline std::string unexpected_end(const RunResult& run, int expected, const std::string& what) {
    if (run.status == expected) {
        for (const char* failure :
             {"not saved", "not yet safe", "Nothing deleted", "leftover", "not readable"}) {
            if (run.out.find(failure) != std::string::npos) {
                return what + " said \"" + failure + "\"";
            }
        }
        return "";
    }
    return what + " ended with status " + std::to_string(run.status) + ": " + run.err;
}

inline Bytes with_record(Bytes stock, std::size_t index, const Bytes& record) {
    std::copy(record.begin(), record.end(),
              stock.begin() + static_cast<std::ptrdiff_t>(index * kBookSize));
    return stock;
}

inline Bytes without_record(Bytes stock, std::size_t index) {
    const auto at = stock.begin() + static_cast<std::ptrdiff_t>(index * kBookSize);
    stock.erase(at, at + static_cast<std::ptrdiff_t>(kBookSize));
    return stock;
}

inline Bytes appended(Bytes stock, const Bytes& record) {
    stock.insert(stock.end(), record.begin(), record.end());
    return stock;
}

inline std::string csv_of(const std::vector<std::string>& rows) {
    std::string csv = "title,author,copies\r\n";
    for (const std::string& row : rows) {
        csv += row + "\r\n";
    }
    return csv;
}

inline Bytes bytes_of_text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// A Modify of the `index`th record (from 0) of a numbered stock of 300.
inline BlockChange modify_case(const std::string& name, std::size_t index) {
    const Bytes old = numbered_stock(300);
    const std::string title = "t" + std::to_string(index + 1);
    return {name,
            {{"book", old}},
            [title](const ChangeRun& run) {
                return unexpected_end(
                    run_program_in(run.shop, kToMenu + "4\n" + title + "\n\nnew by 3\nn\n"), 0,
                    "Modify");
            },
            {{"book", {old, with_record(old, index, record_bytes("new", "by", 3))}}}};
}

// A Buy as a clerk makes it: the program, one record, then "no" at the question.
inline std::string buy_once(const ChangeRun& run) {
    return unexpected_end(run_program_in(run.shop, kToMenu + kBuyKeys + " n\n"), 0, "Buy");
}

// Three Buys in a row in one program, each marked as reported the moment the program waits
// for the key after it: its record is stored and the screen shows it.
inline std::string buy_three_times(const ChangeRun& run) {
    WaitingProgram program(run.shop, run.inputs / "screens", run.inputs / "program.out");
    std::string keys = kToMenu;
    for (int buy = 1; buy <= 3; ++buy) {
        keys += "1\nb" + std::to_string(buy) + " by " + std::to_string(buy) + "\n";
        if (!program.send(keys) || !program.wait_until_waiting()) {
            return "Buy " + std::to_string(buy) + " never came to its wait";
        }
        if (const std::string screen = program.screen_text();
            screen.find("not saved") != std::string::npos ||
            screen.find("not yet safe") != std::string::npos) {
            return "Buy " + std::to_string(buy) + " showed: " + screen;
        }
        if (std::string failure = run.reported(buy); !failure.empty()) {
            return failure;
        }
        keys = " y\n";
    }
    if (!program.send(" n\n")) {
        return "the last answer was not taken";
    }
    const int status = program.finish();
    return status == 0 ? "" : "the three Buys ended with status " + std::to_string(status);
}

inline std::string tool_run(const ChangeRun& run, const std::vector<std::string>& arguments,
                            int expected, const std::map<std::string, std::string>& env = {}) {
    const RunResult result = run_stock_with(run.shop, arguments, env);
    if (result.status != expected) {
        return "bookshop-stock " + arguments.front() + " ended with status " +
               std::to_string(result.status) + ": " + result.err;
    }
    return "";
}

// A stock of 300 whose 13th record (across a 512-byte sector) and 98th (across 4 KiB) have
// titles of 20 bytes with no zero byte: repair cuts them to 19.
inline BlockChange repair_case() {
    Bytes old = numbered_stock(300);
    Bytes mended = old;
    for (const std::size_t index : {12U, 97U}) {
        const std::string title = "unended" + std::to_string(index + 1) + "xxxxxxxxxxxxxxxxxxxx";
        old = with_record(old, index, raw_record(title.substr(0, 20), "au", 7));
        mended = with_record(mended, index, record_bytes(title.substr(0, 19), "au", 7));
    }
    return {"Repair",
            {{"book", old}},
            [](const ChangeRun& run) { return tool_run(run, {"repair"}, 0); },
            {{"book", {old, mended}}},
            false};
}

inline std::vector<BlockChange> block_changes() {
    const Bytes bought_onto = numbered_stock(292);  // the next record crosses 12,288
    const Bytes three_onto = numbered_stock(291);   // the second of three crosses it
    const Bytes stock = numbered_stock(300);
    std::vector<std::string> rows;
    std::vector<std::string> replacing_rows;
    Bytes replacement;
    for (int i = 1; i <= 300; ++i) {
        rows.push_back("t" + std::to_string(i) + ",au," + std::to_string(i));
        replacing_rows.push_back("r" + std::to_string(i) + ",by," + std::to_string(i));
        replacement = appended(
            replacement, record_bytes("r" + std::to_string(i), "by", static_cast<std::int16_t>(i)));
    }
    std::vector<std::string> edited = rows;
    edited[97] = "t98,au,5";
    Bytes edited_stock = with_record(stock, 97, record_bytes("t98", "au", 5));
    const Bytes new_record = record_bytes("new", "by", 3);
    Bytes three_steps[4] = {three_onto};
    for (int buy = 1; buy <= 3; ++buy) {
        three_steps[buy] =
            appended(three_steps[buy - 1],
                     record_bytes("b" + std::to_string(buy), "by", static_cast<std::int16_t>(buy)));
    }
    const auto import_csv = [](const std::string& csv, bool replace) {
        return [csv, replace](const ChangeRun& run) {
            const std::filesystem::path input = run.inputs / "in.csv";
            write_bytes(input, bytes_of_text(csv));
            std::vector<std::string> arguments = {"import", input.string()};
            if (replace) {
                arguments.insert(arguments.begin() + 1, "--replace");
            }
            return tool_run(run, arguments, 0);
        };
    };
    return {
        {"Buy",
         {{"book", bought_onto}},
         buy_once,
         {{"book", {bought_onto, appended(bought_onto, new_record)}}}},
        {"FirstBuy", {}, buy_once, {{"book", {std::nullopt, Bytes{}, new_record}}}},
        {"ThreeBuys",
         {{"book", three_onto}},
         buy_three_times,
         {{"book", {three_steps[0], three_steps[1], three_steps[2], three_steps[3]}}},
         true,
         {"book"},
         true},
        modify_case("ModifyAcrossBlocks", 97),   // bytes 4,074 to 4,115
        modify_case("ModifyAcrossSectors", 12),  // bytes 504 to 545
        {"Delete",
         {{"book", stock}},
         [](const ChangeRun& run) {
             return unexpected_end(run_program_in(run.shop, kToMenu + "5\nt98\n " + kLeave), 1,
                                   "Delete");
         },
         {{"book", {stock, without_record(stock, 97)}}}},
        {"Import",
         {{"book", bought_onto}},
         import_csv(csv_of({"new,by,3"}), false),
         {{"book", {bought_onto, appended(bought_onto, new_record)}}}},
        {"ImportReplace",
         {{"book", bought_onto}},
         import_csv(csv_of(replacing_rows), true),
         {{"book", {bought_onto, replacement}}}},
        repair_case(),
        {"Edit",
         {{"book", stock}},
         [](const ChangeRun& run) {
             return tool_run(
                 run, {"edit"}, 0,
                 {{"TMPDIR", run.inputs.string()}, {"VISUAL", "sed -i s/^t98,au,98/t98,au,5/"}});
         },
         {{"book", {stock, edited_stock}}}},
        {"Export",
         {{"book", stock}, {"out.csv", bytes_of_text("old")}},
         [](const ChangeRun& run) { return tool_run(run, {"export", "--output", "out.csv"}, 0); },
         {{"book", {stock}}, {"out.csv", {bytes_of_text("old"), bytes_of_text(csv_of(rows))}}},
         true,
         {"book", "out.csv"}},
    };
}

}  // namespace bookshop::testing
