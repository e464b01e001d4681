// The block recorder's log: every write, zeroed range and flush that reached the recorded
// disk, in the order they arrived, and the marks a test put between them. The recorder
// appends to it; the tests read it back to make the states a power cut may leave.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace bookshop::testing {

enum class BlockEvent : std::uint8_t {
    write = 'W',  // `bytes` at `offset`
    zero = 'Z',   // `length` bytes at `offset` discarded or zeroed (they read back as zeros)
    flush = 'F',  // everything completed before it is on the disk
    mark = 'M',   // a test's note of the moment (`label`), such as a program's report
};

struct BlockEntry {
    BlockEvent event = BlockEvent::flush;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;         // of `bytes` for a write, of the range for a zero
    std::vector<std::uint8_t> bytes;  // a write's bytes
    std::string label;                // a mark's
};

// Appends entries to a log file, as they happen.
class BlockLogWriter {
  public:
    BlockLogWriter() = default;
    ~BlockLogWriter();
    BlockLogWriter(const BlockLogWriter&) = delete;
    BlockLogWriter& operator=(const BlockLogWriter&) = delete;

    [[nodiscard]] bool open(const std::filesystem::path& path);
    [[nodiscard]] bool write(std::uint64_t offset, const void* bytes, std::uint64_t length);
    [[nodiscard]] bool zero(std::uint64_t offset, std::uint64_t length);
    [[nodiscard]] bool flush();
    [[nodiscard]] bool mark(const std::string& label);
    // Everything on the log file; false when any entry could not be written.
    [[nodiscard]] bool close();
    bool is_open() const { return file_ != nullptr; }

  private:
    [[nodiscard]] bool entry(BlockEvent event, std::uint64_t offset, std::uint64_t length,
                             const void* bytes, std::uint64_t byte_count);

    std::FILE* file_ = nullptr;
    bool failed_ = false;
};

// The whole log; nothing when it cannot be read or ends inside an entry.
std::optional<std::vector<BlockEntry>> read_block_log(const std::filesystem::path& path);

}  // namespace bookshop::testing
