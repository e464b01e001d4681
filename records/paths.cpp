// Paths: links followed one at a time, names compared by device and inode.
#include "records/paths.h"

#include <cstddef>
#include <string>
#include <system_error>

#include "records/file_system.h"
#include "records/planted_names.h"
#include "records/stock_errors.h"

namespace bookshop {

namespace {

// Symbolic links followed before giving up, as the kernel does.
constexpr int kMostLinks = 40;

}  // namespace

// Inode numbers are unique only within one device, so both must match.
bool same_file(const struct stat& one, const struct stat& other) {
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// A name that cannot be looked up, for whatever reason, counts as not naming the file.
bool names_file(const std::string& path, const struct stat& file) {
    struct stat named{};
    return !name_status(path, named) && same_file(named, file);
}

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    // For "/stock" the slash is at 0 and substr would give an empty string, so the root is
    // returned by itself; "data/stock" gives "data".
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string path_in(const std::string& directory, const std::string& name) {
    if (directory.empty() || directory == ".") {
        return name;
    }
    return directory.back() == '/' ? directory + name : directory + "/" + name;
}

StockError follow_links(const std::string& path, std::string& final_path) {
    std::string current = path;
    // Links 0 to 40 make 41 looks: a chain of 40 links still reaches its file at the last look,
    // one of 41 ends in the error below.
    for (int links = 0; links <= kMostLinks; ++links) {
        struct stat status{};
        if (const std::error_code error = name_status(current, status)) {
            // A missing name is a success, so that a caller can create the file there, also at the
            // end of a dangling link.
            if (error == std::errc::no_such_file_or_directory) {
                final_path = current;
                return {};
            }
            return {StockStep::finding_target, error};
        }
        if (!S_ISLNK(status.st_mode)) {
            final_path = current;
            return {};
        }
        // Checked at each link of the chain and before its target is read, since a later link may
        // lie in a shared folder when the first does not.
        if (const std::error_code refusal = refuse_planted(current, status)) {
            return {StockStep::finding_target, refusal};
        }
        std::string link;
        if (const std::error_code error = read_link(current, link)) {
            return {StockStep::finding_target, error};
        }
        // A relative target counts from the link's own folder, not the current directory:
        // "data/stock" linking to "old/stock" leads to "data/old/stock".
        current = link.front() == '/' ? link : path_in(folder_of(current), link);
    }
    return {StockStep::finding_target,
            std::make_error_code(std::errc::too_many_symbolic_link_levels)};
}

}  // namespace bookshop
