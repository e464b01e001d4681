// Encodes an image as an 8-bit RGB PNG, in memory.
#include "screen/picture/png_writer.h"

#include <png.h>

#include <cassert>
#include <cstddef>
#include <cstdint>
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

// libpng needs an error handler that does not return. The throw leaves through libpng's own calls
// and is caught in encode_png, which hands the reason to its caller.
[[noreturn]] void on_png_error(png_structp, png_const_charp message) {
    throw PngFailure{message};
}

// Given in place of libpng's default handler, which would print the warning to standard error.
void on_png_warning(png_structp, png_const_charp) {}

// The PNG is made in memory; whoever saves it writes the bytes out in one piece.
void append_bytes(png_structp png, png_bytep data, png_size_t length) {
    // The pointer is the vector that PngOutput::write gives to png_set_write_fn; the two types
    // must stay the same.
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + length);
}

// The bytes are already in the vector. A null flush function would make libpng use its own, which
// takes the io pointer for a FILE.
void flush_nothing(png_structp) {}

// Owns libpng's two structs for one picture and refers to the caller's vector. Check ready()
// before calling write().
class PngOutput {
  public:
    explicit PngOutput(std::vector<std::uint8_t>& bytes)
        : bytes_(bytes),
          png_(png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, on_png_error,
                                       on_png_warning)),
          info_(png_ != nullptr ? png_create_info_struct(png_) : nullptr) {}
    ~PngOutput() {
        // Also runs after a failed creation, when a null address stands for the struct that was
        // not made.
        png_destroy_write_struct(png_ != nullptr ? &png_ : nullptr,
                                 info_ != nullptr ? &info_ : nullptr);
    }
    PngOutput(const PngOutput&) = delete;
    PngOutput& operator=(const PngOutput&) = delete;

    bool ready() const { return png_ != nullptr && info_ != nullptr; }

    void write(std::span<const std::uint32_t> pixels, int width, int height) {
        // Must come before png_write_info, which already sends bytes out.
        png_set_write_fn(png_, &bytes_, append_bytes, flush_nothing);
        png_set_IHDR(png_, info_, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                     8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png_, info_);
        std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::uint32_t colour = pixels[static_cast<std::size_t>(y) * width + x];
                // The casts keep the low 8 bits: 0xFF8000 gives 0xFF, 0x80 and 0x00, and bits
                // above the 24 of the colour are dropped.
                row[x * 3 + 0] = static_cast<png_byte>(colour >> 16);
                row[x * 3 + 1] = static_cast<png_byte>(colour >> 8);
                row[x * 3 + 2] = static_cast<png_byte>(colour);
            }
            png_write_row(png_, row.data());
        }
        png_write_end(png_, info_);
    }

  private:
    std::vector<std::uint8_t>& bytes_;
    // Declared before info_, whose creation needs it.
    png_structp png_;
    png_infop info_;
};

}  // namespace

bool encode_png(const Image& image, std::vector<std::uint8_t>& png, std::string& error) {
    assert(image.size() == static_cast<std::size_t>(kScreenWidth) * kScreenHeight);
    return encode_png(image, kScreenWidth, kScreenHeight, png, error);
}

bool encode_png(std::span<const std::uint32_t> pixels, int width, int height,
                std::vector<std::uint8_t>& png, std::string& error) {
    assert(width > 0 && height > 0);
    assert(pixels.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // append_bytes only adds at the end, so old contents would stand before the PNG's signature.
    // After a failure the vector may hold part of a picture.
    png.clear();
    PngOutput output(png);
    if (!output.ready()) {
        error = "out of memory";
        return false;
    }
    try {
        output.write(pixels, width, height);
    } catch (const PngFailure& failure) {
        error = failure.reason;
        return false;
    }
    return true;
}

}  // namespace bookshop
