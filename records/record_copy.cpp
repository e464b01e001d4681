// Record copies over the read buffer: runs of copied records written as they are stored.
#include "records/record_copy.h"

#include <cstdint>
#include <span>
#include <vector>

#include <system_error>
#include "records/book.h"
#include "records/stock_file.h"
#include "records/title_match.h"

namespace bookshop {

namespace {

// Small steps keep the disk fed from the first MiB on (measured on ext4: 1 MiB left the
// final flush less to wait for than 2 or 4), large enough for few system calls.
constexpr std::int64_t kWriteBackStep = 1024 * 1024;

// The copy loop itself; `find_dropped(first, last)` gives the first record from `first` on
// not to copy, or `last`.
template <typename FindDropped>
RecordCopy copy_records(StockFile& source, StockFile& target, FindDropped find_dropped,
                        book& last_read) {
    RecordCopy copy;
    std::vector<std::span<const std::uint8_t>> runs;
    std::int64_t written_back_to = target.tell();
    for (std::span<const std::uint8_t> records = source.read_stored(); !records.empty();
         records = source.read_stored()) {
        // Each run ends at the next dropped record or at the end of what was read.
        runs.clear();
        const std::uint8_t* const end = records.data() + records.size();
        for (const std::uint8_t* run_start = records.data(); run_start != end;) {
            const std::uint8_t* const run_end = find_dropped(run_start, end);
            if (run_end != run_start) {
                runs.emplace_back(run_start, run_end);
            }
            if (run_end == end) {
                break;
            }
            ++copy.records_dropped;
            run_start = run_end + kBookSize;
        }
        const std::span<const std::uint8_t, kBookSize> last(
            records.data() + records.size() - kBookSize, kBookSize);
        from_bytes(last, last_read);

        if (const std::error_code error = target.write_stored(runs)) {
            copy.write_error = error;
            return copy;
        }
        for (const auto& run : runs) {
            copy.records_copied += static_cast<long long>(run.size() / kBookSize);
        }
        if (target.tell() - written_back_to >= kWriteBackStep) {
            target.start_write_back(written_back_to, target.tell() - written_back_to);
            written_back_to = target.tell();
        }
    }
    return copy;
}

}  // namespace

RecordCopy copy_records_without(StockFile& source, StockFile& target, const TitleMatch& dropped,
                                book& last_read) {
    return copy_records(
        source, target,
        [&dropped](const std::uint8_t* first, const std::uint8_t* last) {
            return dropped.find(first, last);
        },
        last_read);
}

RecordCopy copy_all_records(StockFile& source, StockFile& target) {
    book last_read;
    return copy_records(
        source, target, [](const std::uint8_t*, const std::uint8_t* last) { return last; },
        last_read);
}

}  // namespace bookshop
