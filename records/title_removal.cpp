// Delete: the records it copies streamed into the new stock as stored runs.
#include "records/title_removal.h"

#include <string>
#include <string_view>
#include <system_error>

#include "records/book.h"
#include "records/paths.h"
#include "records/record_copy.h"
#include "records/stock_errors.h"
#include "records/stock_file.h"
#include "records/stock_lock.h"
#include "records/stock_replacement.h"
#include "records/title_match.h"

namespace bookshop {

TitleRemoval remove_title(const std::string& directory, std::string_view title, book& buffer,
                          const LockWaitNotice& notice) {
    TitleRemoval result;
    const TitleMatch dropped(title);
    // The counts are set by the copy as it runs; the rest is the replacement's outcome.
    static_cast<StockReplacement&>(result) = replace_stock(
        path_in(directory, kStockFileName), WhenAbsent::create,
        [&](StockFile& current, StockFile& new_stock) -> StockError {
            const RecordCopy copy = copy_records_without(current, new_stock, dropped, buffer);
            result.records_copied = copy.records_copied;
            result.records_dropped = copy.records_dropped;
            if (copy.write_error) {
                return {StockStep::writing_new_file, copy.write_error};
            }
            if (const std::error_code error = current.read_error()) {
                return {StockStep::reading_stock, error};
            }
            return {};
        },
        notice);
    return result;
}

}  // namespace bookshop
