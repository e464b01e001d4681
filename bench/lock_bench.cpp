// What the stock lock adds to one change: Buy's and Modify's writes under the lock, on a
// 1,000,000-record stock, against the same writes through a plain open and pwrite.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "records/book.h"
#include "records/stock_change.h"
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

BENCHMARK(buy_plain)->Unit(benchmark::kMicrosecond);
BENCHMARK(buy_under_the_lock)->Unit(benchmark::kMicrosecond);
BENCHMARK(modify_plain)->Unit(benchmark::kMicrosecond);
BENCHMARK(modify_under_the_lock)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bookshop

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(std::filesystem::path(bookshop::stock_path()).parent_path());
    return 0;
}
