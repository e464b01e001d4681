// The stock's own failure reasons, beside the system's errno ones.
#pragma once

#include <system_error>

namespace bookshop {

enum class StockErrc {
    // The stock name names a FIFO, a device or a socket: reading it could hang or lose data.
    not_a_regular_file = 1,
    // The record that Modify showed is no longer in the stock, so overwriting would hit another.
    record_changed,
    // The browser's storage, where the browser build keeps the stock, failed to read or write.
    browser_storage_failed,
};

const std::error_category& stock_category();
std::error_code make_error_code(StockErrc error);

}  // namespace bookshop

template <>
struct std::is_error_code_enum<bookshop::StockErrc> : std::true_type {};
