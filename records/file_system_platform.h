// What the door's two sides share inside it: the entries of the table of calls that each
// platform fills in its own way, and the list of locks that only Linux keeps.
#pragma once

#include "records/file_system.h"

namespace bookshop {

// Sets the entries that Linux and the browser make differently: open_unnamed, link,
// rename_without_replacing, sync_file_range, copy_access_list, copy_attributes, lock,
// try_lock and get_lock; the browser also flock and fstatfs.
void set_platform_calls(FileCalls& calls);

// The process that holds a lock on the file (device `device`, inode `inode`) as the system's
// list of locks names it, other than this process and those only waiting for one; 0 when none
// is named, or when the system keeps no such list.
[[nodiscard]] std::error_code holder_in_lock_list(dev_t device, ino_t inode, pid_t& holder);

}  // namespace bookshop
