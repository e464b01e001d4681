// The stock's own failure reasons, and their plain reasons as every error code has one.
#include "records/stock_errors.h"

#include <string>

namespace bookshop {

namespace {

class StockCategory final : public std::error_category {
  public:
    const char* name() const noexcept override { return "stock"; }
    std::string message(int value) const override {
        switch (static_cast<StockErrc>(value)) {
            case StockErrc::not_a_regular_file:
                return "not a regular file";
            case StockErrc::record_changed:
                return "the record was changed by another program";
            case StockErrc::several_names:
                return "the file has more than one name (hard links)";
            case StockErrc::stock_moved:
                return "the stock's name now leads to another folder";
            case StockErrc::new_file_taken:
                return "the new file was removed or replaced by another program";
            case StockErrc::stock_changed:
                return "the stock was changed by another program";
            case StockErrc::browser_storage_failed:
                return "the browser's storage failed";
            case StockErrc::planted_link:
                return "another user's symbolic link in a world-writable sticky folder, not "
                       "followed (the protected-symlinks rule)";
        }
        return "unknown stock error";
    }
};

}  // namespace

const std::error_category& stock_category() {
    static const StockCategory category;
    return category;
}

std::error_code make_error_code(StockErrc error) {
    return {static_cast<int>(error), stock_category()};
}

}  // namespace bookshop
