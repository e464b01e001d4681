// Buffered output to standard output, or to a file that appears whole under its name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "stock_tool/file_error.h"

namespace bookshop::stock_tool {

class OutputFile {
  public:
    OutputFile();   // standard output
    ~OutputFile();  // an output file not committed is removed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Writes to a fresh file beside `path` instead; commit() renames it to `path`, so an
    // interrupted run never leaves a half-written file under that name.
    [[nodiscard]] MaybeError open_beside(const std::string& path);

    // Buffered; a failure shows at commit().
    void write(std::string_view text);
    // Room for `size` bytes (at most kRoomMost) at the end of the buffer, for text formatted
    // in place; added() then keeps the first bytes of it.
    char* room(std::size_t size) {
        if (buffer_.size() - used_ < size) {
            write_out();
        }
        return buffer_.data() + used_;
    }
    void added(std::size_t size) { used_ += size; }
    // Everything written out; an output file is also flushed to disk and renamed into place.
    [[nodiscard]] MaybeError commit();

    static constexpr std::size_t kRoomMost = 4096;

  private:
    static constexpr std::size_t kBufferSize = 256 * 1024;

    void write_out();

    int fd_ = 1;
    std::string name_ = "standard output";
    std::string final_path_;      // empty for standard output
    std::string temporary_path_;  // while an output file is not yet renamed
    std::vector<char> buffer_ = std::vector<char>(kBufferSize);
    std::size_t used_ = 0;  // the bytes of buffer_ not yet written out
    int write_errno_ = 0;   // the first failed write's reason
};

}  // namespace bookshop::stock_tool
