// `bookshop-stock import`: the rows of a CSV file added to the stock, or made the stock.
#pragma once

#include <string>

#include "records/stock_errors.h"
#include "records/stock_file.h"
#include "stock_tool/record_spool.h"

namespace bookshop::stock_tool {

// Checks every row first; any bad row means nothing is written and each one is listed as
// `FILE:LINE: what is wrong` (status 1). `csv_path` "-" is standard input. With `replace`,
// the stock becomes exactly the rows, whatever it holds at that moment (and says how many
// records it held); without, they follow its records, which stay as they are stored.
// Returns the exit status.
[[nodiscard]] int import_csv(const std::string& stock_path, const std::string& csv_path,
                             bool replace);

// Every row of `csv_path` ("-" is standard input) checked as import checks it, each bad row
// listed, the good records kept in `spool` (opened here, beside the stock `stock_path`) and
// counted in `records`: the first half of edit, whose rows must wait for its look at the
// stock under the lock. Returns kSuccess, or the exit status once it has
// said what went wrong.
[[nodiscard]] int check_rows(const std::string& stock_path, const std::string& csv_path,
                             RecordSpool& spool, long long& records);

// The whole records the stock `current` holds (a cut record at its end is none): the M that
// report_imported() says a replacement replaced.
[[nodiscard]] StockError count_records(const StockFile& current, long long& records);

// "imported N records", and ", replacing M" when the stock held M records before, on
// standard output, once the stock is changed. Returns the status (stock_tool/command_result.h).
[[nodiscard]] int report_imported(long long records, const long long* replaced);

}  // namespace bookshop::stock_tool
