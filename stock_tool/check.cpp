// Check: one read-only pass reporting every record the program could not have written.
#include "stock_tool/check.h"

#include <cstdio>
#include <string>

#include "records/book.h"
#include "records/stock_file.h"
#include "screen/text/terminal_text.h"
#include "stock_tool/current_stock.h"
#include "stock_tool/file_error.h"
#include "stock_tool/record_health.h"
#include "stock_tool/stock_reading.h"

namespace bookshop::stock_tool {

int check_stock(const std::string& stock_path) {
    StockFile stock;
    if (const MaybeError error = open_stock(stock_path, stock)) {
        report(*error);
        return kCannotWork;
    }
    CurrentStock current(stock);
    book record;
    long long records = 0;
    bool problem_found = false;
    while (current.next(record)) {
        ++records;
        if (const std::string problems = record_problems(record); !problems.empty()) {
            std::printf("%s: record %lld: %s\n", quoted_name(stock_path).c_str(), records,
                        problems.c_str());
            problem_found = true;
        }
    }
    if (current.error()) {
        std::fflush(stdout);
        report(file_error(stock_path, current.error()));
        return kCannotWork;
    }
    std::printf("%s: %lld %s\n", quoted_name(stock_path).c_str(), records,
                records == 1 ? "record" : "records");
    if (current.fragment_size() > 0) {
        std::printf("%s: a trailing fragment of %lld bytes, not a whole record\n",
                    quoted_name(stock_path).c_str(),
                    static_cast<long long>(current.fragment_size()));
        problem_found = true;
    }
    return problem_found ? kProblemFound : kSuccess;
}

}  // namespace bookshop::stock_tool
