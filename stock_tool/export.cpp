// Export: the stock streamed, a buffer of stored records at a time, into CSV or a JSON array.
#include "stock_tool/export.h"

#include <cstring>
#include <span>
#include <string_view>

#include "records/book.h"
#include "stock_tool/export_format.h"
#include "stock_tool/output_file.h"
#include "stock_tool/stock_reading.h"

namespace bookshop::stock_tool {

namespace {

// Every record of `stock`, as stored, through `put_record` into `out`, each after
// `separator(first)`.
template <class PutRecord, class Separator>
void put_records(StockFile& stock, OutputFile& out, PutRecord put_record, Separator separator) {
    std::string scratch;
    bool first = true;
    for (std::span<const std::uint8_t> stored = stock.read_stored(); !stored.empty();
         stored = stock.read_stored()) {
        for (; !stored.empty(); stored = stored.subspan(kBookSize)) {
            char* const start = out.room(kLongestFormattedRecord);
            const std::string_view before = separator(first);
            std::memcpy(start, before.data(), before.size());
            const char* const end =
                put_record(stored.first<kBookSize>(), start + before.size(), scratch);
            out.added(static_cast<std::size_t>(end - start));
            first = false;
        }
    }
}

}  // namespace

MaybeError export_records(StockFile& stock, const std::string& stock_path, ExportFormat format,
                          OutputFile& out) {
    if (format == ExportFormat::csv) {
        out.write("title,author,copies\r\n");
        put_records(stock, out, put_csv_record, [](bool) { return std::string_view(); });
    } else {
        out.write("[");
        bool any = false;
        put_records(stock, out, put_json_record, [&any](bool first) {
            any = true;
            return std::string_view(first ? "\n  " : ",\n  ");
        });
        out.write(any ? "\n]\n" : "]\n");
    }
    // A stock that cannot be read to its end gives no export at all.
    if (MaybeError error = scan_error(stock_path, stock)) {
        return error;
    }
    return out.commit();
}

int export_stock(const std::string& stock_path, ExportFormat format,
                 const std::string& output_path) {
    StockFile stock;
    if (const MaybeError error = open_stock(stock_path, stock)) {
        report(*error);
        return kCannotWork;
    }
    OutputFile out;
    if (!output_path.empty()) {
        if (const MaybeError error = out.open(output_path)) {
            report(*error);
            return kCannotWork;
        }
    }
    if (const MaybeError error = export_records(stock, stock_path, format, out)) {
        report(*error);
        return kCannotWork;
    }
    return kSuccess;
}

}  // namespace bookshop::stock_tool
