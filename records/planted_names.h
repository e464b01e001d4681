// What another user may have put in a folder that anyone may write into and only owners may
// remove from (as /tmp is), for this user's programs to follow or to write their data into:
// the one rule both programs keep for the names they are given, whatever the machine's own
// settings for it (the kernel's protected_symlinks, protected_regular and protected_fifos,
// which are off on many machines).
#pragma once

#include <sys/stat.h>

#include <string>
#include <system_error>

namespace bookshop {

// Whether a folder of status `folder` is world-writable and sticky: anyone may make a name
// there, and only the name's owner or the folder's may remove or replace it.
bool is_shared_sticky(const struct stat& folder);

// Refuses `existing`, the status of a name itself (not followed) in the folder of status
// `folder`, when that folder is world-writable and sticky and the name belongs to neither
// this user nor the folder's owner: a symbolic link (StockErrc::planted_link), a regular file
// (planted_file), a FIFO (planted_fifo) or a folder (planted_folder). Anything else (a
// device, a socket), and any name elsewhere, is not refused.
[[nodiscard]] std::error_code refuse_planted(const struct stat& folder,
                                             const struct stat& existing);
// The same for the name `path`, whose folder is looked up first.
[[nodiscard]] std::error_code refuse_planted(const std::string& path, const struct stat& existing);

}  // namespace bookshop
