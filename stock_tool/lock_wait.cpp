// The stock tool's line for a change that waits for the stock's lock.
#include "stock_tool/lock_wait.h"

#include <string>

#include "records/stock_lock.h"
#include "screen/text/terminal_text.h"
#include "stock_tool/file_error.h"

namespace bookshop::stock_tool {

// Builds the notice from two callbacks with an empty member between them. Each callback holds its
// own copy of the path, so the notice can outlive the string passed in. The first is given a
// process number and the last takes nothing; both word their line around the quoted path.
LockWaitNotice lock_wait_notice(const std::string& stock_path) {
    return {[stock_path](pid_t holder) {
                // Zero or a negative number leaves the process out; 1234 gives " (process 1234)".
                const std::string who =
                    holder > 0 ? " (process " + std::to_string(holder) + ")" : "";
                say_error_line("bookshop-stock: " + quoted_name(stock_path) + ": another program" +
                               who +
                               " is using the stock; waiting for it (Ctrl+C gives up, changing "
                               "nothing)");
            },
            {},
            [stock_path] {
                std::fprintf(stderr,
                             "bookshop-stock: %s: the locks on its folder stay on this machine "
                             "(FUSE, as sshfs): a program on another machine sharing it may lose "
                             "a change\n",
                             quoted_name(stock_path).c_str());
            }};
}

}  // namespace bookshop::stock_tool
