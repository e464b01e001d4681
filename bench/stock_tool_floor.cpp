// The least a safe import and export must do, for bench/stock_tool_vs_floor.sh to time
// bookshop-stock against.
//
// Usage: stock_tool_floor import CSV STOCK   (every row checked, then the stock replaced)
//        stock_tool_floor export STOCK CSV
// Both write a fresh file beside their output, flush it to disk, rename it into place and
// flush the directory, as a safe write must. They take the common input only: a header
// "title,author,copies", rows of printable ASCII words without quotes, and records whose
// text needs neither quoting nor conversion; anything else is a bad row (import, status 1)
// or refused (export, status 2). Nothing else is done: no lock, no leftover to judge.
#include <fcntl.h>
#include <unistd.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t kChunkSize = 256 * 1024;
constexpr std::size_t kOutputSize = 1024 * 1024;
constexpr std::size_t kFieldSize = 20;
constexpr std::size_t kRecordSize = 42;

// Output to a fresh file beside `path`, renamed over it once everything is on the disk.
class SafeOutput {
  public:
    explicit SafeOutput(std::string path)
        : path_(std::move(path)), temporary_(path_ + ".floor"), buffer_(kOutputSize) {
        fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ok_ = fd_ >= 0;
    }
    ~SafeOutput() {
        if (fd_ >= 0) {
            ::close(fd_);
            ::unlink(temporary_.c_str());
        }
    }
    SafeOutput(const SafeOutput&) = delete;
    SafeOutput& operator=(const SafeOutput&) = delete;

    // Room for at least `size` bytes, written out first when the buffer is too full.
    char* room(std::size_t size) {
        if (buffer_.size() - used_ < size) {
            write_out();
        }
        return buffer_.data() + used_;
    }
    void added(std::size_t size) { used_ += size; }

    bool commit() {
        write_out();
        if (!ok_ || ::fsync(fd_) != 0 || ::close(fd_) != 0) {
            return false;
        }
        fd_ = -1;
        if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
            ::unlink(temporary_.c_str());
            return false;
        }
        std::string directory = std::filesystem::path(path_).parent_path().string();
        const int directory_fd =
            ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY);
        const bool synced = directory_fd >= 0 && ::fsync(directory_fd) == 0;
        if (directory_fd >= 0) {
            ::close(directory_fd);
        }
        return synced;
    }

  private:
    void write_out() {
        std::size_t written = 0;
        while (ok_ && written < used_) {
            const ssize_t put = ::write(fd_, buffer_.data() + written, used_ - written);
            ok_ = put > 0;
            written += ok_ ? static_cast<std::size_t>(put) : 0;
        }
        used_ = 0;
    }

    std::string path_;
    std::string temporary_;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
    int fd_ = -1;
    bool ok_ = false;
};

// Reads a file in chunks and hands over its whole units (lines, records), carrying a cut
// one over to the next chunk.
template <class TakeUnits>
bool read_units(int fd, TakeUnits&& take_units) {
    std::vector<char> buffer(2 * kChunkSize);
    std::size_t held = 0;
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data() + held, kChunkSize);
        if (got < 0) {
            return false;
        }
        held += static_cast<std::size_t>(got);
        const std::size_t taken = take_units(std::string_view(buffer.data(), held), got == 0);
        std::memmove(buffer.data(), buffer.data() + taken, held - taken);
        held -= taken;
        if (got == 0) {
            return true;
        }
    }
}

// The bytes of a title or an author the common input holds: printable ASCII but a blank
// and a quote.
constexpr std::array<bool, 256> kWordBytes = [] {
    std::array<bool, 256> word{};
    for (int byte = '!'; byte <= '~'; ++byte) {
        word[static_cast<std::size_t>(byte)] = byte != '"';
    }
    return word;
}();

bool all_of(std::string_view text, const std::array<bool, 256>& allowed) {
    bool all = true;
    for (const char byte : text) {
        all &= allowed[static_cast<unsigned char>(byte)];
    }
    return all;
}

bool is_word(std::string_view text) {
    return !text.empty() && text.size() < kFieldSize && all_of(text, kWordBytes);
}

// One data row into its 42-byte record; false when it is not a good one.
bool row_to_record(std::string_view row, char* record) {
    const std::size_t first = row.find(',');
    const std::size_t second = row.find(',', first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos) {
        return false;
    }
    const std::string_view title = row.substr(0, first);
    const std::string_view author = row.substr(first + 1, second - first - 1);
    const std::string_view copies_text = row.substr(second + 1);
    int copies = 0;
    const auto [end, error] =
        std::from_chars(copies_text.data(), copies_text.data() + copies_text.size(), copies);
    if (!is_word(title) || !is_word(author) || copies_text.empty() || error != std::errc{} ||
        end != copies_text.data() + copies_text.size() || copies < -32768 || copies > 32767) {
        return false;
    }
    std::memset(record, 0, kRecordSize);
    std::memcpy(record, title.data(), title.size());
    std::memcpy(record + kFieldSize, author.data(), author.size());
    record[2 * kFieldSize] = static_cast<char>(copies & 0xFF);
    record[2 * kFieldSize + 1] = static_cast<char>((copies >> 8) & 0xFF);
    return true;
}

int import_floor(const char* csv_path, const char* stock_path) {
    const int fd = ::open(csv_path, O_RDONLY | O_CLOEXEC);
    SafeOutput stock(stock_path);
    if (fd < 0) {
        return 2;
    }
    bool header_seen = false;
    long long bad_rows = 0;
    const bool read = read_units(fd, [&](std::string_view bytes, bool at_end) {
        std::size_t at = 0;
        while (at < bytes.size()) {
            std::size_t end = bytes.find('\n', at);
            if (end == std::string_view::npos && !at_end) {
                break;
            }
            end = end == std::string_view::npos ? bytes.size() : end;
            std::string_view row = bytes.substr(at, end - at);
            at = end + 1;
            if (!row.empty() && row.back() == '\r') {
                row.remove_suffix(1);
            }
            if (!header_seen) {
                header_seen = true;
                bad_rows += row != "title,author,copies";
            } else if (row_to_record(row, stock.room(kRecordSize))) {
                stock.added(kRecordSize);
            } else {
                ++bad_rows;
            }
        }
        return std::min(at, bytes.size());
    });
    ::close(fd);
    if (!read) {
        return 2;
    }
    if (bad_rows > 0 || !header_seen) {
        return 1;
    }
    return stock.commit() ? 0 : 2;
}

// A field's text as it stands in CSV, or false when it would need quoting or conversion:
// sixteen bytes at a time where the machine can.
bool append_field(const char* field, char*& out) {
    const void* zero = std::memchr(field, 0, kFieldSize);
    const std::size_t length =
        zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - field) : kFieldSize;
    std::memcpy(out, field, kFieldSize);
    out += length;
#ifdef __SSE2__
    char text[32] = {};
    std::memcpy(text, field, length);
    for (std::size_t at = 0; at < length; at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
        // Signed, so that bytes from 0x80 up count as below a blank.
        const __m128i outside = _mm_or_si128(_mm_cmplt_epi8(bytes, _mm_set1_epi8(' ')),
                                             _mm_cmpgt_epi8(bytes, _mm_set1_epi8('~')));
        const __m128i quoted = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(',')),
                                            _mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')));
        const int in_text = length - at >= 16 ? 0xFFFF : (1 << (length - at)) - 1;
        if ((_mm_movemask_epi8(_mm_or_si128(outside, quoted)) & in_text) != 0) {
            return false;
        }
    }
    return true;
#else
    // The bytes that go into CSV as they are: printable ASCII and blanks but a comma and a
    // quote.
    constexpr std::array<bool, 256> kPlainBytes = [] {
        std::array<bool, 256> plain{};
        for (int byte = ' '; byte <= '~'; ++byte) {
            plain[static_cast<std::size_t>(byte)] = byte != ',' && byte != '"';
        }
        return plain;
    }();
    return all_of(std::string_view(field, length), kPlainBytes);
#endif
}

int export_floor(const char* stock_path, const char* csv_path) {
    const int fd = ::open(stock_path, O_RDONLY | O_CLOEXEC);
    SafeOutput csv(csv_path);
    if (fd < 0) {
        return 2;
    }
    constexpr std::string_view kHeader = "title,author,copies\r\n";
    std::memcpy(csv.room(kHeader.size()), kHeader.data(), kHeader.size());
    csv.added(kHeader.size());
    bool plain = true;
    const bool read = read_units(fd, [&](std::string_view bytes, bool) {
        std::size_t at = 0;
        for (; plain && bytes.size() - at >= kRecordSize; at += kRecordSize) {
            const char* record = bytes.data() + at;
            char* const start = csv.room(2 * kFieldSize + 16);
            char* out = start;
            plain = append_field(record, out);
            *out++ = ',';
            plain = plain && append_field(record + kFieldSize, out);
            *out++ = ',';
            const auto copies = static_cast<std::int16_t>(
                static_cast<unsigned char>(record[2 * kFieldSize]) |
                (static_cast<unsigned char>(record[2 * kFieldSize + 1]) << 8));
            out = std::to_chars(out, out + 8, copies).ptr;
            *out++ = '\r';
            *out++ = '\n';
            csv.added(static_cast<std::size_t>(out - start));
        }
        return at;
    });
    ::close(fd);
    return read && plain && csv.commit() ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "import") == 0) {
        return import_floor(argv[2], argv[3]);
    }
    if (argc == 4 && std::strcmp(argv[1], "export") == 0) {
        return export_floor(argv[2], argv[3]);
    }
    std::fprintf(stderr, "usage: stock_tool_floor import CSV STOCK | export STOCK CSV\n");
    return 2;
}
