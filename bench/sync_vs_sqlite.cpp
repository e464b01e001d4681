// What making a sale durable costs: Buy's and Modify's record writes on a 1,000,000-record
// stock, flushed to the disk under the lock, beside the same writes unflushed and beside one
// INSERT into an SQLite table with PRAGMA synchronous=FULL, on the same disk (TMPDIR).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "records/book.h"
#include "records/record_writes.h"
#include "records/stock_lock.h"

namespace bookshop {
namespace {

constexpr std::int64_t kRecords = 1'000'000;
constexpr std::int64_t kLastRecord = (kRecords - 1) * static_cast<std::int64_t>(kBookSize);

book numbered(std::int64_t number) {
    book record;
    set_field(record.name, "title" + std::to_string(number));
    set_field(record.author, "author");
    record.a = static_cast<std::int16_t>(number);
    return record;
}

// A folder for the whole run, removed at its end.
const std::filesystem::path& folder() {
    static const std::filesystem::path path = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "bookshop-sync-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        return std::filesystem::path(pattern);
    }();
    return path;
}

const std::string& stock_path() {
    static const std::string path = [] {
        const std::string stock = (folder() / "book").string();
        std::vector<std::uint8_t> bytes;
        bytes.reserve(static_cast<std::size_t>(kRecords) * kBookSize);
        for (std::int64_t i = 0; i < kRecords; ++i) {
            const BookBytes record = to_bytes(numbered(i));
            bytes.insert(bytes.end(), record.begin(), record.end());
        }
        const int fd = ::open(stock.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0 ||
            ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
            ::fsync(fd) != 0) {
            std::abort();
        }
        ::close(fd);
        return stock;
    }();
    return path;
}

void cut_back(const std::string& path) {
    if (::truncate(path.c_str(), kRecords * static_cast<std::int64_t>(kBookSize)) != 0) {
        std::abort();
    }
}

// Buy as the program makes it: lock, append, fdatasync.
void buy_synced(benchmark::State& state) {
    const std::string& path = stock_path();
    const book record = numbered(7);
    for (auto _ : state) {
        StockLock lock;
        if (lock.acquire(path, WhenAbsent::fail) || append_record(lock, record)) {
            state.SkipWithError("Buy failed");
        }
        lock.release();
        state.PauseTiming();
        cut_back(path);
        state.ResumeTiming();
    }
}

// The same append without the flush, as Buy was before.
void buy_unsynced(benchmark::State& state) {
    const std::string& path = stock_path();
    const BookBytes bytes = to_bytes(numbered(7));
    for (auto _ : state) {
        StockLock lock;
        if (lock.acquire(path, WhenAbsent::fail) ||
            ::pwrite(lock.descriptor(), bytes.data(), bytes.size(), kRecords * 42) != 42) {
            state.SkipWithError("write failed");
        }
        lock.release();
        state.PauseTiming();
        cut_back(path);
        state.ResumeTiming();
    }
}

// Modify of the last record, which is still where it was shown.
void modify_synced(benchmark::State& state) {
    const std::string& path = stock_path();
    const book record = numbered(kRecords - 1);
    const BookBytes shown = to_bytes(record);
    for (auto _ : state) {
        StockLock lock;
        if (lock.acquire(path, WhenAbsent::fail) ||
            overwrite_record(lock, kLastRecord, shown, record)) {
            state.SkipWithError("Modify failed");
        }
    }
}

void modify_unsynced(benchmark::State& state) {
    const std::string& path = stock_path();
    const BookBytes bytes = to_bytes(numbered(kRecords - 1));
    for (auto _ : state) {
        StockLock lock;
        if (lock.acquire(path, WhenAbsent::fail) ||
            ::pwrite(lock.descriptor(), bytes.data(), bytes.size(), kLastRecord) != 42) {
            state.SkipWithError("write failed");
        }
    }
}

// One sale as a database keeps it: an INSERT of the record's three fields, its own
// transaction, synchronous=FULL (the journal and the table on the disk before it returns).
void sqlite_insert_full(benchmark::State& state) {
    sqlite3* db = nullptr;
    const std::string path = (folder() / "stock.db").string();
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK ||
        sqlite3_exec(db,
                     "PRAGMA synchronous=FULL;"
                     "CREATE TABLE IF NOT EXISTS book (title TEXT, author TEXT, copies INTEGER);",
                     nullptr, nullptr, nullptr) != SQLITE_OK) {
        state.SkipWithError("no database");
        return;
    }
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO book VALUES ('title7', 'author', 7)", -1, &insert,
                       nullptr);
    for (auto _ : state) {
        if (sqlite3_step(insert) != SQLITE_DONE) {
            state.SkipWithError("INSERT failed");
        }
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
}

BENCHMARK(buy_unsynced)->Unit(benchmark::kMicrosecond);
BENCHMARK(buy_synced)->Unit(benchmark::kMicrosecond);
BENCHMARK(modify_unsynced)->Unit(benchmark::kMicrosecond);
BENCHMARK(modify_synced)->Unit(benchmark::kMicrosecond);
BENCHMARK(sqlite_insert_full)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bookshop

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(bookshop::folder());
    return 0;
}
