// The file that becomes the stock: made beside the stock's file, filled, then committed
// under the stock's lock with the stock's owner, group and permission bits.
#pragma once

#include <sys/stat.h>

#include <string>

#include "records/safe_write.h"
#include "records/stock_errors.h"
#include "records/stock_file.h"
#include "records/stock_lock.h"

namespace bookshop {

// Made through the one safe way of writing a file (records/safe_write.h): it belongs to
// this program alone and no other change of any stock can take it for its own.
//
// Nothing in it depends on the stock's state until the commit, so it can be made and filled
// before the lock is taken, and committed under the lock later (as import --replace can,
// which then holds the lock only for the commit):
//
//     NewStockFile new_stock;
//     if (StockError failure = new_stock.create(stock_path)) { ... }
//     ... new_stock.file().write(record) ...                  // no lock held
//     StockReplacement done = replace_stock(stock_path, WhenAbsent::create, new_stock, {});
//
// replace_stock (records/stock_replacement.h) takes the lock, checks the stock with
// ready_for(), tidies leftovers and commits. Where the lock comes first (Delete), it makes
// the file itself.
class NewStockFile {
  public:
    // Beside the file `stock_path` leads to (through a symbolic link, beside its target, so
    // the link stays a link), which need not exist yet. Needs no lock.
    [[nodiscard]] StockError create(const std::string& stock_path);
    bool created() const { return write_.begun(); }
    // Where the new records go, in write-at-end mode. Only while created.
    StockFile& file() { return file_; }
    const std::string& target_path() const { return write_.target_path(); }
    // The new file's status as it was made: its device and inode are who it is.
    const struct stat& made() const { return write_.made(); }

    // With the stock's lock held: refuses a stock that this user may not write, one with
    // more than one name (hard links: the others would keep the old stock), and one whose
    // name now leads to another folder than this file's; then gives this file the stock's
    // group (refused when it cannot be given: the shop's other users reach the stock
    // through it), its owner where the system allows (root, or the owner's own change) and
    // its permission bits, its access control list (refused when it cannot be given) and its
    // other extended attributes where this user may set them.
    [[nodiscard]] StockError ready_for(const StockLock& lock);
    // With the lock held: ready_for() once more, as the stock may differ from when this
    // file was made, then the records flushed to the disk, renamed over the stock, and the
    // folder flushed. A crash at any moment leaves the whole old or the whole new stock.
    [[nodiscard]] StockError commit(const StockLock& lock);
    // True once the new file has replaced the stock: only the folder's flush can have
    // failed after that.
    bool replaced() const { return write_.replaced(); }
    // Removes the new file unless committed; the stock is untouched. Safe to call again.
    void abandon();

  private:
    [[nodiscard]] StockError match_stock(const StockLock& lock);

    SafeWrite write_;
    StockFile file_;
};

}  // namespace bookshop
