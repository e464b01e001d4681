// Writes an image as an 8-bit RGB PNG.
#include "screen/picture/png_writer.h"

#include <png.h>

#include <cassert>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "screen/picture/image.h"
#include "screen/surface/frame.h"

namespace bookshop {

namespace {

// libpng reports errors through longjmp by default; a throwing handler keeps C++
// destructors running and turns the failure into a message.
struct PngFailure {
    std::string reason;
};

[[noreturn]] void on_png_error(png_structp, png_const_charp message) {
    throw PngFailure{message};
}

void on_png_warning(png_structp, png_const_charp) {}

// Our own output keeps the system's reason (a full disk, say) instead of "Write Error".
void write_bytes(png_structp png, png_bytep data, png_size_t length) {
    auto* file = static_cast<std::FILE*>(png_get_io_ptr(png));
    if (std::fwrite(data, 1, length, file) != length) {
        throw PngFailure{std::strerror(errno)};
    }
}

void flush_bytes(png_structp png) {
    if (std::fflush(static_cast<std::FILE*>(png_get_io_ptr(png))) != 0) {
        throw PngFailure{std::strerror(errno)};
    }
}

class PngOutput {
  public:
    PngOutput(std::FILE* file)
        : file_(file),
          png_(png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, on_png_error,
                                       on_png_warning)),
          info_(png_ != nullptr ? png_create_info_struct(png_) : nullptr) {}
    ~PngOutput() {
        png_destroy_write_struct(png_ != nullptr ? &png_ : nullptr,
                                 info_ != nullptr ? &info_ : nullptr);
    }
    PngOutput(const PngOutput&) = delete;
    PngOutput& operator=(const PngOutput&) = delete;

    bool ready() const { return png_ != nullptr && info_ != nullptr; }

    void write(std::span<const std::uint32_t> pixels, int width, int height) {
        png_set_write_fn(png_, file_, write_bytes, flush_bytes);
        png_set_IHDR(png_, info_, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                     8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png_, info_);
        std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::uint32_t colour = pixels[static_cast<std::size_t>(y) * width + x];
                row[x * 3 + 0] = static_cast<png_byte>(colour >> 16);
                row[x * 3 + 1] = static_cast<png_byte>(colour >> 8);
                row[x * 3 + 2] = static_cast<png_byte>(colour);
            }
            png_write_row(png_, row.data());
        }
        png_write_end(png_, info_);
    }

  private:
    std::FILE* file_;
    png_structp png_;
    png_infop info_;
};

}  // namespace

bool write_png(const std::string& path, const Image& image, std::string& error) {
    assert(image.size() == static_cast<std::size_t>(kScreenWidth) * kScreenHeight);
    return write_png(path, image, kScreenWidth, kScreenHeight, error);
}

bool write_png(const std::string& path, std::span<const std::uint32_t> pixels, int width,
               int height, std::string& error) {
    assert(width > 0 && height > 0);
    assert(pixels.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        error = std::strerror(errno);
        return false;
    }
    bool written = false;
    {
        PngOutput output(file);
        if (!output.ready()) {
            error = "out of memory";
        } else {
            try {
                output.write(pixels, width, height);
                written = true;
            } catch (const PngFailure& failure) {
                error = failure.reason;
            }
        }
    }
    // A full disk often shows only when the buffered bytes go out.
    if (std::fflush(file) != 0 || std::ferror(file) != 0) {
        if (written) {
            error = std::strerror(errno);
        }
        written = false;
    }
    if (std::fclose(file) != 0 && written) {
        error = std::strerror(errno);
        written = false;
    }
    return written;
}

}  // namespace bookshop
