// The changes of the stock and its files, as a table for the tests that stop them part-way
// (a power cut, a kill): each change's starting folder, the change itself, and the file it
// changes as it was and as it is to be; and the judgement of a folder that a stopped change
// left: the whole old or the whole new file, read by the tool, and nothing left beside it
// once the next change has run.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "records/book.h"
#include "records/record_writes.h"
#include "records/stock_lock.h"
#include "records/title_removal.h"
#include "stock_tool/check.h"
#include "stock_tool/edit.h"
#include "stock_tool/export.h"
#include "stock_tool/import.h"
#include "stock_tool/list.h"
#include "stock_tool/repair.h"
#include "tests/stock_tool/stock_command.h"
#include "tests/support/power_cut.h"
#include "tests/support/program_run.h"
#include "tests/support/stock_bytes.h"

namespace bookshop::testing {

// Standard output sent nowhere for one scope: what the tool prints of the folders it opens
// is not looked at. (GoogleTest prints there too: nothing is checked inside.)
class QuietOutput {
  public:
    QuietOutput() {
        std::fflush(stdout);
        saved_ = ::dup(1);
        const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        ::dup2(quiet, 1);
        ::close(quiet);
    }
    ~QuietOutput() {
        std::fflush(stdout);
        ::dup2(saved_, 1);
        ::close(saved_);
    }
    QuietOutput(const QuietOutput&) = delete;
    QuietOutput& operator=(const QuietOutput&) = delete;

  private:
    int saved_ = -1;
};

inline std::vector<std::string> sorted_names_in(const std::filesystem::path& folder) {
    std::vector<std::string> names = names_in(folder);
    std::sort(names.begin(), names.end());
    return names;
}

struct ChangeCase {
    std::string name;
    FolderState start;
    std::function<void(const std::filesystem::path& folder)> run;
    std::string changed = "book";  // the file the change is to
    Bytes old_bytes;
    Bytes new_bytes;
    bool old_stock_healthy = true;  // false where the change is to mend it
};

inline book record_of(const std::string& title, const std::string& author, std::int16_t copies) {
    book record;
    set_field(record.name, title);
    set_field(record.author, author);
    record.a = copies;
    return record;
}

inline std::string stock_in(const std::filesystem::path& folder) {
    return (folder / "book").string();
}

// The CSV file that the imports read, written into the inputs' folder by change_case().
inline constexpr std::string_view kImportedCsv = "title,author,copies\nef,gh,2\n";

// Every change, its inputs (the CSV to import, the editor's folder) kept in `inputs`,
// outside the stock's folder. Nothing is written here: change_case() writes the inputs.
inline std::vector<ChangeCase> change_cases(const std::filesystem::path& inputs) {
    namespace fs = std::filesystem;
    const Bytes old_stock = stock_of({record_bytes("ab", "cd", 1), record_bytes("x", "yz", 2)});
    const std::string input = (inputs / "in.csv").string();
    const Bytes added = record_bytes("ef", "gh", 2);
    BookBytes shown{};
    std::copy(old_stock.begin() + kBookSize, old_stock.end(), shown.begin());
    const Bytes unended = stock_of({raw_record(std::string(20, 'a'), "cd", 1)});
    const std::string exported = "title,author,copies\r\nab,cd,1\r\nx,yz,2\r\n";
    const auto import_into = [input](bool replace) {
        return [input, replace](const fs::path& folder) {
            static_cast<void>(stock_tool::import_csv(stock_in(folder), input, replace));
        };
    };
    return {
        {"Buy",
         {{"book", old_stock}},
         [](const fs::path& folder) {
             static_cast<void>(
                 write_under_lock(stock_in(folder), WhenAbsent::fail, [](const StockLock& lock) {
                     return append_record(lock, record_of("new", "by", 3));
                 }));
         },
         "book",
         old_stock,
         stock_of({old_stock, record_bytes("new", "by", 3)})},
        {"Modify",
         {{"book", old_stock}},
         [shown](const fs::path& folder) {
             static_cast<void>(
                 write_under_lock(stock_in(folder), WhenAbsent::fail, [&](const StockLock& lock) {
                     return overwrite_record(lock, kBookSize, shown, record_of("new", "by", 3));
                 }));
         },
         "book",
         old_stock,
         stock_of({record_bytes("ab", "cd", 1), record_bytes("new", "by", 3)})},
        {"Delete",
         {{"book", old_stock}},
         [](const fs::path& folder) {
             book buffer;
             static_cast<void>(remove_title(folder.string(), "x", buffer));
         },
         "book",
         old_stock,
         stock_of({record_bytes("ab", "cd", 1)})},
        {"Import",
         {{"book", old_stock}},
         import_into(false),
         "book",
         old_stock,
         stock_of({old_stock, added})},
        {"ImportReplace", {{"book", old_stock}}, import_into(true), "book", old_stock, added},
        {"Repair",
         {{"book", unended}},
         [](const fs::path& folder) {
             static_cast<void>(stock_tool::repair_stock(stock_in(folder), false));
         },
         "book",
         unended,
         record_bytes(std::string(19, 'a'), "cd", 1),
         false},
        {"Edit",
         {{"book", old_stock}},
         [inputs](const fs::path& folder) {
             ::setenv("TMPDIR", inputs.c_str(), 1);
             ::setenv("VISUAL", "sed -i s/x,yz,2/x,yz,5/", 1);
             static_cast<void>(stock_tool::edit_stock(stock_in(folder)));
             ::unsetenv("VISUAL");
             ::unsetenv("TMPDIR");
         },
         "book",
         old_stock,
         stock_of({record_bytes("ab", "cd", 1), record_bytes("x", "yz", 5)})},
        {"Export",
         {{"book", old_stock}, {"out.csv", {'o', 'l', 'd'}}},
         [](const fs::path& folder) {
             const QuietOutput quiet;
             static_cast<void>(stock_tool::export_stock(
                 stock_in(folder), stock_tool::ExportFormat::csv, (folder / "out.csv").string()));
         },
         "out.csv",
         {'o', 'l', 'd'},
         Bytes(exported.begin(), exported.end())},
    };
}

// The names of change_cases(), in order, for the tests' parameters.
inline std::vector<std::string> change_names() {
    std::vector<std::string> names;
    for (const ChangeCase& each : change_cases({})) {
        names.push_back(each.name);
    }
    return names;
}

// The change `name`, its inputs written into `inputs`.
inline ChangeCase change_case(const std::string& name, const std::filesystem::path& inputs) {
    write_bytes(inputs / "in.csv", Bytes(kImportedCsv.begin(), kImportedCsv.end()));
    for (ChangeCase& each : change_cases(inputs)) {
        if (each.name == name) {
            return each;
        }
    }
    ADD_FAILURE() << "no change " << name;
    return {};
}

// What a stopped change left in `folder`: the changed file whole as it was or as it is to be
// (the stock untouched by an export), check and list read the stock, and the next change (a
// Delete that matches nothing; for an export, the export again) leaves nothing beside the
// stock and its files, and the stock as it was.
inline void judge_stopped_change(const ChangeCase& each, const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    const std::string stock = stock_in(folder);
    const auto bytes_of = [](const fs::path& path) {
        return fs::exists(path) ? read_bytes(path) : Bytes{};
    };
    const Bytes found = bytes_of(folder / each.changed);
    EXPECT_TRUE(found == each.old_bytes || found == each.new_bytes)
        << each.changed << " is neither the old nor the new one: " << found.size() << " bytes";
    const Bytes found_stock = bytes_of(folder / "book");
    if (each.changed != "book") {
        EXPECT_EQ(found_stock, each.start.at("book"));
    }
    int checked = 0;
    int listed = 0;
    {
        const QuietOutput quiet;
        checked = stock_tool::check_stock(stock);
        listed = stock_tool::list_stock(stock);
    }
    if (found == each.new_bytes || each.old_stock_healthy) {
        EXPECT_EQ(checked, 0) << "check finds fault with the stock";
    }
    EXPECT_EQ(listed, 0);
    if (each.changed == "book") {
        book buffer;
        const TitleRemoval next = remove_title(folder.string(), "none-such", buffer);
        EXPECT_FALSE(next.error.error) << next.error.error.message();
    } else {
        each.run(folder);
        EXPECT_EQ(bytes_of(folder / each.changed), each.new_bytes);
    }
    std::vector<std::string> expected;
    for (const auto& [name, bytes] : each.start) {
        expected.push_back(name);
    }
    EXPECT_EQ(sorted_names_in(folder), expected) << "left beside the stock after the next change";
    EXPECT_EQ(bytes_of(folder / "book"), found_stock);
}

}  // namespace bookshop::testing
