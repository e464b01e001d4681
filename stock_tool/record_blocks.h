// Checked records, in the form the stock file holds them, written to a file a block at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <system_error>
#include <vector>

#include "records/book.h"
#include "records/stock_file.h"

namespace bookshop::stock_tool {

// Whether each block written is sent on to the disk at once: for a file flushed to the disk
// at its end (a new stock, whose flush then has little left to wait for, under the lock);
// not for a scratch file, which never is.
enum class WriteBack : std::uint8_t { when_flushed, block_by_block };

// Each record is filled in where it waits to be written (next_stored(), then add_stored()),
// so a record is stored once and copied only by the kernel. After a failed write nothing
// more is written; flush() tells the first failure.
class RecordBlocks {
  public:
    RecordBlocks(StockFile& file, WriteBack write_back) : file_(file), write_back_(write_back) {}

    std::span<std::uint8_t, kBookSize> next_stored() {
        return std::span<std::uint8_t, kBookSize>(block_.data() + used_, kBookSize);
    }
    void add_stored() {
        used_ += kBookSize;
        if (used_ == block_.size()) {
            write_out();
        }
    }
    // Writes out what waits; the first failure of any write so far.
    [[nodiscard]] std::error_code flush() {
        write_out();
        return error_;
    }

  private:
    static constexpr std::size_t kBlockSize = (1024 * 1024 / kBookSize) * kBookSize;

    void write_out();

    StockFile& file_;
    WriteBack write_back_;
    std::vector<std::uint8_t> block_ = std::vector<std::uint8_t>(kBlockSize);
    std::size_t used_ = 0;
    std::error_code error_;
};

}  // namespace bookshop::stock_tool
