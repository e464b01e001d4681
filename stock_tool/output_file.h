// Buffered output to standard output, or to a named file that is never damaged.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "records/safe_write.h"
#include "stock_tool/file_error.h"

namespace bookshop::stock_tool {

class OutputFile {
  public:
    OutputFile();   // standard output
    ~OutputFile();  // a file not committed is not put in place
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Sends the output to `path` instead: "-" is standard output. A name that leads
    // (through symbolic links, which stay) to a FIFO or a device is written into directly,
    // as a shell's redirection would; a folder is refused. Any other name gets a new file
    // beside the one it leads to (records/safe_write.h), renamed into place by commit(), so
    // an interrupted run never leaves half a file under the name: it keeps the existing
    // file's permission bits (and its group and owner where the system allows), or has the
    // bits a new file gets (0666 less the umask), and the existing file's access control
    // list (refused when it cannot be given). New files that an earlier run which died left
    // beside it are removed first (records/leftovers.h). In a world-writable sticky folder,
    // an existing file or FIFO of neither this user nor the folder's owner is refused.
    [[nodiscard]] MaybeError open(const std::string& path);
    // Sends the output into the open file `fd` at its position, as it is: for a file that
    // its caller made and keeps (edit's CSV), called `name` in messages.
    void open_descriptor(int fd, const std::string& name);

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
    // What the buffer holds written out now, before a message on standard error that must
    // follow it; a failure shows at commit().
    void flush() { write_out(); }
    // Everything written out; a new file is also flushed to disk, given its permissions
    // and renamed into place, and its folder flushed.
    [[nodiscard]] MaybeError commit();

    static constexpr std::size_t kRoomMost = 4096;

  private:
    static constexpr std::size_t kBufferSize = 256 * 1024;

    void write_out();
    [[nodiscard]] MaybeError put_in_place();

    int fd_ = 1;
    bool owns_fd_ = false;  // a FIFO or device opened here
    std::string name_ = "standard output";
    SafeWrite new_file_;  // begun for a regular file
    struct stat existing_{};
    bool replaces_existing_ = false;
    std::vector<char> buffer_ = std::vector<char>(kBufferSize);
    std::size_t used_ = 0;         // the bytes of buffer_ not yet written out
    std::error_code write_error_;  // the first failed write's reason
};

}  // namespace bookshop::stock_tool
