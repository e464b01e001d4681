// The kept stock's three calls, which the page has in records/stock_storage.js, for the
// driver under node, where there is no browser storage: the files in memory are the whole
// stock, as the files on the disk are on Linux.
extern "C" {
int bookshop_stock_bring_in() {
    return 0;
}
int bookshop_stock_lock() {
    return 0;
}
int bookshop_stock_unlock() {
    return 0;
}
}
