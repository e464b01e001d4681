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
    // Whether the change adds its record at the stock's end (Buy): a cut may then leave a
    // piece of it there, a cut record that no scan shows and the next change drops.
    bool appends = false;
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

// The stocks of the changes: several 4 KiB blocks, with the record each change is about
// across a boundary. The 98th record (t98) starts at byte 4,074 and ends past 4,096, the end
// of a block and of a sector; the 13th (t13) lies across the end of the first sector, at
// 512; 390 records end at byte 16,380, so one more lies across the fourth block's end.
inline constexpr int kStockRecords = 390;
inline constexpr std::size_t kAcrossABlock = 97;   // t98, bytes 4,074 to 4,115
inline constexpr std::size_t kAcrossASector = 12;  // t13, bytes 504 to 545

// `stock` with its record number `index` (from 0) replaced by `record`.
inline Bytes with_record(Bytes stock, std::size_t index, const Bytes& record) {
    std::copy(record.begin(), record.end(),
              stock.begin() + static_cast<std::ptrdiff_t>(index * kBookSize));
    return stock;
}

inline BookBytes record_at(const Bytes& stock, std::size_t index) {
    BookBytes record{};
    std::copy_n(stock.begin() + static_cast<std::ptrdiff_t>(index * kBookSize), kBookSize,
                record.begin());
    return record;
}

// `stock` as CSV, as export writes it: its records are numbered_stock's, plain words.
inline std::string csv_of_numbered(int count) {
    std::string csv = "title,author,copies\r\n";
    for (int i = 1; i <= count; ++i) {
        csv += "t" + std::to_string(i) + ",au," + std::to_string(i) + "\r\n";
    }
    return csv;
}

// The CSV file that the imports read, written into the inputs' folder by change_case().
inline constexpr std::string_view kImportedCsv = "title,author,copies\nef,gh,2\n";

// The CSV file import --replace reads: 200 rows, a stock of several blocks of its own.
inline std::string replacing_csv() {
    std::string csv = "title,author,copies\n";
    for (int i = 1; i <= 200; ++i) {
        csv += "r" + std::to_string(i) + ",gh," + std::to_string(i) + "\n";
    }
    return csv;
}

// Every change, its inputs (the CSV to import, the editor's folder) kept in `inputs`,
// outside the stock's folder. Nothing is written here: change_case() writes the inputs.
inline std::vector<ChangeCase> change_cases(const std::filesystem::path& inputs) {
    namespace fs = std::filesystem;
    const Bytes old_stock = numbered_stock(kStockRecords);
    const std::string input = (inputs / "in.csv").string();
    Bytes replaced;
    for (int i = 1; i <= 200; ++i) {
        const Bytes record =
            record_bytes("r" + std::to_string(i), "gh", static_cast<std::int16_t>(i));
        replaced.insert(replaced.end(), record.begin(), record.end());
    }
    const Bytes added = record_bytes("ef", "gh", 2);
    const Bytes unended =
        with_record(old_stock, kAcrossABlock, raw_record(std::string(20, 'a'), "cd", 1));
    const std::string exported = csv_of_numbered(kStockRecords);
    const auto import_into = [](std::string csv_file, bool replace) {
        return [csv_file, replace](const fs::path& folder) {
            static_cast<void>(stock_tool::import_csv(stock_in(folder), csv_file, replace));
        };
    };
    const auto modify = [&old_stock](std::size_t index) {
        return [index, shown = record_at(old_stock, index)](const fs::path& folder) {
            static_cast<void>(
                write_under_lock(stock_in(folder), WhenAbsent::fail, [&](const StockLock& lock) {
                    return overwrite_record(lock, static_cast<std::int64_t>(index * kBookSize),
                                            shown, record_of("new", "by", 3));
                }));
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
         stock_of({old_stock, record_bytes("new", "by", 3)}),
         true,
         true},
        {"Modify",
         {{"book", old_stock}},
         modify(kAcrossABlock),
         "book",
         old_stock,
         with_record(old_stock, kAcrossABlock, record_bytes("new", "by", 3))},
        {"ModifyAcrossASector",
         {{"book", old_stock}},
         modify(kAcrossASector),
         "book",
         old_stock,
         with_record(old_stock, kAcrossASector, record_bytes("new", "by", 3))},
        {"Delete",
         {{"book", old_stock}},
         [](const fs::path& folder) {
             book buffer;
             static_cast<void>(remove_title(folder.string(), "t98", buffer));
         },
         "book",
         old_stock,
         without(old_stock, "t98")},
        {"Import",
         {{"book", old_stock}},
         import_into(input, false),
         "book",
         old_stock,
         stock_of({old_stock, added})},
        {"ImportReplace",
         {{"book", old_stock}},
         import_into((inputs / "replacing.csv").string(), true),
         "book",
         old_stock,
         replaced},
        {"Repair",
         {{"book", unended}},
         [](const fs::path& folder) {
             static_cast<void>(stock_tool::repair_stock(stock_in(folder), false));
         },
         "book",
         unended,
         with_record(old_stock, kAcrossABlock, record_bytes(std::string(19, 'a'), "cd", 1)),
         false},
        {"Edit",
         {{"book", old_stock}},
         [inputs](const fs::path& folder) {
             ::setenv("TMPDIR", inputs.c_str(), 1);
             ::setenv("VISUAL", "sed -i s/^t98,au,98/t98,au,5/", 1);
             static_cast<void>(stock_tool::edit_stock(stock_in(folder)));
             ::unsetenv("VISUAL");
             ::unsetenv("TMPDIR");
         },
         "book",
         old_stock,
         with_record(old_stock, kAcrossABlock, record_bytes("t98", "au", 5))},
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
    const std::string replacing = replacing_csv();
    write_bytes(inputs / "replacing.csv", Bytes(replacing.begin(), replacing.end()));
    for (ChangeCase& each : change_cases(inputs)) {
        if (each.name == name) {
            return each;
        }
    }
    ADD_FAILURE() << "no change " << name;
    return {};
}

// Takes the stock's lock and gives it back, as the next change of the stock does first, so
// that the stock is judged as every program finds it.
inline void lock_as_the_next_change(const std::filesystem::path& folder) {
    if (!std::filesystem::exists(folder / "book")) {
        return;
    }
    StockLock lock;
    const std::error_code locked = lock.acquire(stock_in(folder), WhenAbsent::fail).error;
    EXPECT_FALSE(locked) << "the next change cannot take the lock: " << locked.message();
    EXPECT_FALSE(lock.release());
}

// Whether `found` is the old stock followed by a piece of the record the change appends,
// shorter than a record: a cut record, which no scan shows and the next change drops.
inline bool ends_in_a_cut_record(const ChangeCase& each, const Bytes& found) {
    return each.appends && found.size() > each.old_bytes.size() &&
           found.size() < each.new_bytes.size() &&
           std::equal(found.begin(), found.end(), each.new_bytes.begin());
}

// What a stopped change left in `folder`, once the next program to lock the stock has done
// so: the changed file whole as it was or as it is to be (for a change that appends, perhaps
// with a cut piece of its record at the end; the stock untouched by an export), check and
// list read the stock (check finding nothing but that cut record), and the next change (a
// Delete that matches nothing; for an export, the export again) leaves nothing beside the
// stock and its files, and the stock's records as they were.
inline void judge_stopped_change(const ChangeCase& each, const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    const std::string stock = stock_in(folder);
    const auto bytes_of = [](const fs::path& path) {
        return fs::exists(path) ? read_bytes(path) : Bytes{};
    };
    lock_as_the_next_change(folder);
    const Bytes found = bytes_of(folder / each.changed);
    const bool cut_record = ends_in_a_cut_record(each, found);
    EXPECT_TRUE(found == each.old_bytes || found == each.new_bytes || cut_record)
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
        EXPECT_EQ(checked, cut_record ? 1 : 0) << "check finds fault with the stock";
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
    EXPECT_EQ(bytes_of(folder / "book"), cut_record ? each.old_bytes : found_stock);
}

}  // namespace bookshop::testing
