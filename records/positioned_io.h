// Whole reads and writes at a byte offset, through interruptions and short transfers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <system_error>

namespace bookshop {

// Reads into `buffer` from `offset` on until it is full or the file ends; `got` is how many
// bytes came. The descriptor's own offset does not move.
[[nodiscard]] std::error_code read_at(int fd, std::span<std::uint8_t> buffer, std::int64_t offset,
                                      std::size_t& got);

// Writes all of `bytes` at `offset`; a write that puts nothing out is a full disk.
[[nodiscard]] std::error_code write_at(int fd, std::span<const std::uint8_t> bytes,
                                       std::int64_t offset);

}  // namespace bookshop
