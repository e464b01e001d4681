// Delete's rewrite of stock files of 10k to 1M records, timed against `cp` + `sync` of the
// same file, with the rewrite's peak memory. Usage: rewrite_vs_cp [directory] [rounds]
// Each round restores the stock, flushes everything to disk and runs all four cases side
// by side; each side has its run on an empty stock subtracted (the fork, or the shell and
// the two commands' start), so that the ratio compares the copying alone.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ratio>
#include <string>
#include <vector>

#include "records/book.h"
#include "records/stock_file.h"
#include "records/title_removal.h"

namespace bookshop {
namespace {

using Clock = std::chrono::steady_clock;

// One record in a hundred carries the title that is deleted.
constexpr const char* kDeletedTitle = "gone";

[[nodiscard]] bool make_stock(const std::string& path, long long records) {
    // Write-at-end never truncates: the last size's records must not stay in front.
    std::filesystem::remove(path);
    StockFile file;
    if (!file.open(path, OpenMode::write_at_end)) {
        return false;
    }
    book record;
    set_field(record.author, "author");
    for (long long i = 0; i < records; ++i) {
        set_field(record.name, i % 100 == 42 ? kDeletedTitle : "title" + std::to_string(i));
        record.a = static_cast<std::int16_t>(i);
        if (file.write(record)) {
            return false;
        }
    }
    return !file.close();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The rewrite in a child of its own, so that its peak memory is its alone.
struct RewriteRun {
    double milliseconds = 0;
    long max_rss_kib = 0;
    bool ok = false;
};

RewriteRun run_rewrite(const std::string& directory) {
    const auto start = Clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        book buffer;
        const TitleRemoval result = remove_title(directory, kDeletedTitle, buffer);
        ::_exit(result.error ? 1 : 0);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    RewriteRun run;
    run.milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    run.max_rss_kib = usage.ru_maxrss;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

[[nodiscard]] bool restore(const std::string& directory, const std::string& pristine) {
    const std::string command =
        "cp '" + pristine + "' '" + directory + "/book' && rm -f '" + directory + "/copy' && sync";
    return std::system(command.c_str()) == 0;
}

double run_copy(const std::string& directory) {
    const std::string command =
        "cp '" + directory + "/book' '" + directory + "/copy' && sync '" + directory + "/copy'";
    const auto start = Clock::now();
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "cp + sync failed\n");
        std::exit(1);
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace
}  // namespace bookshop

int main(int argc, char** argv) {
    using namespace bookshop;
    const std::filesystem::path base =
        argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path();
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const std::string directory =
        (base / ("bookshop-delete-bench-" + std::to_string(::getpid()))).string();
    const std::string empty_directory = directory + "/empty";
    const std::string pristine = directory + "/pristine";
    const std::string empty_pristine = empty_directory + "/pristine";
    std::filesystem::create_directories(empty_directory);
    if (!make_stock(empty_pristine, 0)) {
        std::fprintf(stderr, "could not make the empty stock file\n");
        return 1;
    }

    std::printf("%10s %12s %14s %14s %8s %14s\n", "records", "bytes after", "rewrite ms",
                "cp+sync ms", "ratio", "rewrite RSS KiB");
    for (const long long records : {10'000LL, 100'000LL, 1'000'000LL}) {
        if (!make_stock(pristine, records)) {
            std::fprintf(stderr, "could not make the stock file\n");
            return 1;
        }
        std::vector<double> rewrite_times, copy_times, empty_rewrite_times, empty_copy_times;
        long max_rss = 0;
        long long bytes_after = 0;
        for (int run = 0; run < runs; ++run) {
            const auto timed_rewrite = [&](const std::string& where, const std::string& from,
                                           std::vector<double>& times) {
                if (!restore(where, from)) {
                    std::fprintf(stderr, "could not restore the stock file\n");
                    std::exit(1);
                }
                const RewriteRun rewrite = run_rewrite(where);
                if (!rewrite.ok) {
                    std::fprintf(stderr, "rewrite failed\n");
                    std::exit(1);
                }
                times.push_back(rewrite.milliseconds);
                return rewrite.max_rss_kib;
            };
            const auto timed_copy = [&](const std::string& where, const std::string& from,
                                        std::vector<double>& times) {
                if (!restore(where, from)) {
                    std::fprintf(stderr, "could not restore the stock file\n");
                    std::exit(1);
                }
                times.push_back(run_copy(where));
            };
            timed_rewrite(empty_directory, empty_pristine, empty_rewrite_times);
            timed_copy(empty_directory, empty_pristine, empty_copy_times);
            max_rss = std::max(max_rss, timed_rewrite(directory, pristine, rewrite_times));
            bytes_after = static_cast<long long>(std::filesystem::file_size(directory + "/book"));
            timed_copy(directory, pristine, copy_times);
        }
        const double rewrite_ms = median(rewrite_times) - median(empty_rewrite_times);
        const double copy_ms = median(copy_times) - median(empty_copy_times);
        std::printf("%10lld %12lld %14.2f %14.2f %8.2f %14ld\n", records, bytes_after, rewrite_ms,
                    copy_ms, rewrite_ms / copy_ms, max_rss);
    }
    std::filesystem::remove_all(directory);
    return 0;
}
