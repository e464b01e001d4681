// Scanning a stock file record by record and for one title, against one plain read() of it.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "records/book.h"
#include "records/stock_file.h"
#include "records/title_match.h"

namespace bookshop {
namespace {

// Times three ways through the same stock files: decoding each record, picking out one title, and
// reading raw blocks as the baseline. Each benchmark asks for the file of its size before its
// timed loop, so making the file is not measured. The first request writes the file into a
// temporary directory and later ones reuse it. All three report the file's full size per
// iteration, which makes their byte rates comparable. The directory must outlive the last
// benchmark, so main removes it only then.
const std::filesystem::path& bench_directory() {
    static const std::filesystem::path directory = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "bookshop-bench-XXXXXX").string();
        // mkdtemp replaces the X's in place, so pattern holds the real directory name afterwards.
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        return std::filesystem::path(pattern);
    }();
    return directory;
}

// One stock file per size, made once and kept for the whole run.
const std::string& stock_of(std::int64_t records) {
    static std::map<std::int64_t, std::string> paths;
    // Adds an empty path only for a size not seen before. Map elements stay put, so references
    // returned earlier survive later insertions.
    auto [entry, made] = paths.try_emplace(records);
    if (made) {
        entry->second = (bench_directory() / ("book-" + std::to_string(records))).string();
        StockFile file;
        if (!file.open(entry->second, OpenMode::write_at_end)) {
            std::abort();
        }
        book record;
        set_field(record.author, "author");
        for (std::int64_t i = 0; i < records; ++i) {
            // Titles repeat every 1000 records: 10,000 records hold title999 ten times, first at i
            // = 999.
            set_field(record.name, "title" + std::to_string(i % 1000));
            // The count wraps past 32767; i = 40,000 is stored as -25,536.
            record.a = static_cast<std::int16_t>(i);
            // A true result means failure here, the reverse of open.
            if (file.write(record)) {
                std::abort();
            }
        }
        if (file.close()) {
            std::abort();
        }
    }
    return entry->second;
}

void remove_stocks() {
    // With an error code, a failed removal does not throw.
    std::error_code ignored;
    std::filesystem::remove_all(bench_directory(), ignored);
}

void scan_with_stock_file(benchmark::State& state) {
    const std::string& path = stock_of(state.range(0));
    for (auto _ : state) {
        // A new object per iteration puts opening and closing inside the measured time.
        StockFile file;
        if (!file.open(path, OpenMode::read_only)) {
            state.SkipWithError("open failed");
            break;
        }
        book record;
        std::int64_t copies = 0;
        while (file.read(record)) {
            copies += record.a;
        }
        benchmark::DoNotOptimize(copies);
        (void)file.close();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) *
                            static_cast<std::int64_t>(kBookSize));
}

// Check availability's and Modify's scan: a title that only the last of every 1000 records has.
void scan_for_title(benchmark::State& state) {
    const std::string& path = stock_of(state.range(0));
    // Built once, outside the timed loop.
    const TitleMatch title("title999");
    for (auto _ : state) {
        StockFile file;
        if (!file.open(path, OpenMode::read_only)) {
            state.SkipWithError("open failed");
            break;
        }
        book record;
        std::int64_t found = 0;
        while (file.read_matching(title, record)) {
            ++found;
        }
        benchmark::DoNotOptimize(found);
        (void)file.close();
    }
    // Counts the whole file, not just the matching records.
    state.SetBytesProcessed(state.iterations() * state.range(0) *
                            static_cast<std::int64_t>(kBookSize));
}

void plain_read(benchmark::State& state) {
    const std::string& path = stock_of(state.range(0));
    std::vector<char> chunk(64 * 1024);
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        std::int64_t total = 0;
        // Ends when read returns 0 at end of file. With 42-byte records, 1,000,000 of them take
        // 641 full-sized reads, the last one partly filled.
        for (ssize_t got; (got = ::read(fd, chunk.data(), chunk.size())) > 0;) {
            total += got;
        }
        benchmark::DoNotOptimize(total);
        ::close(fd);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) *
                            static_cast<std::int64_t>(kBookSize));
}

BENCHMARK(scan_with_stock_file)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(scan_for_title)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(plain_read)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bookshop

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bookshop::remove_stocks();
    return 0;
}
