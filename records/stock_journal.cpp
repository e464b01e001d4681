// A record's journal: written, flushed and removed around a write in place; judged and
// applied, or not, by the next change.
#include "records/stock_journal.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <optional>

#include "records/file_system.h"
#include "records/marked_names.h"
#include "records/paths.h"
#include "records/safe_write.h"
#include "records/stock_lock.h"

namespace bookshop {

namespace {

// The journal's bytes: a mark, the offset (8 bytes, least significant first), the number of
// old bytes (1 byte), the old bytes (42, the unused ones zero), the new bytes (42), and an
// FNV-1a checksum of all that (8 bytes).
constexpr std::array<std::uint8_t, 8> kMark = {'b', 'o', 'o', 'k', 'j', 'n', 'l', '1'};
constexpr std::size_t kOffsetAt = kMark.size();
constexpr std::size_t kOldSizeAt = kOffsetAt + 8;
constexpr std::size_t kOldAt = kOldSizeAt + 1;
constexpr std::size_t kNewAt = kOldAt + kBookSize;
constexpr std::size_t kChecksumAt = kNewAt + kBookSize;
constexpr std::size_t kJournalSize = kChecksumAt + 8;
using JournalBytes = std::array<std::uint8_t, kJournalSize>;

// Names are random: a clash is so rare that this many in a row means something else.
constexpr int kMostNameTries = 100;

std::uint64_t checksum(std::span<const std::uint8_t> bytes) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (const std::uint8_t byte : bytes) {
        hash = (hash ^ byte) * 1099511628211ULL;
    }
    return hash;
}

void put_number(JournalBytes& bytes, std::size_t at, std::uint64_t number) {
    for (std::size_t index = 0; index < 8; ++index) {
        bytes[at + index] = static_cast<std::uint8_t>(number >> (8 * index));
    }
}

std::uint64_t number_at(const JournalBytes& bytes, std::size_t at) {
    std::uint64_t number = 0;
    for (std::size_t index = 0; index < 8; ++index) {
        number |= std::uint64_t{bytes[at + index]} << (8 * index);
    }
    return number;
}

struct JournalEntry {
    std::int64_t offset = 0;
    std::size_t old_size = 0;
    BookBytes old_bytes{};
    BookBytes new_bytes{};
};

JournalBytes encoded(const JournalEntry& entry) {
    JournalBytes bytes{};
    std::copy(kMark.begin(), kMark.end(), bytes.begin());
    put_number(bytes, kOffsetAt, static_cast<std::uint64_t>(entry.offset));
    bytes[kOldSizeAt] = static_cast<std::uint8_t>(entry.old_size);
    std::copy_n(entry.old_bytes.begin(), entry.old_size, bytes.begin() + kOldAt);
    std::copy(entry.new_bytes.begin(), entry.new_bytes.end(), bytes.begin() + kNewAt);
    put_number(bytes, kChecksumAt, checksum(std::span(bytes).first(kChecksumAt)));
    return bytes;
}

// The entry a whole, well-formed journal holds; none for a torn one or anything else.
std::optional<JournalEntry> decoded(const JournalBytes& bytes) {
    if (!std::equal(kMark.begin(), kMark.end(), bytes.begin()) ||
        number_at(bytes, kChecksumAt) != checksum(std::span(bytes).first(kChecksumAt))) {
        return std::nullopt;
    }
    JournalEntry entry;
    entry.offset = static_cast<std::int64_t>(number_at(bytes, kOffsetAt));
    entry.old_size = bytes[kOldSizeAt];
    if (entry.offset < 0 || entry.offset % static_cast<std::int64_t>(kBookSize) != 0 ||
        entry.old_size > kBookSize) {
        return std::nullopt;
    }
    std::copy_n(bytes.begin() + kOldAt, kBookSize, entry.old_bytes.begin());
    std::copy_n(bytes.begin() + kNewAt, kBookSize, entry.new_bytes.begin());
    return entry;
}

// What the stock holds where the journal's record is, against the journal.
JournalState state_of(const JournalEntry& entry, std::span<const std::uint8_t> there) {
    const std::span<const std::uint8_t> old_bytes =
        std::span(entry.old_bytes).first(entry.old_size);
    if (std::equal(there.begin(), there.end(), entry.new_bytes.begin(), entry.new_bytes.end()) ||
        std::equal(there.begin(), there.end(), old_bytes.begin(), old_bytes.end())) {
        return JournalState::record_whole;
    }
    if (there.size() < entry.old_size) {
        return JournalState::not_its_record;
    }
    // Each byte as it was or as it was to be; past a cut record's old bytes, bytes that grew
    // the file, which a cut shows as written or as zero.
    for (std::size_t index = 0; index < there.size(); ++index) {
        const bool was_old =
            index < entry.old_size ? there[index] == entry.old_bytes[index] : there[index] == 0;
        if (!was_old && there[index] != entry.new_bytes[index]) {
            return JournalState::not_its_record;
        }
    }
    return JournalState::half_written;
}

// Whether a journal of `status` may be trusted to change the stock: this user's, the stock
// owner's, or one of the stock's group where that group may write the stock, in a folder that
// not anyone may write into (where a file's group may be the folder's, whoever made it).
bool trusted(const struct stat& status, const struct stat& stock, const struct stat& folder) {
    if (!S_ISREG(status.st_mode) || status.st_nlink != 1) {
        return false;
    }
    if (status.st_uid == acting_user() || status.st_uid == stock.st_uid) {
        return true;
    }
    return status.st_gid == stock.st_gid && (stock.st_mode & S_IWGRP) != 0 &&
           (folder.st_mode & S_IWOTH) == 0;
}

[[nodiscard]] StockError restore(const StockLock& lock, const JournalEntry& entry) {
    const int fd = lock.descriptor();
    if (const std::error_code error =
            write_at(fd, std::span(entry.old_bytes).first(entry.old_size), entry.offset)) {
        return {StockStep::restoring_record, error};
    }
    if (entry.old_size < kBookSize) {
        // The cut record the new one was written over ended the stock.
        if (const std::error_code error =
                truncate_file(fd, entry.offset + static_cast<std::int64_t>(entry.old_size))) {
            return {StockStep::restoring_record, error};
        }
    }
    if (const std::error_code error = sync_data(fd)) {
        return {StockStep::restoring_record, error};
    }
    return {};
}

// The stock a journal is judged against: its file, open, and its folder's status.
struct JudgedStock {
    int fd = -1;
    struct stat status{};
    struct stat folder{};
};

// How a journal's writer is told to be alive: by taking its lock (under the stock's lock,
// which then holds the journal while it is settled), or by asking (a pass that only reads,
// which must never keep a change out).
enum class TellLive : std::uint8_t { by_taking_its_lock, by_asking };

// Judges the journal `path`, open as `fd`, against `stock`, applying nothing: its finding,
// and its entry where it is whole; nothing at all where the name no longer names the file
// (its change removed it meanwhile). A failure is said at `step`.
[[nodiscard]] StockError judge_open(const JudgedStock& stock, const std::string& path, int fd,
                                    TellLive tell_live, StockStep step,
                                    std::optional<JournalFinding>& finding,
                                    std::optional<JournalEntry>& entry) {
    finding.emplace();
    finding->name = name_of(path);
    bool live = false;
    if (tell_live == TellLive::by_taking_its_lock) {
        bool taken = false;
        if (const std::error_code error = try_lock_whole_file(fd, true, taken)) {
            return {step, error};
        }
        live = !taken;
    } else if (const std::error_code error = lock_held_elsewhere(fd, live)) {
        return {step, error};
    }
    if (live) {
        finding->state = JournalState::live;
        return {};
    }
    struct stat held{};
    if (const std::error_code error = file_status(fd, held)) {
        return {step, error};
    }
    if (!names_file(path, held)) {
        finding.reset();
        return {};
    }
    if (!trusted(held, stock.status, stock.folder)) {
        finding->state = JournalState::untrusted;
        return {};
    }
    JournalBytes bytes{};
    std::size_t got = 0;
    if (const std::error_code error = read_at(fd, bytes, 0, got)) {
        return {step, error};
    }
    const bool whole = got == bytes.size() && held.st_size == static_cast<off_t>(kJournalSize);
    entry = whole ? decoded(bytes) : std::nullopt;
    if (!entry) {
        finding->state = JournalState::torn;
        return {};
    }
    finding->offset = entry->offset;
    BookBytes there{};
    std::size_t there_size = 0;
    if (const std::error_code error = read_at(stock.fd, there, entry->offset, there_size)) {
        return {step, error};
    }
    finding->state = state_of(*entry, std::span(there).first(there_size));
    return {};
}

// Opens and judges the journal named `name` in `folder` (see judge_open); `opened` is the
// journal, still open, for the caller to close. A file of an untrusted user is not opened.
[[nodiscard]] StockError judge(const JudgedStock& stock, const std::string& folder,
                               const std::string& name, TellLive tell_live, StockStep step,
                               int& opened, std::optional<JournalFinding>& finding,
                               std::optional<JournalEntry>& entry) {
    opened = -1;
    const std::string path = path_in(folder, name);
    struct stat status{};
    if (name_status(path, status)) {
        return {};  // gone meanwhile, or not to be looked at
    }
    if (!trusted(status, stock.status, stock.folder)) {
        finding = JournalFinding{name, JournalState::untrusted};
        return {};
    }
    if (const std::error_code error =
            open_file(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK, 0, opened)) {
        return error == std::errc::no_such_file_or_directory ? StockError{}
                                                             : StockError{step, error};
    }
    return judge_open(stock, path, opened, tell_live, step, finding, entry);
}

// Whether `name` is a journal of the stock whose file is named `target_name`.
bool is_journal_of(const std::string& name, const std::string& target_name) {
    return is_marked_name(name, target_name, kJournalMark);
}

}  // namespace

RecordJournal::~RecordJournal() {
    if (fd_ >= 0) {
        static_cast<void>(close_file(fd_));
    }
}

std::error_code RecordJournal::begin(const StockLock& lock, std::int64_t offset,
                                     std::span<const std::uint8_t> old_bytes,
                                     const BookBytes& new_bytes) {
    const std::string folder = folder_of(lock.target_path());
    const std::string target_name = name_of(lock.target_path());
    std::error_code error = std::make_error_code(std::errc::file_exists);
    for (int tries = 0; tries < kMostNameTries && error == std::errc::file_exists; ++tries) {
        path_ = marked_name(folder, target_name, kJournalMark);
        error = open_file(path_, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0600, fd_);
    }
    if (error) {
        path_.clear();
        return error;
    }
    const auto given_up = [this](std::error_code failure) {
        end();
        return failure;
    };
    bool taken = false;
    if (const std::error_code failure = try_lock_whole_file(fd_, false, taken)) {
        return given_up(failure);
    }
    // Whoever may change the stock may read its journal and put its record back. Where the
    // group cannot be given, the journal is still this user's, and the stock owner's to judge.
    const struct stat& stock = lock.status();
    static_cast<void>(change_owner(fd_, static_cast<uid_t>(-1), stock.st_gid));
    static_cast<void>(change_mode(fd_, stock.st_mode & 0666));
    JournalEntry entry;
    entry.offset = offset;
    entry.old_size = std::min(old_bytes.size(), kBookSize);
    std::copy_n(old_bytes.begin(), entry.old_size, entry.old_bytes.begin());
    entry.new_bytes = new_bytes;
    if (const std::error_code failure = write_at(fd_, encoded(entry), 0)) {
        return given_up(failure);
    }
    if (const std::error_code failure = sync_data(fd_)) {
        return given_up(failure);
    }
    // Its name on the disk too, before the record is written: a cut must find it.
    if (const std::error_code failure = sync_folder(folder)) {
        return given_up(failure);
    }
    return {};
}

void RecordJournal::end() {
    if (!path_.empty()) {
        static_cast<void>(remove_file(path_));
        path_.clear();
    }
    if (fd_ >= 0) {
        static_cast<void>(close_file(fd_));
    }
}

StockError settle_journals(const StockLock& lock, const std::vector<std::string>& names,
                           std::vector<JournalFinding>& settled) {
    settled.clear();
    const std::string folder = folder_of(lock.target_path());
    const std::string target_name = name_of(lock.target_path());
    std::optional<JudgedStock> stock;
    for (const std::string& name : names) {
        if (!is_journal_of(name, target_name)) {
            continue;
        }
        if (!stock) {
            stock.emplace();
            stock->fd = lock.descriptor();
            stock->status = lock.status();
            if (const std::error_code error = followed_status(folder, stock->folder)) {
                return {StockStep::restoring_record, error};
            }
        }
        int opened = -1;
        std::optional<JournalFinding> finding;
        std::optional<JournalEntry> entry;
        StockError failure = judge(*stock, folder, name, TellLive::by_taking_its_lock,
                                   StockStep::restoring_record, opened, finding, entry);
        if (!failure && entry && finding && finding->state == JournalState::half_written) {
            failure = restore(lock, *entry);
        }
        const bool settles = finding && finding->state != JournalState::live &&
                             finding->state != JournalState::untrusted;
        if (const std::error_code error =
                !failure && settles ? remove_file(path_in(folder, name)) : std::error_code{};
            error && error != std::errc::no_such_file_or_directory) {
            failure = {StockStep::removing_leftover, error};
        }
        if (opened >= 0) {
            static_cast<void>(close_file(opened));
        }
        if (failure) {
            return failure;
        }
        if (finding) {
            settled.push_back(*finding);
        }
    }
    return {};
}

StockError look_at_journals(const std::string& target_path, int stock_fd,
                            std::vector<JournalFinding>& found) {
    found.clear();
    const auto change_running = [stock_fd](bool& running) -> StockError {
        if (const std::error_code error = lock_held_elsewhere(stock_fd, running)) {
            return {StockStep::reading_stock, error};
        }
        return {};
    };
    bool running = false;
    if (StockError failure = change_running(running); failure || running) {
        return failure;
    }
    const std::string folder = folder_of(target_path);
    const std::string target_name = name_of(target_path);
    std::vector<std::string> names;
    if (const std::error_code error = list_folder(folder, names)) {
        const bool may_not_list =
            error == std::errc::permission_denied || error == std::errc::operation_not_permitted;
        return may_not_list ? StockError{} : StockError{StockStep::looking_for_leftovers, error};
    }
    std::erase_if(names,
                  [&](const std::string& name) { return !is_journal_of(name, target_name); });
    if (names.empty()) {
        return {};
    }
    // In one order wherever the folder lies, for what the reader says of them.
    std::sort(names.begin(), names.end());
    JudgedStock stock;
    stock.fd = stock_fd;
    if (const std::error_code error = file_status(stock_fd, stock.status)) {
        return {StockStep::reading_stock, error};
    }
    if (const std::error_code error = followed_status(folder, stock.folder)) {
        return {StockStep::reading_journal, error};
    }
    // Each journal judged, and the file it was when judged.
    std::vector<struct stat> judged_files;
    for (const std::string& name : names) {
        int opened = -1;
        std::optional<JournalFinding> finding;
        std::optional<JournalEntry> entry;
        const StockError failure = judge(stock, folder, name, TellLive::by_asking,
                                         StockStep::reading_journal, opened, finding, entry);
        struct stat file{};
        const bool looked_at = !failure && finding && !name_status(path_in(folder, name), file);
        if (opened >= 0) {
            static_cast<void>(close_file(opened));
        }
        if (failure) {
            return failure;
        }
        if (looked_at) {
            found.push_back(*finding);
            judged_files.push_back(file);
        }
    }
    // A change that began meanwhile may have made a journal just then, not yet locked, or
    // not yet written: what it does is its own. Only the journals still there, as they
    // were, once no change runs, are a cut change's.
    if (StockError failure = change_running(running); failure || running) {
        found.clear();
        return failure;
    }
    for (std::size_t index = found.size(); index-- > 0;) {
        if (!names_file(path_in(folder, found[index].name), judged_files[index])) {
            found.erase(found.begin() + static_cast<std::ptrdiff_t>(index));
        }
    }
    return {};
}

}  // namespace bookshop
