// A block of stored records goes to the file in one write, as stored.
#include "stock_tool/record_blocks.h"

#include <cstdint>
#include <span>

namespace bookshop::stock_tool {

void RecordBlocks::write_out() {
    if (used_ > 0 && !error_) {
        const std::span<const std::uint8_t> block(block_.data(), used_);
        const std::int64_t offset = file_.tell();
        error_ = file_.write_stored(std::span(&block, 1));
        if (!error_ && write_back_ == WriteBack::block_by_block) {
            file_.start_write_back(offset, static_cast<std::int64_t>(used_));
        }
    }
    used_ = 0;
}

}  // namespace bookshop::stock_tool
