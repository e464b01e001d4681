// Delete's rewrite: under the stock's lock, every kept record streamed into its replacement.
#include "records/stock_rewrite.h"

#include <fcntl.h>

#include "records/record_copy.h"
#include "records/stock_file.h"
#include "records/stock_lock.h"
#include "records/stock_replacement.h"
#include "records/title_match.h"

namespace bookshop {

namespace {

// The copy itself: every record of `source` whose title is not `title`, in order.
[[nodiscard]] StepFailure copy_kept_records(StockFile& source, StockFile& target,
                                            std::string_view title, book& buffer,
                                            RewriteResult& result) {
    const RecordCopy copy = copy_records_without(source, target, TitleMatch(title), buffer);
    result.records_kept = copy.records_kept;
    result.records_dropped = copy.records_dropped;
    if (copy.write_error) {
        return {"writing book2", copy.write_error};
    }
    if (!source.eof()) {
        return {"reading book", source.last_error()};
    }
    return {};
}

}  // namespace

RewriteResult remove_title(const std::string& directory, std::string_view title, book& buffer) {
    RewriteResult result;
    const auto failure = [&result](StepFailure failed) {
        result.error = failed.error;
        result.failed_step = std::move(failed.step);
        return result;
    };

    StockLock lock;
    if (const std::error_code error =
            lock.acquire(path_in(directory, kStockFileName), WhenAbsent::create)) {
        return failure({"opening book", error});
    }
    StockReplacement replacement(lock);
    if (StepFailure failed = replacement.begin()) {
        return failure(std::move(failed));
    }
    result.kept_leftover = replacement.kept_leftover();

    // The records come through the lock's own open file, so they are the locked file's.
    StockFile source;
    const int source_fd = ::fcntl(lock.descriptor(), F_DUPFD_CLOEXEC, 0);
    if (source_fd < 0 || !source.adopt(source_fd, OpenMode::read_only)) {
        return failure({"reading book", source_fd < 0 ? errno_code() : source.last_error()});
    }
    if (StepFailure failed = copy_kept_records(source, replacement.file(), title, buffer, result)) {
        return failure(std::move(failed));
    }
    static_cast<void>(source.close());

    StepFailure committed = replacement.commit();
    result.stock_replaced = replacement.replaced();
    if (committed) {
        return failure(std::move(committed));
    }
    if (const std::error_code kept = lock.release()) {
        // Where the stock is kept outside its files (the browser's storage), it is the old one.
        result.stock_replaced = false;
        return failure({"keeping book", kept});
    }
    return result;
}

}  // namespace bookshop
