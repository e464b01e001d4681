// A block of stored records goes to the file in one write, as stored.
#include "stock_tool/record_blocks.h"

namespace bookshop::stock_tool {

void RecordBlocks::write_out() {
    if (used_ > 0 && !error_) {
        const std::span<const std::uint8_t> block(block_.data(), used_);
        error_ = file_.write_stored(std::span(&block, 1));
    }
    used_ = 0;
}

}  // namespace bookshop::stock_tool
