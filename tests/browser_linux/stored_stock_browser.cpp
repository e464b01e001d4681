// The browser storage's three calls (load, lock and load, save and unlock), which the page has
// in records/stock_storage.js, for the driver under node, where there is no browser storage:
// the files in memory are the whole stock, as the files on the disk are on Linux.
extern "C" {
int bookshop_stock_load() {
    return 0;
}
int bookshop_stock_lock() {
    return 0;
}
int bookshop_stock_save_and_unlock() {
    return 0;
}
}
