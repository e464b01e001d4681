// The block recorder's log, written and read back: one header per entry (its kind, offset
// and length, little-endian as this machine stores them), then a write's bytes or a mark's
// label.
#include "tests/block_recorder/block_log.h"

#include <array>
#include <cstring>

namespace bookshop::testing {

namespace {

// The kind sits at byte 0, the offset at byte 1 and the length at byte 9, unpadded, 17 bytes in
// all; entry() and read_block_log() both spell out these positions, so they must change together.
// A write of 512 bytes takes 529 in the log.
constexpr std::size_t kHeaderSize = 1 + 8 + 8;

}  // namespace

// The result is lost here, so a caller who must know that the log is complete calls close() first.
BlockLogWriter::~BlockLogWriter() {
    static_cast<void>(close());
}

bool BlockLogWriter::open(const std::filesystem::path& path) {
    static_cast<void>(close());
    failed_ = false;
    // Mode "w" empties an existing log, and "e" closes the descriptor on exec, so no program
    // started later holds it.
    file_ = std::fopen(path.c_str(), "wbe");
    return file_ != nullptr;
}

// `length` goes into the header and `byte_count` says how many bytes follow it: zeroing 4096 bytes
// records length 4096 with nothing after the header.
bool BlockLogWriter::entry(BlockEvent event, std::uint64_t offset, std::uint64_t length,
                           const void* bytes, std::uint64_t byte_count) {
    if (file_ == nullptr) {
        return false;
    }
    std::array<char, kHeaderSize> header{};
    header[0] = static_cast<char>(event);
    std::memcpy(header.data() + 1, &offset, 8);
    std::memcpy(header.data() + 9, &length, 8);
    // A failure sticks until the next open(): the short circuit then skips both writes, so nothing
    // is appended after a torn entry.
    failed_ = failed_ || std::fwrite(header.data(), 1, header.size(), file_) != header.size() ||
              (byte_count > 0 && std::fwrite(bytes, 1, byte_count, file_) != byte_count);
    return !failed_;
}

bool BlockLogWriter::write(std::uint64_t offset, const void* bytes, std::uint64_t length) {
    return entry(BlockEvent::write, offset, length, bytes, length);
}

bool BlockLogWriter::zero(std::uint64_t offset, std::uint64_t length) {
    return entry(BlockEvent::zero, offset, length, nullptr, 0);
}

bool BlockLogWriter::flush() {
    return entry(BlockEvent::flush, 0, 0, nullptr, 0);
}

bool BlockLogWriter::mark(const std::string& label) {
    // A mark is where a test reads the log's moments from: it reaches the file at once.
    return entry(BlockEvent::mark, 0, label.size(), label.data(), label.size()) &&
           std::fflush(file_) == 0;
}

bool BlockLogWriter::close() {
    if (file_ == nullptr) {
        return !failed_;
    }
    // fclose writes out what stdio still buffers, so a full disk may show only here.
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    return closed && !failed_;
}

std::optional<std::vector<BlockEntry>> read_block_log(const std::filesystem::path& path) {
    std::FILE* file = std::fopen(path.c_str(), "rbe");
    if (file == nullptr) {
        return std::nullopt;
    }
    std::vector<BlockEntry> entries;
    std::array<char, kHeaderSize> header{};
    bool whole = true;
    for (;;) {
        const std::size_t got = std::fread(header.data(), 1, header.size(), file);
        if (got != header.size()) {
            // Only a read of 0 bytes at the file's end is a proper end; 1 to 16 bytes are a header
            // cut short.
            whole = got == 0 && std::feof(file) != 0 && std::ferror(file) == 0;
            break;
        }
        BlockEntry entry;
        entry.event = static_cast<BlockEvent>(header[0]);
        std::memcpy(&entry.offset, header.data() + 1, 8);
        std::memcpy(&entry.length, header.data() + 9, 8);
        if (entry.event == BlockEvent::write) {
            entry.bytes.resize(entry.length);
            whole = std::fread(entry.bytes.data(), 1, entry.length, file) == entry.length;
        } else if (entry.event == BlockEvent::mark) {
            entry.label.resize(entry.length);
            whole = std::fread(entry.label.data(), 1, entry.length, file) == entry.length;
        } else {
            // Neither kind has bytes after its header; an unknown kind fails the whole read.
            whole = entry.event == BlockEvent::zero || entry.event == BlockEvent::flush;
        }
        if (!whole) {
            break;
        }
        entries.push_back(std::move(entry));
    }
    std::fclose(file);
    if (!whole) {
        return std::nullopt;
    }
    return entries;
}

}  // namespace bookshop::testing
