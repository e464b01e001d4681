// What the stock tool says while a change of the stock waits for another program's lock.
#pragma once

#include <string>

#include "records/stock_lock.h"

namespace bookshop::stock_tool {

// After about a second of waiting, one line on standard error: `bookshop-stock: PATH:
// another program (process 1234) is using the stock; waiting for it (Ctrl+C gives up,
// changing nothing)`, the process named where the system tells it. The change's usual
// result follows once the lock comes. Where the stock's folder keeps its locks on this
// machine (a FUSE file system, as sshfs mounts), one line says so once the lock is taken;
// the change goes on.
LockWaitNotice lock_wait_notice(const std::string& stock_path);

}  // namespace bookshop::stock_tool
