// The one way a file is written safely: a new file beside the target, flushed to the disk,
// renamed over the target, the folder flushed. A crash at any moment leaves the whole old or
// the whole new file under the target's name.
#pragma once

#include <sys/stat.h>
#include <cstdint>

#include <string>
#include <string_view>
#include <system_error>

#include "records/stock_errors.h"

namespace bookshop {

enum class NewFileUse : std::uint8_t {
    replacement,  // committed over the target, or abandoned
    scratch,      // never committed: it lives only while this program has it open
};

// The new file belongs to this write alone. Where the file system can, it has no name until
// commit() names it, just before the rename; elsewhere it is created exclusively as
// ".NAME.new-XXXXXX" beside the target (NAME is the target's name). Either way this write
// holds a lock on it until it is committed or abandoned, which is how a later change of the
// same target tells a live new file from a leftover of a program that died (see
// records/leftovers.h). Only the exact file this write made is renamed: the name is checked
// against its device and inode first.
//
//     SafeWrite write;
//     if (StockError failure = write.begin(path)) { ... nothing was made ... }
//     ... write to write.descriptor() ...
//     StockError failure = write.commit();   // write.replaced() tells whether it took
class SafeWrite {
  public:
    SafeWrite() = default;
    ~SafeWrite() { abandon(); }
    SafeWrite(const SafeWrite&) = delete;
    SafeWrite& operator=(const SafeWrite&) = delete;

    // Follows the symbolic links at `target` to the file itself (which need not exist yet;
    // the links stay links) and makes the new file in that file's folder, open for reading
    // and writing, mode 0600 until the caller gives it other permissions. A scratch file
    // has a name for no longer than it takes to remove it: it cannot outlive this program.
    [[nodiscard]] StockError begin(const std::string& target,
                                   NewFileUse use = NewFileUse::replacement);
    // The same with `target` taken as it stands, a link there not followed: for a name of
    // this program's own in a shared folder (edit's files), which anyone may have taken.
    [[nodiscard]] StockError begin_unfollowed(const std::string& target, NewFileUse use);
    bool begun() const { return fd_ >= 0; }
    int descriptor() const { return fd_; }
    // The file at the end of the links, and its folder.
    const std::string& target_path() const { return target_; }
    const std::string& folder() const { return folder_; }
    // The new file's status as it was made: its device and inode are who it is.
    const struct stat& made() const { return made_; }

    // Flushes the new file to the disk, names it when it has no name yet, makes sure the
    // name still names it, renames it over the target and flushes the folder. Only the
    // folder's flush can fail once the rename is made (replaced()); any earlier failure
    // abandons the new file.
    [[nodiscard]] StockError commit();
    bool replaced() const { return replaced_; }
    // Instead of a commit, for a file handed to a person rather than put over another (edit's
    // CSV): names the new file after `path_template`, in its folder, with its "XXXXXX" (before
    // the last `suffix_length` characters) replaced by random letters until the name is free.
    // Nothing is replaced or flushed. The file, whose name is `path_template` then, is this
    // write's no more (abandon() only closes it); naming is the last step, so a program
    // that dies before it leaves no file under such a name.
    [[nodiscard]] StockError name_as_new(std::string& path_template, int suffix_length);
    // Removes the new file, unless committed; the target is untouched. Safe to call again.
    void abandon();

  private:
    [[nodiscard]] StockError create_named(bool scratch);
    [[nodiscard]] StockError give_name();
    [[nodiscard]] StockError rename_over_target();

    int fd_ = -1;
    std::string target_;
    std::string folder_;
    std::string name_;  // the new file's name in its folder, once it has one
    struct stat made_{};
    bool replaced_ = false;
};

// Whether `name` is one that a new file beside a file named `target_name` is given.
bool is_new_file_name(std::string_view name, std::string_view target_name);

// Opens `path` with `flags` (no O_CREAT); when it is absent, creates the file it leads to
// (through symbolic links) exclusively, mode 0666 less the umask, and flushes its folder, so
// that the new name is on the disk before anything is stored in it. `created` says whether
// this call made it; when another program made it meanwhile, that file is opened. On a
// failure, `created` says that this call made an empty file it could not remove again.
[[nodiscard]] std::error_code open_or_create(const std::string& path, int flags, int& fd,
                                             bool& created);
// Flushes the folder `folder` to the disk: its names, as they are now.
[[nodiscard]] std::error_code sync_folder(const std::string& folder);

}  // namespace bookshop
