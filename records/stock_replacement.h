// A whole new stock file, written beside the locked one and swapped in at once.
#pragma once

#include <string>
#include <system_error>

#include "records/stock_file.h"
#include "records/stock_lock.h"

namespace bookshop {

// What failed, for the user ("creating book2", ...), and why.
struct StepFailure {
    std::string step;
    std::error_code error;
    explicit operator bool() const { return static_cast<bool>(error); }
};

// Every whole-file change of the stock (Delete, the stock tool's import and repair) goes
// through this, with the stock's lock held from begin() to commit():
//
//     StockReplacement replacement(lock);
//     if (StepFailure failure = replacement.begin()) { ... nothing has changed ... }
//     ... replacement.file().write(record) for every record of the new stock ...
//     StepFailure failure = replacement.commit();   // replaced() tells whether it took
//
// The new content goes to "book2" beside the file the lock's name resolves to (through a
// symbolic link, beside its target, so the link stays a link), created fresh with the
// stock's permission bits, group and (where the system allows) owner. commit() flushes it
// to disk, renames it over the stock file and flushes the directory: a crash at any moment
// leaves the whole old or the whole new stock. Without a commit (a failure, abort(), or
// the destructor) book2 is removed and the stock is left exactly as it was.
class StockReplacement {
  public:
    explicit StockReplacement(const StockLock& lock);
    ~StockReplacement() { abort(); }
    StockReplacement(const StockReplacement&) = delete;
    StockReplacement& operator=(const StockReplacement&) = delete;

    // Refuses a stock that this user may not write or that lies on a read-only file system.
    // With the lock held, a "book2" already there is what an earlier run left: when its
    // records all appear in the stock in the same order (an interrupted rewrite) it is
    // discarded, otherwise it is kept under the first free name "book2.1", "book2.2", ...
    // (kept_leftover()); a link named book2 is removed, never followed. Then creates book2;
    // fails when it cannot be given the stock's group, which the shop's other users need.
    [[nodiscard]] StepFailure begin();
    // Where the new records go, in write-at-end mode. Only between begin() and commit().
    StockFile& file() { return temporary_; }
    [[nodiscard]] StepFailure commit();
    // Removes book2, unless committed; the stock is untouched. Safe to call again.
    void abort();

    // True once book2 has replaced the stock. Only a failed flush of the directory fails a
    // commit after that: the new stock is then in place but may not survive a power cut.
    bool replaced() const { return replaced_; }
    // The name a leftover book2 was kept under, or empty.
    const std::string& kept_leftover() const { return kept_leftover_; }
    // The file that is replaced: the lock's name, or the target of that symbolic link.
    const std::string& target_path() const { return target_path_; }
    const std::string& temporary_path() const { return temporary_path_; }

  private:
    [[nodiscard]] StepFailure resolve_target();
    [[nodiscard]] StepFailure clear_leftover();
    [[nodiscard]] StepFailure create_temporary();

    const StockLock& lock_;
    std::string directory_;
    std::string target_path_;
    std::string temporary_path_;
    std::string kept_leftover_;
    StockFile temporary_;
    bool created_ = false;
    bool replaced_ = false;
};

}  // namespace bookshop
