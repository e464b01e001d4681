// Export: the stock streamed, a buffer of stored records at a time, into CSV or a JSON array.
#include "stock_tool/export.h"

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/book.h"
#include "records/stock_file.h"
#include "records/stock_journal.h"
#include "stock_tool/export_format.h"
#include "stock_tool/file_error.h"
#include "stock_tool/journal_notes.h"
#include "stock_tool/output_file.h"
#include "stock_tool/stock_reading.h"
#include "stock_tool/tool_exit_status.h"

namespace bookshop::stock_tool {

namespace {

// Every record of `stock`, as stored, through `put_record` straight into `out`'s buffer.
template <class PutRecord>
void put_records(StockFile& stock, OutputFile& out, PutRecord put_record) {
    std::string scratch;
    // An empty span ends the loop both at the end of the stock and when a read fails, so
    // export_records asks scan_error afterwards which of the two it was.
    for (std::span<const std::uint8_t> stored = stock.read_stored(); !stored.empty();
         stored = stock.read_stored()) {
        // Each span must hold a whole number of records: first and subspan take kBookSize bytes
        // without checking that they are there.
        for (; !stored.empty(); stored = stored.subspan(kBookSize)) {
            // Room for the longest record is claimed before formatting, since put_record checks no
            // bounds. It may also write past the end it returns: a plain CSV field copies all its
            // 20 bytes even when its text is 3 long. Only the bytes up to that end are counted.
            char* const start = out.room(kLongestFormattedRecord);
            const char* const end = put_record(stored.first<kBookSize>(), start, scratch);
            out.added(static_cast<std::size_t>(end - start));
        }
    }
}

}  // namespace

MaybeError export_records(StockFile& stock, const std::string& stock_path, ExportFormat format,
                          OutputFile& out) {
    if (format == ExportFormat::csv) {
        out.write("title,author,copies\r\n");
        put_records(stock, out, put_csv_record);
    } else {
        out.write("[");
        // Tells the first record from the later ones, so that a comma stands only between two
        // records. With no records the output is "[]" and a line end.
        bool any = false;
        put_records(stock, out,
                    [&any](std::span<const std::uint8_t, kBookSize> stored, char* at,
                           std::string& scratch) {
                        const std::string_view separator = any ? ",\n  " : "\n  ";
                        any = true;
                        // The separator, at most 4 bytes, comes out of the same
                        // kLongestFormattedRecord bytes as the record.
                        std::memcpy(at, separator.data(), separator.size());
                        return put_json_record(stored, at + separator.size(), scratch);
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
    std::vector<JournalFinding> journals;
    if (const MaybeError error = look_beside_stock(stock_path, stock, journals)) {
        report(*error);
        return kCannotWork;
    }
    // Checked before the output is opened, so that an export onto the stock itself is turned down
    // first. An empty path or "-" names no file to compare.
    if (!output_path.empty() && output_path != "-") {
        if (const MaybeError refusal =
                refuse_the_stock(stock_path, output_path, "write the export to another file")) {
            report(*refusal);
            return kCannotWork;
        }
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
    // Said only once the export is committed; a failed one reports its error alone.
    warn_of_half_written(stock_path, journals);
    return kSuccess;
}

}  // namespace bookshop::stock_tool
