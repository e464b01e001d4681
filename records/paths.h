// The path helpers of records/: where a name leads through symbolic links, whether two
// names are of one file, a path's folder and last component, a name in a folder.
#pragma once

#include <sys/stat.h>

#include <string>

#include "records/stock_errors.h"

namespace bookshop {

// The file that `path` leads to through symbolic links (`path` itself when it is none). The
// last one may not exist yet. The result is in `final_path`. A link in a world-writable
// sticky folder that is neither this user's nor the folder owner's is refused
// (StockErrc::planted_link, records/planted_names.h), on any machine;
// every open of the stock or of a file the tool writes comes here first, then opens the
// final path without following links, so that no link put there since is followed either.
[[nodiscard]] StockError follow_links(const std::string& path, std::string& final_path);

// Whether two statuses are of one file: the same device and inode.
bool same_file(const struct stat& one, const struct stat& other);
// Whether `path` itself (not a link's target) names the file `file`.
bool names_file(const std::string& path, const struct stat& file);

// The folder of `path` ("." for a name alone) and its last component.
std::string folder_of(const std::string& path);
std::string name_of(const std::string& path);
// `name` in `directory`; a name alone for the current directory ("" or "."), as the user
// knows the files there.
std::string path_in(const std::string& directory, const std::string& name);

}  // namespace bookshop
