// What the door's two sides share inside it: the entries of the table of calls that each
// platform fills in its own way.
#pragma once

#include "records/file_system.h"

namespace bookshop {

// Sets the entries that Linux and the browser make differently: open_unnamed, link,
// rename_without_replacing, sync_file_range, copy_access_list, copy_attributes, lock,
// try_lock and get_lock; the browser also flock and fstatfs.
void set_platform_calls(FileCalls& calls);

}  // namespace bookshop
