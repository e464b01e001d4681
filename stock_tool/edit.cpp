// Edit: a snapshot of the stock, its CSV edited, and an import that holds only if the stock
// is still the snapshot.
#include "stock_tool/edit.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "records/file_system.h"
#include "records/leftovers.h"
#include "records/paths.h"
#include "records/safe_write.h"
#include "records/stock_errors.h"
#include "records/stock_file.h"
#include "records/stock_lock.h"
#include "records/stock_replacement.h"
#include "screen/text/terminal_text.h"
#include "stock_tool/command_result.h"
#include "stock_tool/edited_file_guard.h"
#include "stock_tool/export.h"
#include "stock_tool/file_error.h"
#include "stock_tool/import.h"
#include "stock_tool/lock_wait.h"
#include "stock_tool/output_file.h"
#include "stock_tool/record_spool.h"
#include "stock_tool/tool_exit_status.h"

namespace bookshop::stock_tool {

namespace {

constexpr std::size_t kChunkSize = 256 * 1024;

// The shell command that runs the editor the user chose, else the system's (Debian's
// sensible-editor), else vi, on the file its arguments name. The setting may carry
// arguments of its own, as it may for every program that runs an editor.
std::string editor_command() {
    for (const char* name : {"VISUAL", "EDITOR"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return std::string(value) + " \"$@\"";
        }
    }
    return "if command -v sensible-editor >/dev/null 2>&1; then sensible-editor \"$@\"; "
           "else vi \"$@\"; fi";
}

// Runs the editor on `path`. Empty when it ended well, else what happened.
std::string run_editor(const std::string& path) {
    const std::string command = editor_command();
    // As system() does: a key that stops the editor must not stop this command too.
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    struct sigaction old_interrupt{};
    struct sigaction old_quit{};
    ::sigaction(SIGINT, &ignore, &old_interrupt);
    ::sigaction(SIGQUIT, &ignore, &old_quit);
    pid_t child = -1;
    const std::error_code started = start_process(child);
    if (!started && child == 0) {
        ::sigaction(SIGINT, &old_interrupt, nullptr);
        ::sigaction(SIGQUIT, &old_quit, nullptr);
        // The tool ignores these for its own writes (main.cpp); the editor gets the usual.
        std::signal(SIGPIPE, SIG_DFL);
        std::signal(SIGXFSZ, SIG_DFL);
        const char* arguments[] = {"sh", "-c", command.c_str(), "sh", path.c_str(), nullptr};
        static_cast<void>(exec_program("/bin/sh", const_cast<char* const*>(arguments)));
        ::_exit(127);
    }
    int status = 0;
    const std::error_code waited = started ? started : wait_for_process(child, status);
    ::sigaction(SIGINT, &old_interrupt, nullptr);
    ::sigaction(SIGQUIT, &old_quit, nullptr);
    if (started) {
        return "the editor could not be started: " + started.message();
    }
    if (waited) {
        return "the editor could not be waited for: " + waited.message();
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        return "";
    }
    return WIFEXITED(status) ? "the editor ended with status " + std::to_string(WEXITSTATUS(status))
                             : "the editor was ended by signal " + std::to_string(WTERMSIG(status));
}

// Copies every byte of `from` (a file descriptor) to the start of `to`.
[[nodiscard]] std::error_code copy_bytes(int from, int to) {
    std::vector<std::uint8_t> chunk(kChunkSize);
    std::int64_t offset = 0;
    for (;;) {
        std::size_t got = 0;
        if (const std::error_code error = read_at(from, chunk, offset, got)) {
            return error;
        }
        if (got == 0) {
            return {};
        }
        if (const std::error_code error = write_at(to, std::span(chunk.data(), got), offset)) {
            return error;
        }
        offset += static_cast<std::int64_t>(got);
    }
}

// Whether the files `one` and `other` hold the same bytes; a failed read is a difference.
bool same_bytes(int one, int other) {
    std::vector<std::uint8_t> left(kChunkSize);
    std::vector<std::uint8_t> right(kChunkSize);
    for (std::int64_t offset = 0;; offset += static_cast<std::int64_t>(kChunkSize)) {
        std::size_t got_left = 0;
        std::size_t got_right = 0;
        if (read_at(one, left, offset, got_left) || read_at(other, right, offset, got_right) ||
            got_left != got_right ||
            !std::equal(left.begin(), left.begin() + static_cast<std::ptrdiff_t>(got_left),
                        right.begin())) {
            return false;
        }
        if (got_left < kChunkSize) {
            return true;
        }
    }
}

// A copy of a file's bytes with no name, beside the file, gone with the process.
class Snapshot {
  public:
    // An empty copy beside `target`, for bytes written into it.
    [[nodiscard]] MaybeError begin(const std::string& target) {
        if (const StockError failure = copy_.begin_unfollowed(target, NewFileUse::scratch)) {
            return file_error(target, failure.error, "making room for a copy beside it");
        }
        return std::nullopt;
    }
    // Copies the file `path`, of which an absent one is an empty one.
    [[nodiscard]] MaybeError take(const std::string& path) {
        if (const StockError failure = copy_.begin(path, NewFileUse::scratch)) {
            return file_error(path, failure.error, "making room for a copy beside it");
        }
        int fd = -1;
        const std::error_code opened =
            open_file(copy_.target_path(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW, 0, fd);
        if (opened == std::errc::no_such_file_or_directory) {
            return std::nullopt;
        }
        std::error_code error = opened ? opened : refuse_unless_regular(fd);
        const bool opened_well = !error;
        if (opened_well) {
            error = copy_bytes(fd, copy_.descriptor());
        }
        if (fd >= 0) {
            static_cast<void>(close_file(fd));
        }
        if (!error) {
            return std::nullopt;
        }
        return file_error(path, error, opened_well ? "copying it for the editor" : "");
    }
    int descriptor() const { return copy_.descriptor(); }

  private:
    SafeWrite copy_;
};

// The folder the CSV file is made in: $TMPDIR, else /tmp.
std::string temporary_folder() {
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

// The name the CSV file is written under until the editor is about to start, and the name it
// gets then ("XXXXXX" made unique). A run that died before then left only files of the first
// kind, which the next edit removes.
constexpr const char* kCsvBeingWritten = "bookshop-stock-edit.csv";
constexpr const char* kCsvName = "bookshop-stock-edit-XXXXXX.csv";
constexpr int kCsvSuffixLength = 4;

// The snapshot's records as CSV into `exported`, a copy of its own in `folder`.
[[nodiscard]] MaybeError export_snapshot(const Snapshot& stock, const std::string& stock_path,
                                         const std::string& folder, Snapshot& exported) {
    if (MaybeError error = exported.begin(path_in(folder, kCsvBeingWritten))) {
        return error;
    }
    int fd = -1;
    StockFile records;
    if (const std::error_code error = duplicate_file(stock.descriptor(), fd)) {
        return file_error(stock_path, error);
    }
    if (!records.adopt(fd, OpenMode::read_only)) {
        return file_error(stock_path, records.last_error());
    }
    OutputFile out;
    out.open_descriptor(exported.descriptor(), folder);
    if (MaybeError error = export_records(records, stock_path, ExportFormat::csv, out)) {
        if (error->file == folder) {
            error->reason = "writing the CSV file for the editor: " + error->reason;
        }
        return error;
    }
    return std::nullopt;
}

// The CSV file the user edits, readable by this user alone, made from the exported copy in
// `folder` just before the editor starts; `csv_path` is its name. `csv` stays open until the
// editor is done, so that no step lies between the naming and the editor's start.
[[nodiscard]] MaybeError hand_over_csv(const Snapshot& exported, const std::string& folder,
                                       SafeWrite& csv, EditedFileGuard& guard,
                                       std::string& csv_path) {
    if (const StockError failure =
            csv.begin_unfollowed(path_in(folder, kCsvBeingWritten), NewFileUse::replacement)) {
        return file_error(folder, failure.error, "making the CSV file for the editor");
    }
    if (const std::error_code error = copy_bytes(exported.descriptor(), csv.descriptor())) {
        return file_error(folder, error, "writing the CSV file for the editor");
    }
    csv_path = path_in(folder, kCsvName);
    guard.hold_signals();
    if (const StockError failure = csv.name_as_new(csv_path, kCsvSuffixLength)) {
        guard.release();
        return file_error(folder, failure.error, "naming the CSV file for the editor");
    }
    guard.removing(csv_path);
    return std::nullopt;
}

struct EditedRows {
    RecordSpool spool;
    long long records = 0;
    long long replaced = 0;
};

// Under the lock: the stock must be what was exported, byte for byte; then the rows.
StockReplacement import_if_unchanged(const std::string& stock_path, const Snapshot& exported_stock,
                                     EditedRows& rows) {
    return replace_stock(
        stock_path, WhenAbsent::create,
        [&](StockFile& current, StockFile& new_stock) {
            if (!same_bytes(current.descriptor(), exported_stock.descriptor())) {
                return StockError{StockStep::reading_stock, StockErrc::stock_changed};
            }
            if (StockError failure = count_records(current, rows.replaced)) {
                return failure;
            }
            return rows.spool.copy_to(new_stock);
        },
        lock_wait_notice(stock_path));
}

int keep_edit(const std::string& csv_path, int status) {
    struct stat kept{};
    if (followed_status(csv_path, kept)) {
        say_error_line("bookshop-stock: the edited file is gone: " + quoted_name(csv_path));
        return status;
    }
    say_error_line("bookshop-stock: the edited file is kept: " + quoted_name(csv_path));
    return status;
}

// After the editor: the rows checked, then imported if the stock is as it was exported.
int take_back(const std::string& stock_path, const std::string& csv_path, const Snapshot& stock,
              EditedFileGuard& guard) {
    EditedRows rows;
    if (const int status = check_rows(stock_path, csv_path, rows.spool, rows.records);
        status != kSuccess) {
        return keep_edit(csv_path, status);
    }
    const StockReplacement replacement = import_if_unchanged(stock_path, stock, rows);
    if (replacement.error.error == StockErrc::stock_changed) {
        say_error_line("bookshop-stock: " + quoted_name(stock_path) +
                       ": changed by another program since it was exported; nothing imported");
        return keep_edit(csv_path, kProblemFound);
    }
    if (const int status = report_replacement(stock_path, replacement); status != kSuccess) {
        return keep_edit(csv_path, status);
    }
    guard.release();
    static_cast<void>(remove_file(csv_path));
    return report_imported(rows.records, &rows.replaced);
}

}  // namespace

int edit_stock(const std::string& stock_path) {
    Snapshot stock;
    if (const MaybeError error = stock.take(stock_path)) {
        report(*error);
        return kCannotWork;
    }
    const std::string folder = temporary_folder();
    remove_dead_new_files(path_in(folder, kCsvBeingWritten), acting_user());
    Snapshot exported;
    if (const MaybeError error = export_snapshot(stock, stock_path, folder, exported)) {
        report(*error);
        return kCannotWork;
    }
    EditedFileGuard guard;
    SafeWrite csv;
    std::string csv_path;
    if (const MaybeError error = hand_over_csv(exported, folder, csv, guard, csv_path)) {
        report(*error);
        return kCannotWork;
    }
    guard.keeping();
    if (const std::string failure = run_editor(csv_path); !failure.empty()) {
        say_error_line("bookshop-stock: " + failure + "; nothing imported");
        return keep_edit(csv_path, kCannotWork);
    }
    csv.abandon();
    int edited = -1;
    const std::error_code opened = open_file(csv_path, O_RDONLY, 0, edited);
    if (opened == std::errc::no_such_file_or_directory) {
        say_error_line("bookshop-stock: the edited file is gone: " + quoted_name(csv_path) +
                       "; nothing imported");
        return kCannotWork;
    }
    const bool unchanged = !opened && same_bytes(edited, exported.descriptor());
    if (edited >= 0) {
        static_cast<void>(close_file(edited));
    }
    if (unchanged) {
        guard.release();
        static_cast<void>(remove_file(csv_path));
        OutputFile out;
        return end_output(out, "no changes; nothing imported", StockChanged::no, kSuccess);
    }
    return take_back(stock_path, csv_path, stock, guard);
}

}  // namespace bookshop::stock_tool
