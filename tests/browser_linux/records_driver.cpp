// The program's stock operations, on chosen stocks and on random ones, run through records/
// as the program runs them, in whichever build this is: the browser build runs it under node
// on the browser's own file system (Emscripten's, in memory), the Linux build on the disk.
// Each build prints the same report when the door (records/file_system.h) and the library
// beneath it behave alike; compare_builds.py runs both and compares the reports byte for byte.
//
// Usage: records_driver SEED CASES
// Runs the chosen cases, then CASES random ones made from SEED, each in a folder of its own
// under the temporary folder, and prints for each operation what it found or did, then the
// names in the folder and every byte of the stock.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "records/book.h"
#include "records/file_system.h"
#include "records/record_writes.h"
#include "records/stock_errors.h"
#include "records/stock_file.h"
#include "records/stock_lock.h"
#include "records/title_match.h"
#include "records/title_removal.h"
#include "tests/support/file_call_seam.h"
#include "tests/support/stock_bytes.h"

namespace bookshop {
namespace {

using Bytes = std::vector<std::uint8_t>;

enum class Kind {
    show_all,             // every whole record, as Show all reads them
    check,                // every record with the title, as Check availability finds them
    buy,                  // the record added
    modify,               // the first record with the title replaced by the record
    modify_after_delete,  // the same, with a Delete of `other` between its read and its write
    remove,               // every record with the title deleted
};

struct Operation {
    Kind kind = Kind::show_all;
    std::string title;
    Bytes record;       // Buy's and Modify's new record
    std::string other;  // the title deleted in the middle of a Modify
};

struct Case {
    std::string what;
    bool stock_present = true;
    Bytes stock;
    std::vector<Operation> operations;
    // Every read and write the seam lets through is cut short at random: the door must
    // carry on where each stopped.
    bool short_transfers = false;
};

// --- The report --------------------------------------------------------------------------

std::uint64_t fnv1a(const std::uint8_t* bytes, std::size_t count, std::uint64_t hash) {
    for (std::size_t i = 0; i < count; ++i) {
        hash = (hash ^ bytes[i]) * 0x100000001b3ULL;
    }
    return hash;
}

constexpr std::uint64_t kFnvStart = 0xcbf29ce484222325ULL;

std::string hex(const std::uint8_t* bytes, std::size_t count) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * count);
    for (std::size_t i = 0; i < count; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return text;
}

// The error's step and reason in words that both builds give alike: the stock's own codes
// and the portable conditions, never the platform's errno numbers.
std::string said(const StockError& failure) {
    if (!failure) {
        return "done";
    }
    return "step " + std::to_string(static_cast<int>(failure.step)) + ", " +
           failure.error.category().name() + ": " +
           failure.error.default_error_condition().message();
}

std::string said(const std::error_code& error) {
    return error ? std::string(error.category().name()) + ": " +
                       error.default_error_condition().message()
                 : "end";
}

void print_folder_and_stock(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    std::string listing;
    for (const std::string& name : names) {
        listing += " " + name;
    }
    std::printf("  folder:%s\n", listing.c_str());

    Bytes stock;
    if (std::FILE* file = std::fopen((folder / kStockFileName).c_str(), "rb")) {
        std::uint8_t chunk[4096];
        for (std::size_t got = 0; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
            stock.insert(stock.end(), chunk, chunk + got);
        }
        std::fclose(file);
    }
    std::printf("  stock: %zu bytes\n", stock.size());
    for (std::size_t at = 0; at < stock.size(); at += kBookSize) {
        const std::size_t count = std::min(kBookSize, stock.size() - at);
        std::printf("  %s\n", hex(stock.data() + at, count).c_str());
    }
}

// --- The operations, as the program makes them -------------------------------------------

book decoded(const Bytes& bytes) {
    return from_bytes(std::span<const std::uint8_t, kBookSize>(bytes.data(), kBookSize));
}

void show_all(const std::string& stock_path) {
    StockFile stock;
    if (!stock.open(stock_path, OpenMode::read_write_append)) {
        static_cast<void>(stock.open(stock_path, OpenMode::read_only));
    }
    static_cast<void>(stock.seek(0));
    long long count = 0;
    std::uint64_t hash = kFnvStart;
    book record;
    while (stock.read(record)) {
        const BookBytes bytes = exact_bytes(record);
        hash = fnv1a(bytes.data(), bytes.size(), hash);
        ++count;
    }
    std::printf("  show all: %lld records, fnv %016llx, %s\n", count,
                static_cast<unsigned long long>(hash), said(stock.last_error()).c_str());
    static_cast<void>(stock.close());
}

void check(const std::string& stock_path, const std::string& title) {
    StockFile stock;
    static_cast<void>(stock.open(stock_path, OpenMode::read_only));
    const TitleMatch wanted(title);
    long long count = 0;
    std::uint64_t hash = kFnvStart;
    book record;
    while (stock.read_matching(wanted, record)) {
        const BookBytes bytes = exact_bytes(record);
        const std::int64_t at = stock.tell();
        hash = fnv1a(bytes.data(), bytes.size(), hash);
        hash = fnv1a(reinterpret_cast<const std::uint8_t*>(&at), sizeof at, hash);
        ++count;
    }
    std::printf("  check \"%s\": %lld found, fnv %016llx, %s\n", title.c_str(), count,
                static_cast<unsigned long long>(hash), said(stock.last_error()).c_str());
    static_cast<void>(stock.close());
}

void buy(const std::string& stock_path, const Bytes& record) {
    const book bought = decoded(record);
    const StockError failure =
        write_under_lock(stock_path, WhenAbsent::create, [&](const StockLock& lock) {
            return append_record(lock, bought);
        }).error;
    std::printf("  buy %s: %s\n", hex(record.data(), record.size()).c_str(), said(failure).c_str());
}

void remove(const std::string& folder, const std::string& title) {
    book buffer;
    const TitleRemoval removal = remove_title(folder, title, buffer);
    std::printf("  delete \"%s\": copied %lld, dropped %lld, %s, leftovers %zu\n", title.c_str(),
                removal.records_copied, removal.records_dropped, said(removal.error).c_str(),
                removal.leftovers_set_aside.size());
}

// Modify: the first record with the title is read, then overwritten under the lock (found
// again there if it moved, as after a Delete between the two).
void modify(const std::string& folder, const std::string& stock_path, const Operation& operation) {
    StockFile stock;
    static_cast<void>(stock.open(stock_path, OpenMode::read_only));
    book found;
    if (!stock.read_matching(TitleMatch(operation.title), found)) {
        std::printf("  modify \"%s\": none, %s\n", operation.title.c_str(),
                    said(stock.last_error()).c_str());
        return;
    }
    const BookBytes shown = exact_bytes(found);
    const std::int64_t position = stock.tell() - static_cast<std::int64_t>(kBookSize);
    static_cast<void>(stock.close());
    if (operation.kind == Kind::modify_after_delete) {
        remove(folder, operation.other);
    }
    const book replacement = decoded(operation.record);
    const StockError failure =
        write_under_lock(stock_path, WhenAbsent::fail, [&](const StockLock& lock) {
            return overwrite_record(lock, position, shown, replacement);
        }).error;
    std::printf("  modify \"%s\" at %lld to %s: %s\n", operation.title.c_str(),
                static_cast<long long>(position),
                hex(operation.record.data(), operation.record.size()).c_str(),
                said(failure).c_str());
}

void run(const std::string& folder, const Operation& operation) {
    const std::string stock_path = folder + "/" + kStockFileName;
    switch (operation.kind) {
        case Kind::show_all:
            show_all(stock_path);
            break;
        case Kind::check:
            check(stock_path, operation.title);
            break;
        case Kind::buy:
            buy(stock_path, operation.record);
            break;
        case Kind::modify:
        case Kind::modify_after_delete:
            modify(folder, stock_path, operation);
            break;
        case Kind::remove:
            remove(folder, operation.title);
            break;
    }
}

// --- Making stocks and operations --------------------------------------------------------

Bytes stock_of(const std::vector<std::string_view>& titles) {
    Bytes stock;
    std::int16_t copies = 0;
    for (const std::string_view title : titles) {
        const Bytes record = testing::record_bytes(title, "au", ++copies);
        stock.insert(stock.end(), record.begin(), record.end());
    }
    return stock;
}

// `count` records, every `every`th one (from the first) titled `title`, the others "B".
Bytes every_nth(int count, int every, std::string_view title) {
    std::vector<std::string_view> titles;
    for (int i = 0; i < count; ++i) {
        titles.push_back(i % every == 0 ? title : "B");
    }
    return stock_of(titles);
}

Operation removal(std::string title) {
    return {Kind::remove, std::move(title), {}, {}};
}

Operation shown() {
    return {Kind::show_all, {}, {}, {}};
}

std::vector<Case> chosen_cases() {
    const Bytes bee_ant_cat = stock_of({"Bee", "Ant", "Cat"});
    Bytes with_fragment = stock_of({"Bee", "Ant", "Cat"});
    with_fragment.insert(with_fragment.end(), {'D', 'o', 'g'});
    return {
        {"Bee Ant Cat, Delete Ant", true, bee_ant_cat, {removal("Ant"), shown()}, false},
        {"Bee Ant Cat Dog Ant Eel, Delete Ant",
         true,
         stock_of({"Bee", "Ant", "Cat", "Dog", "Ant", "Eel"}),
         {removal("Ant"), shown()},
         false},
        {"8,000 records, every other one A, Delete A",
         true,
         every_nth(8000, 2, "A"),
         {removal("A"), shown()},
         false},
        {"the first and the last deleted",
         true,
         stock_of({"A", "B", "C", "D", "A"}),
         {removal("A")},
         false},
        {"runs of several copied and dropped",
         true,
         stock_of({"A", "A", "B", "B", "B", "A", "C", "C", "A", "A", "A", "D"}),
         {removal("A")},
         false},
        {"every record deleted", true, stock_of({"A", "A", "A"}), {removal("A")}, false},
        {"nothing matches", true, bee_ant_cat, {removal("Zed")}, false},
        {"Modify of a record between others",
         true,
         bee_ant_cat,
         {{Kind::modify, "Ant", testing::record_bytes("Ann", "new", 9), {}}, shown()},
         false},
        {"Buy after a Delete",
         true,
         bee_ant_cat,
         {removal("Ant"), {Kind::buy, {}, testing::record_bytes("Dog", "dd", 4), {}}, shown()},
         false},
        {"Buy onto a cut record",
         true,
         with_fragment,
         {{Kind::buy, {}, testing::record_bytes("Eel", "ee", 5), {}}},
         false},
        {"Delete on a cut record", true, with_fragment, {removal("Ant")}, false},
        {"Modify after a Delete moved the record",
         true,
         stock_of({"A", "B", "Ant", "C"}),
         {{Kind::modify_after_delete, "Ant", testing::record_bytes("Ann", "x", 1), "B"}},
         false},
        {"a stock over the read buffer, every seventh deleted",
         true,
         every_nth(20000, 7, "A"),
         {removal("A"), {Kind::check, "B", {}, {}}},
         false},
        {"Delete with every transfer cut short",
         true,
         every_nth(3000, 3, "A"),
         {removal("A"), shown()},
         true},
        {"Delete and Buy with no stock",
         false,
         {},
         {removal("A"), {Kind::buy, {}, testing::record_bytes("Bee", "b", 2), {}}},
         false},
    };
}

// Random stocks and operations, the same in either build: the generator's numbers are
// defined by the language, and every choice is made from them here.
class RandomCases {
  public:
    explicit RandomCases(std::uint64_t seed) : numbers_(seed) {}

    Case next(int number) {
        Case made;
        made.what = "random case " + std::to_string(number);
        made.stock_present = below(20) != 0;
        // Mostly a few records; now and then more than a read buffer holds.
        const std::size_t records = below(25) == 0 ? 6200 + below(2000) : below(40);
        const bool garbage = below(4) == 0;
        for (std::size_t i = 0; made.stock_present && i < records; ++i) {
            const Bytes record = random_record(garbage);
            made.stock.insert(made.stock.end(), record.begin(), record.end());
        }
        if (made.stock_present && below(6) == 0) {
            for (std::size_t i = 1 + below(kBookSize - 1); i > 0; --i) {
                made.stock.push_back(static_cast<std::uint8_t>(below(256)));
            }
        }
        made.short_transfers = below(3) == 0;
        for (std::size_t i = 1 + below(6); i > 0; --i) {
            made.operations.push_back(random_operation());
        }
        return made;
    }

    std::size_t below(std::size_t bound) { return static_cast<std::size_t>(numbers_() % bound); }

  private:
    std::string title() {
        static const std::vector<std::string> kTitles = {
            "A", "B", "Ant", "Bee", "Cat", "Nineteen_letters_ab", "Twenty_letters_abcde"};
        return kTitles[below(kTitles.size())];
    }

    // A record with one of a few titles, some of them the whole field with no zero byte, and
    // with `garbage`, bytes after the fields' zero bytes that must be copied as they are.
    Bytes random_record(bool garbage) {
        const std::string name = title();
        const std::string_view author = below(2) == 0 ? "au" : "Writer";
        Bytes record = testing::record_bytes(name, author, static_cast<std::int16_t>(below(65536)));
        std::copy_n(name.begin(), std::min(name.size(), kFieldSize), record.begin());
        for (std::size_t at = 0; garbage && at < 2 * kFieldSize; ++at) {
            const std::size_t text = at < kFieldSize ? name.size() : author.size();
            if (at % kFieldSize > text && below(3) == 0) {
                record[at] = static_cast<std::uint8_t>(1 + below(255));
            }
        }
        return record;
    }

    Operation random_operation() {
        const std::size_t roll = below(20);
        Operation made;
        made.title = below(15) == 0 ? "Zed" : title();
        made.record = random_record(false);
        if (roll < 7) {
            made.kind = Kind::remove;
        } else if (roll < 11) {
            made.kind = Kind::modify;
        } else if (roll < 13) {
            made.kind = Kind::modify_after_delete;
            made.other = title();
        } else if (roll < 16) {
            made.kind = Kind::buy;
        } else if (roll < 18) {
            made.kind = Kind::show_all;
        } else {
            made.kind = Kind::check;
        }
        return made;
    }

    std::mt19937_64 numbers_;
};

void run_case(const Case& test_case, const std::filesystem::path& folder, RandomCases& cuts) {
    std::filesystem::create_directory(folder);
    if (test_case.stock_present) {
        std::FILE* file = std::fopen((folder / kStockFileName).c_str(), "wb");
        if (!test_case.stock.empty()) {
            std::fwrite(test_case.stock.data(), 1, test_case.stock.size(), file);
        }
        std::fclose(file);
    }
    std::printf("%s: %zu bytes%s\n", test_case.what.c_str(), test_case.stock.size(),
                test_case.short_transfers ? ", transfers cut short" : "");
    std::optional<testing::ScopedSeam> cut_short;
    if (test_case.short_transfers) {
        cut_short.emplace([&](FileCall call, int, std::string_view) {
            const bool transfer = testing::is_read(call) || testing::is_write(call);
            return testing::SeamAnswer{0, transfer ? 1 + cuts.below(3 * kBookSize) : SIZE_MAX};
        });
    }
    for (const Operation& operation : test_case.operations) {
        run(folder.string(), operation);
    }
    cut_short.reset();
    print_folder_and_stock(folder);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace bookshop

int main(int argc, char** argv) {
    using namespace bookshop;
    if (argc != 3) {
        std::fprintf(stderr, "usage: records_driver SEED CASES\n");
        return 2;
    }
    const std::uint64_t seed = std::strtoull(argv[1], nullptr, 10);
    const int random_cases = std::atoi(argv[2]);
    std::string scratch = (std::filesystem::temp_directory_path() / "records-driver-XXXXXX");
    if (::mkdtemp(scratch.data()) == nullptr) {
        std::perror("records_driver: mkdtemp");
        return 1;
    }
    RandomCases random(seed);
    // The cuts have their own numbers: a build that makes more calls must not change the
    // cases that follow.
    RandomCases cuts(seed + 1);
    int number = 0;
    for (const Case& test_case : chosen_cases()) {
        run_case(test_case, std::filesystem::path(scratch) / std::to_string(++number), cuts);
    }
    for (int i = 1; i <= random_cases; ++i) {
        run_case(random.next(i), std::filesystem::path(scratch) / std::to_string(++number), cuts);
    }
    std::filesystem::remove_all(scratch);
    return 0;
}
