// What the stock lock and the flush to disk add to one change: Buy's and Modify's writes as
// the program makes them (locked, flushed with fdatasync), on a 1,000,000-record stock,
// against the same writes through a plain open and pwrite, the same writes locked but not
// flushed, and one sale as a database keeps it: an SQLite INSERT with PRAGMA
// synchronous=FULL, on the same disk (TMPDIR).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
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

// The stock, made once for the whole run and removed at its end.
const std::string& stock_path() {
    static const std::string path = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "bookshop-lock-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        const std::string stock = pattern + "/book";
        std::vector<std::uint8_t> bytes;
        bytes.reserve(static_cast<std::size_t>(kRecords) * kBookSize);
        for (std::int64_t i = 0; i < kRecords; ++i) {
            const BookBytes record = to_bytes(numbered(i));
            bytes.insert(bytes.end(), record.begin(), record.end());
        }
        const int fd = ::open(stock.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0 ||
            ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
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

void buy_plain(benchmark::State& state) {
    const std::string& path = stock_path();
    const BookBytes bytes = to_bytes(numbered(7));
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        benchmark::DoNotOptimize(::write(fd, bytes.data(), bytes.size()));
        ::close(fd);
        state.PauseTiming();
        cut_back(path);
        state.ResumeTiming();
    }
}

// The lock and the write, without the flush.
void buy_unflushed(benchmark::State& state) {
    const std::string& path = stock_path();
    const BookBytes bytes = to_bytes(numbered(7));
    for (auto _ : state) {
        StockLock lock;
        if (lock.acquire(path, WhenAbsent::fail) ||
            ::pwrite(lock.descriptor(), bytes.data(), bytes.size(), kRecords * 42) != 42) {
            state.SkipWithError("write failed");
        }
        if (lock.release()) {
            state.SkipWithError("release failed");
        }
        state.PauseTiming();
        cut_back(path);
        state.ResumeTiming();
    }
}

void buy_under_the_lock(benchmark::State& state) {
    const std::string& path = stock_path();
    const book record = numbered(7);
    for (auto _ : state) {
        StockLock lock;
        if (lock.acquire(path, WhenAbsent::fail) || append_record(lock, record)) {
            state.SkipWithError("Buy failed");
        }
        if (lock.release()) {
            state.SkipWithError("Buy failed");
        }
        state.PauseTiming();
        cut_back(path);
        state.ResumeTiming();
    }
}

// Modify of the last record, which is still where it was shown.
void modify_plain(benchmark::State& state) {
    const std::string& path = stock_path();
    const BookBytes bytes = to_bytes(numbered(kRecords - 1));
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        benchmark::DoNotOptimize(::pwrite(fd, bytes.data(), bytes.size(), kLastRecord));
        ::close(fd);
    }
}

void modify_unflushed(benchmark::State& state) {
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

void modify_under_the_lock(benchmark::State& state) {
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

// One sale as a database keeps it: an INSERT of the record's three fields in a transaction
// of its own, the journal and the table on the disk before it returns.
void sqlite_insert_full(benchmark::State& state) {
    sqlite3* db = nullptr;
    const std::string path =
        (std::filesystem::path(stock_path()).parent_path() / "stock.db").string();
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK ||
        sqlite3_exec(db,
                     "PRAGMA synchronous=FULL;"
                     "CREATE TABLE IF NOT EXISTS book (title TEXT, author TEXT, copies INTEGER);",
                     nullptr, nullptr, nullptr) != SQLITE_OK) {
        state.SkipWithError("no database");
        return;
    }
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO book VALUES ('title7', 'author', 7)", -1, &insert, nullptr);
    for (auto _ : state) {
        if (sqlite3_step(insert) != SQLITE_DONE) {
            state.SkipWithError("INSERT failed");
        }
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
}

BENCHMARK(buy_plain)->Unit(benchmark::kMicrosecond);
BENCHMARK(buy_unflushed)->Unit(benchmark::kMicrosecond);
BENCHMARK(buy_under_the_lock)->Unit(benchmark::kMicrosecond);
BENCHMARK(modify_plain)->Unit(benchmark::kMicrosecond);
BENCHMARK(modify_unflushed)->Unit(benchmark::kMicrosecond);
BENCHMARK(modify_under_the_lock)->Unit(benchmark::kMicrosecond);
BENCHMARK(sqlite_insert_full)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bookshop

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(std::filesystem::path(bookshop::stock_path()).parent_path());
    return 0;
}
